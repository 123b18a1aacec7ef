#include "engine/ragdoll/PuppetSystem.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/ragdoll/RagdollPuppet.h"

#include <algorithm>

namespace engine
{
    PuppetSystem::PuppetSystem()
    {
        Engine& engine = Engine::Get();
        m_callbacks.push_back(engine.AddStageCallback(FrameStage::PhysicsStep, c_DriveOrder, [this] { FixedStep(); }));
        m_callbacks.push_back(engine.AddStageCallback(FrameStage::Animation, c_ReadOrder, [this] { Read(); }));
    }

    PuppetSystem::~PuppetSystem()
    {
        for (RagdollPuppet* puppet : m_puppets)
            puppet->m_registered = false;
        if (Engine::Exists())
            for (int id : m_callbacks)
                Engine::Get().RemoveStageCallback(id);
    }

    PuppetSystem& PuppetSystem::Get()
    {
        return Engine::Get().GetSystem<PuppetSystem>();
    }

    PuppetSystem* PuppetSystem::Existing()
    {
        return Engine::Exists() ? Engine::Get().FindSystem<PuppetSystem>() : nullptr;
    }

    void PuppetSystem::Add(RagdollPuppet& puppet)
    {
        if (puppet.m_registered)
            return;
        puppet.m_registered = true;
        m_puppets.push_back(&puppet);
    }

    void PuppetSystem::Remove(RagdollPuppet& puppet)
    {
        if (!puppet.m_registered)
            return;
        puppet.m_registered = false;
        m_puppets.erase(std::find(m_puppets.begin(), m_puppets.end(), &puppet));
    }

    void PuppetSystem::FixedStep()
    {
        for (size_t i = 0; i < m_puppets.size(); ++i)
            m_puppets[i]->FixedStep(PhysicsWorld::c_FixedStep);
    }

    void PuppetSystem::Read()
    {
        // What each puppet checks first lies all over the heap, out of the cache since the step:
        // the next puppets' loads are asked for while this one is shown, so that they overlap (its
        // list two ahead, what the list names one ahead).
        for (size_t i = 0; i < m_puppets.size(); ++i)
        {
            if (i + 2 < m_puppets.size())
                m_puppets[i + 2]->PrefetchWatch();
            if (i + 1 < m_puppets.size())
                m_puppets[i + 1]->PrefetchWatched();
            m_puppets[i]->ShowRagdoll();
        }
    }
}

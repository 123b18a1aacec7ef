/*
 * Keeps a list of the switched-on particle systems and steps them from a callback in the animation
 * stage. The list does not own its pointers, so a system has to call `Remove` before it dies.
 * During a pass `Remove` only empties the slot, the loop skips empty slots, and `Compact` closes
 * the gaps afterwards. The constructor publishes the instance that `Current` and `Existing` hand
 * out.
 */
#include "engine/fx/ParticleSimulator.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/time/Time.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        ParticleSimulator* s_simulator = nullptr;
    }

    ParticleSimulator::ParticleSimulator()
    {
        s_simulator = this;
        m_systems.reserve(64);
        m_stageCallback = Engine::Get().AddStageCallback(FrameStage::Animation, 10, [this] { Update(); });
    }

    ParticleSimulator::~ParticleSimulator()
    {
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_stageCallback);
        // A later simulator may have taken the pointer over, so it is cleared only by its holder.
        if (s_simulator == this)
            s_simulator = nullptr;
    }

    ParticleSimulator* ParticleSimulator::Current()
    {
        if (s_simulator)
            return s_simulator;
        return Engine::Exists() ? &Engine::Get().GetSystem<ParticleSimulator>() : nullptr;
    }

    ParticleSimulator* ParticleSimulator::Existing() { return s_simulator; }

    void ParticleSimulator::Add(ParticleSystem* system) { m_systems.push_back(system); }

    void ParticleSimulator::Remove(ParticleSystem* system)
    {
        auto it = std::find(m_systems.begin(), m_systems.end(), system);
        if (it == m_systems.end())
            return;
        *it = nullptr;
        m_dirty = true;
        // Closing the gap during a pass would shift later systems down one index, and the loop
        // would skip one of them.
        if (!m_updating)
            Compact();
    }

    int ParticleSimulator::SystemCount() const
    {
        return static_cast<int>(std::count_if(m_systems.begin(), m_systems.end(), [](ParticleSystem* s) { return s; }));
    }

    void ParticleSimulator::Update()
    {
        const float gameDelta = Time::DeltaTime();
        const float realDelta = Time::UnscaledDeltaTime();
        m_updating = true;
        // Systems switched on during the pass start next frame.
        const size_t count = m_systems.size();
        // Indexing stays valid when a step adds a system and the vector reallocates; iterators
        // would not.
        for (size_t i = 0; i < count; ++i)
        {
            if (ParticleSystem* s = m_systems[i])
                s->Simulate(s->Main().UseUnscaledTime ? realDelta : gameDelta);
        }
        m_updating = false;
        if (m_dirty)
            Compact();
    }

    void ParticleSimulator::Compact()
    {
        m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), nullptr), m_systems.end());
        m_dirty = false;
    }
}

#include "fx/ParticleManager.h"

#include "engine/assets/Resources.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"

#include <string>

namespace Vexa::FX::Particles
{
    void ParticleManager::Awake()
    {
        SingletonMB<ParticleManager>::Awake();
        m_ids = engine::Resources::Load<Vexa::FX::ParticleIds>("ParticleIds");
        if (!m_ids)
            engine::Log::Info("ParticleIds file not found in Resources");
    }

    engine::ParticleSystem* ParticleManager::GetParticlePrefab(std::string_view id)
    {
        if (!m_ids || !m_ids->Exists(id))
        {
            engine::Log::Warning(std::string(id) + " is not registered in ParticleIds file");
            return nullptr;
        }
        for (const ParticleData& entry : m_particlesList)
        {
            if (entry.Id == id)
                return entry.Prefab.Get();
        }
        return nullptr;
    }

    engine::ParticleSystem* ParticleManager::CreateParticle(std::string_view id, const engine::Vector3& position,
                                                           bool selfDestruct)
    {
        engine::ParticleSystem* prefab = GetParticlePrefab(id);
        if (!prefab)
            return nullptr;
        engine::ParticleSystem* copy = engine::Instantiate(*prefab, position, engine::math::Identity(), &GetTransform());
        if (copy && selfDestruct)
            copy->Main().StopAction = engine::ParticleStopAction::Destroy;
        return copy;
    }

    engine::ParticleSystem* ParticleManager::CreateParticle(std::string_view id, engine::Transform* parent,
                                                           const engine::Vector3& localPosition, bool selfDestruct)
    {
        engine::ParticleSystem* prefab = GetParticlePrefab(id);
        if (!prefab)
            return nullptr;
        engine::ParticleSystem* copy = engine::Instantiate(*prefab, parent);
        if (!copy)
            return nullptr;
        engine::Transform& t = copy->GetTransform();
        t.SetLocalPosition(localPosition);
        t.SetLocalScale(engine::Vector3(1.0f));
        t.SetLocalRotation(engine::math::Identity());
        if (selfDestruct)
            copy->Main().StopAction = engine::ParticleStopAction::Destroy;
        return copy;
    }
}

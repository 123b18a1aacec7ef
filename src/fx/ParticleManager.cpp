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
        engine::ParticleSystem* copy = Spawn(*prefab, &GetTransform(), selfDestruct);
        if (copy)
            copy->GetTransform().SetPositionAndRotation(position, engine::math::Identity());
        return copy;
    }

    engine::ParticleSystem* ParticleManager::CreateParticle(std::string_view id, engine::Transform* parent,
                                                           const engine::Vector3& localPosition, bool selfDestruct)
    {
        engine::ParticleSystem* prefab = GetParticlePrefab(id);
        if (!prefab)
            return nullptr;
        engine::ParticleSystem* copy = Spawn(*prefab, parent, selfDestruct);
        if (!copy)
            return nullptr;
        engine::Transform& t = copy->GetTransform();
        t.SetLocalPosition(localPosition);
        t.SetLocalScale(engine::Vector3(1.0f));
        t.SetLocalRotation(engine::math::Identity());
        return copy;
    }

    engine::ParticleSystem* ParticleManager::Spawn(engine::ParticleSystem& prefab, engine::Transform* parent,
                                                   bool selfDestruct)
    {
        if (selfDestruct)
        {
            // A stopped copy switched itself off; copies destroyed with what they were parented
            // to are dropped on the way.
            size_t kept = 0;
            engine::ParticleSystem* reused = nullptr;
            for (size_t i = 0; i < m_spawned.size(); ++i)
            {
                Spawned& entry = m_spawned[i];
                engine::ParticleSystem* copy = entry.Copy.Get();
                if (!copy)
                    continue;
                if (!reused && entry.Prefab == &prefab && !copy->GetGameObject().ActiveSelf())
                    reused = copy;
                if (kept != i)
                    m_spawned[kept] = std::move(entry);
                ++kept;
            }
            m_spawned.resize(kept);
            if (reused)
            {
                // Placed at the template's own local values under `parent` and switched on,
                // which plays it from the start as a fresh copy would.
                const engine::Transform& from = prefab.GetTransform();
                engine::Transform& t = reused->GetTransform();
                t.SetParent(parent, false);
                t.SetLocalPosition(from.GetLocalPosition());
                t.SetLocalRotation(from.GetLocalRotation());
                t.SetLocalScale(from.GetLocalScale());
                reused->Clear();
                reused->GetGameObject().SetActive(true);
                return reused;
            }
        }
        engine::ParticleSystem* copy = engine::Instantiate(prefab, parent);
        if (copy && selfDestruct)
        {
            copy->Main().StopAction = engine::ParticleStopAction::Disable;
            m_spawned.push_back({&prefab, copy});
        }
        return copy;
    }
}

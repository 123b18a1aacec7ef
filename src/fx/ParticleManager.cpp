/*
 * Hands out copies of particle templates by id and reuses the self-removing ones. Where a copy
 * hangs tells its state: under the inactive holder it is free, under another parent it counts as
 * out. `m_spawned` ties the steps together: `Warm` and `Spawn` enter copies there, `LateUpdate`
 * moves the stopped ones under the holder, and `Spawn` takes them back from it. `NoteOut` records
 * how many were out at once, which `Warm` later uses as a target. The id list has to be loaded
 * before `Start`, since `Warm` skips every entry without it.
 */
#include "fx/ParticleManager.h"

#include "engine/assets/Resources.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"

#include <algorithm>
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
        // A listed id can still yield nullptr, with no warning: when it has no entry, or when its
        // first entry has no template. A later entry with the same id is not tried.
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
        // Set after `Spawn`, because a reused copy comes back with the template's own local
        // values. The scale is left alone here, unlike in the overload that takes a parent.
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

    engine::Transform& ParticleManager::Aside()
    {
        if (!m_aside)
        {
            engine::GameObject* go = GetGameObject().GetScene()->CreateGameObject("Put aside");
            // Switched off before anything is put under it, so that copies made or moved here do
            // not wake.
            go->SetActive(false);
            go->GetTransform().SetParent(&GetTransform(), false);
            m_aside = go;
        }
        return m_aside->GetTransform();
    }

    bool ParticleManager::IsAside(const engine::ParticleSystem& copy) const
    {
        return m_aside && copy.GetTransform().GetParent() == &m_aside->GetTransform();
    }

    void ParticleManager::NoteOut(const engine::ParticleSystem& prefab)
    {
        // Counted afresh from the parents, so `Spawn` calls this only once the new copy hangs
        // under its final parent. A copy that has stopped but not yet been moved by `LateUpdate`
        // still counts as out.
        int out = 0;
        for (const Spawned& entry : m_spawned)
        {
            if (entry.Prefab == &prefab && entry.Copy && !IsAside(*entry.Copy))
                ++out;
        }
        for (Peak& peak : m_peaks)
        {
            if (peak.Prefab == &prefab)
            {
                peak.Most = std::max(peak.Most, out);
                return;
            }
        }
        m_peaks.push_back({&prefab, out});
    }

    engine::ParticleSystem* ParticleManager::Spawn(engine::ParticleSystem& prefab, engine::Transform* parent,
                                                   bool selfDestruct)
    {
        // These copies are not entered in `m_spawned`, so they are neither reused nor counted in
        // the peaks.
        if (!selfDestruct)
            return engine::Instantiate(prefab, parent);
        // Copies destroyed with what they were parented to are dropped on the way.
        size_t kept = 0;
        engine::ParticleSystem* reused = nullptr;
        for (size_t i = 0; i < m_spawned.size(); ++i)
        {
            Spawned& entry = m_spawned[i];
            engine::ParticleSystem* copy = entry.Copy.Get();
            if (!copy)
                continue;
            if (!reused && entry.Prefab == &prefab && IsAside(*copy))
                reused = copy;
            // Closes the gaps in place, keeping the order: with the second of three copies
            // destroyed, the third moves from index 2 to 1 and the resize leaves two. The check
            // avoids moving an entry onto itself.
            if (kept != i)
                m_spawned[kept] = std::move(entry);
            ++kept;
        }
        m_spawned.resize(kept);
        engine::ParticleSystem* copy = reused;
        if (copy)
        {
            // At the template's own local values under `parent`; leaving the inactive holder
            // wakes it, which plays it from the start as a fresh copy would.
            const engine::Transform& from = prefab.GetTransform();
            engine::Transform& t = copy->GetTransform();
            t.SetLocalPosition(from.GetLocalPosition());
            t.SetLocalRotation(from.GetLocalRotation());
            t.SetLocalScale(from.GetLocalScale());
            copy->Clear();
            t.SetParent(parent, false);
        }
        else
        {
            copy = engine::Instantiate(prefab, parent);
            if (!copy)
                return nullptr;
            // `LateUpdate` recognises a stopped copy by its object being switched off, so without
            // this the copy would never be put aside.
            copy->Main().StopAction = engine::ParticleStopAction::Disable;
            m_spawned.push_back({&prefab, copy});
        }
        NoteOut(prefab);
        return copy;
    }

    void ParticleManager::Start()
    {
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
        {
            m_states = states;
            m_stateChanged = states->OnStateChanged.Subscribe([this](const std::string& id) {
                if (id == "menu")
                    Warm();
            });
        }
        Warm();
    }

    void ParticleManager::LateUpdate()
    {
        for (const Spawned& entry : m_spawned)
        {
            engine::ParticleSystem* copy = entry.Copy.Get();
            // `ActiveSelf` reads the copy's own switch, so one that is merely under an inactive
            // parent is not taken for stopped.
            if (!copy || copy->GetGameObject().ActiveSelf() || IsAside(*copy))
                continue;
            // Stopped: under the inactive holder it may be switched on again without waking.
            copy->GetTransform().SetParent(&Aside(), false);
            copy->GetGameObject().SetActive(true);
        }
    }

    void ParticleManager::Warm(int copies)
    {
        for (const ParticleData& data : m_particlesList)
        {
            engine::ParticleSystem* prefab = data.Prefab.Get();
            // Passes over an entry hidden by an earlier one with the same id, as no request could
            // reach its template. `Exists` is asked first, which spares the lookup's warning.
            if (!prefab || !m_ids || !m_ids->Exists(data.Id) || GetParticlePrefab(data.Id) != prefab)
                continue;
            int want = std::max({0, m_warmCopies, copies});
            for (const Peak& peak : m_peaks)
            {
                if (peak.Prefab == prefab)
                    want = std::max(want, peak.Most);
            }
            for (const Spawned& entry : m_spawned)
            {
                // Only copies put aside count as ready, not those still out: a peak of 5 with 3
                // aside makes 2 more. With more aside than wanted, `want` drops below zero and the
                // loop makes none. Two ids sharing a template are not stocked twice, since the
                // second finds the first one's copies here.
                if (entry.Prefab == prefab && entry.Copy && IsAside(*entry.Copy))
                    --want;
            }
            for (; want > 0; --want)
            {
                engine::ParticleSystem* copy = engine::Instantiate(*prefab, &Aside());
                if (!copy)
                    break;
                copy->Main().StopAction = engine::ParticleStopAction::Disable;
                copy->Prepare();
                m_spawned.push_back({prefab, copy});
            }
        }
        // A copy in play hangs under the manager (or under what it follows), and its peak is noted
        // once for each template.
        GetTransform().ReserveChildren(GetTransform().GetChildCount() + static_cast<int>(m_spawned.size()));
        m_peaks.reserve(m_particlesList.size());
    }

    void ParticleManager::OnDestroy()
    {
        // The callback captures `this`, so it must not outlive this object. `m_states` is empty if
        // `Start` found no state manager.
        if (Vexa::Core::StateManager* states = m_states.Get())
            states->OnStateChanged.Unsubscribe(m_stateChanged);
        m_stateChanged = {};
        SingletonMB<ParticleManager>::OnDestroy();
    }
}

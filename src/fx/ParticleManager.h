#pragma once

#include "core/EventHandle.h"
#include "core/SingletonMB.h"
#include "core/StateManager.h"
#include "engine/math/Math.h"
#include "fx/ParticleData.h"
#include "fx/ParticleIds.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine
{
    class ParticleSystem;
    class Transform;
}

namespace Vexa::FX::Particles
{
    /// Spawns visual effects by particle id: a copy of the id's template, at a point of the world
    /// (as a child of the registry's object) or under a given parent, optionally one that goes
    /// away by itself once it has stopped. It neither starts nor stops playback: a copy plays as
    /// its template is set up to, from the moment it is handed out.
    ///
    /// Copies that go away by themselves are recycled: once stopped, such a copy is switched off
    /// and put aside (inactive, under the registry), and a later request for the same template
    /// takes it back (placed and played again exactly as a fresh copy would be) instead of copying
    /// the template again, so effects during play do not allocate. A copy destroyed with its
    /// parent (flames that burn on with their enemy) is forgotten; to make up for those, each
    /// time the game enters "menu" (the frame that assembles a level) every effect gets as many
    /// copies put aside as were ever out at once, and at least `m_warmCopies`. Copies put aside
    /// have not woken yet, so making them draws nothing from the shared random generator.
    ///
    /// An id resolves when it is in the "ParticleIds" list and has an entry in `m_particlesList`
    /// (the first entry wins). Without the list at creation no id is listed, so every lookup warns
    /// and yields none.
    class ParticleManager : public SingletonMB<ParticleManager>
    {
    public:
        /// The registry entries, in authored order.
        std::vector<ParticleData> m_particlesList;

        /// Copies of each effect kept ready for a level, at the least.
        int m_warmCopies = 0;

        /// Registers the singleton and loads "ParticleIds".
        void Awake() override;
        /// Listens for "menu" and puts the first copies aside.
        void Start() override;
        /// Puts the copies that stopped this frame aside.
        void LateUpdate() override;
        void OnDestroy() override;
        /// Tops up the copies put aside (above); the registry does it itself on entering "menu".
        /// A level that knows it may have `copies` of an effect out at once (one for each of its
        /// enemies, say) asks for that many of each as well.
        void Warm(int copies = 0);

        /// The template of `id`, or nullptr (with a warning when the id is not listed).
        engine::ParticleSystem* GetParticlePrefab(std::string_view id);
        /// A copy at `position` with no rotation, under the registry's object.
        engine::ParticleSystem* CreateParticle(std::string_view id, const engine::Vector3& position, bool selfDestruct);
        /// A copy under `parent` at `localPosition`, with unit scale and no rotation.
        engine::ParticleSystem* CreateParticle(std::string_view id, engine::Transform* parent,
                                               const engine::Vector3& localPosition, bool selfDestruct);

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<ParticleManager>::Reflect(b);
            b.Field("m_particlesList", &ParticleManager::m_particlesList);
            b.Field("m_warmCopies", &ParticleManager::m_warmCopies);
        }

    private:
        /// A self-removing copy handed out before: stopped (and reusable) once it is switched off.
        struct Spawned
        {
            const engine::ParticleSystem* Prefab = nullptr;
            engine::Ref<engine::ParticleSystem> Copy;
        };

        /// The most copies of one template out at once.
        struct Peak
        {
            const engine::ParticleSystem* Prefab = nullptr;
            int Most = 0;
        };

        /// A copy of `prefab` under `parent`: one put aside taken back, or else a new one.
        engine::ParticleSystem* Spawn(engine::ParticleSystem& prefab, engine::Transform* parent, bool selfDestruct);
        /// The inactive object that holds the copies put aside (made when first needed).
        engine::Transform& Aside();
        bool IsAside(const engine::ParticleSystem& copy) const;
        void NoteOut(const engine::ParticleSystem& prefab);

        std::shared_ptr<Vexa::FX::ParticleIds> m_ids;
        std::vector<Spawned> m_spawned;
        std::vector<Peak> m_peaks;
        engine::Ref<engine::GameObject> m_aside;
        engine::Ref<Vexa::Core::StateManager> m_states;
        Vexa::Core::EventHandle m_stateChanged;
    };
}

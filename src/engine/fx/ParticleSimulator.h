#pragma once

#include "engine/scene/Engine.h"

#include <vector>

namespace engine
{
    class ParticleSystem;

    /// The engine system that steps every enabled particle system once per frame, in the
    /// animation stage, in the order the systems were switched on. Systems add and remove
    /// themselves as they are switched on and off; removal during a pass is safe.
    class ParticleSimulator final : public EngineSystem
    {
    public:
        ParticleSimulator();
        ~ParticleSimulator() override;

        /// The running engine's simulator, made on first use; nullptr without an engine.
        static ParticleSimulator* Current();
        /// The simulator if it exists, without making one.
        static ParticleSimulator* Existing();

        void Add(ParticleSystem* system);
        void Remove(ParticleSystem* system);
        /// Systems switched on.
        int SystemCount() const;

        /// Steps every system by the frame's game or real time.
        void Update();

    private:
        void Compact();

        std::vector<ParticleSystem*> m_systems;
        bool m_updating = false;
        bool m_dirty = false;
        int m_stageCallback = 0;
    };
}

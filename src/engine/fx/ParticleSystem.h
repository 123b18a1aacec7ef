#pragma once

#include "engine/fx/Particle.h"
#include "engine/fx/ParticleBuffer.h"
#include "engine/fx/ParticleEmissionModule.h"
#include "engine/fx/ParticleLifetimeModule.h"
#include "engine/fx/ParticleLookModule.h"
#include "engine/fx/ParticleMainModule.h"
#include "engine/fx/ParticleShapeModule.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

#include <cstdint>
#include <span>

namespace engine
{
    /// A particle effect simulated on the CPU, once per frame in the animation stage, on game time
    /// (or real time with `UseUnscaledTime`). Its settings are five modules (main, emission, shape,
    /// over-lifetime, look) that content sets as "m_main", "m_emission", "m_shape", "m_lifetime" and
    /// "m_look".
    ///
    /// Life cycle: `Play` starts a cycle (after the start delay); a one-shot system stops emitting
    /// at the end of its cycle, a looping one when `Stop` is called. The system counts as stopped
    /// once it no longer emits and its last particle has died; the main module's stop action then
    /// runs once (destroying the object at the end of that frame, for `Destroy`). Systems with
    /// `PlayOnAwake` play when they wake and when they are switched on again after stopping.
    ///
    /// Random start values come from the system's own generator, seeded from the shared one at
    /// each `Play`, so a run with a seed repeats. The particle buffers are sized when the object
    /// wakes; simulating never allocates.
    class ParticleSystem final : public Component
    {
    public:
        ParticleMainModule& Main() { return m_main; }
        const ParticleMainModule& Main() const { return m_main; }
        ParticleEmissionModule& Emission() { return m_emission; }
        const ParticleEmissionModule& Emission() const { return m_emission; }
        ParticleShapeModule& Shape() { return m_shape; }
        const ParticleShapeModule& Shape() const { return m_shape; }
        ParticleLifetimeModule& Lifetime() { return m_lifetime; }
        const ParticleLifetimeModule& Lifetime() const { return m_lifetime; }
        ParticleLookModule& Look() { return m_look; }
        const ParticleLookModule& Look() const { return m_look; }

        /// Starts (or restarts) playback from the start of a cycle; live particles stay.
        void Play(bool withChildren = true);
        /// Stops emitting; with `clear` the live particles go too. The stop action runs once the
        /// last particle is gone.
        void Stop(bool withChildren = true, bool clear = false);
        /// Removes every live particle.
        void Clear(bool withChildren = true);
        /// Emits `count` particles now, whether playing or not.
        void Emit(int count);
        /// Sizes the particle buffers now, as waking does: a copy kept switched off for later
        /// then wakes without allocating.
        void Prepare(bool withChildren = true);
        /// Advances by `seconds`; the engine calls it each frame, tools and tests may call it directly.
        void Simulate(float seconds);

        /// Played and not yet stopped (emitting, or waiting for its particles to die).
        bool IsPlaying() const { return m_playing; }
        bool IsEmitting() const { return m_emitting; }
        /// Playing or with live particles.
        bool IsAlive() const { return m_playing || m_buffer.Count > 0; }
        int ParticleCount() const { return m_buffer.Count; }
        /// Time into the current cycle. [Units: s]
        float PlaybackTime() const { return m_time; }

        /// Copies up to `out.size()` live particles into `out`; returns how many.
        int GetParticles(std::span<Particle> out) const;
        /// Replaces the live particles with `particles` (at most `MaxParticles` of them).
        void SetParticles(std::span<const Particle> particles);
        /// The live particles as the renderer reads them.
        const ParticleBuffer& Buffer() const { return m_buffer; }
        /// Size of live particle `index` now (start size times the size curve). [Units: m]
        float CurrentSize(int index) const;
        /// Colour of live particle `index` now (start colour times the gradient).
        Color CurrentColor(int index) const;
        /// Turn of live particle `index` in the view's plane now: its start angle plus its spin
        /// so far; 0 for pictures that stay upright (soft, flame). [Units: radians]
        float CurrentAngle(int index) const;

        void Awake() override;
        void OnEnable() override;
        void OnDisable() override;
        void OnDestroy() override;

        static void Reflect(TypeBuilder<ParticleSystem>& b)
        {
            b.Field("m_main", &ParticleSystem::m_main)
                .Field("m_emission", &ParticleSystem::m_emission)
                .Field("m_shape", &ParticleSystem::m_shape)
                .Field("m_lifetime", &ParticleSystem::m_lifetime)
                .Field("m_look", &ParticleSystem::m_look);
        }

    private:
        void EnsureBuffer();
        void AgeAndMove(float seconds);
        void RunEmission(float seconds);
        /// `alongTheWay`: spread over the way the emitter moved since the last step (world space).
        void EmitNew(int count, bool alongTheWay = false);
        void Stopped();
        uint32_t NextRandom();
        float RandomValue();
        float RandomRange(const ParticleRange& range);

        ParticleMainModule m_main;
        ParticleEmissionModule m_emission;
        ParticleShapeModule m_shape;
        ParticleLifetimeModule m_lifetime;
        ParticleLookModule m_look;

        ParticleBuffer m_buffer;
        float m_time = 0.0f;
        float m_delayLeft = 0.0f;
        float m_rateCarry = 0.0f;
        bool m_hasEmitPosition = false;
        Vector3 m_lastEmitPosition{0.0f};
        Vector3 m_emitFrom{0.0f};
        uint32_t m_random = 0x9e3779b9u;
        bool m_playing = false;
        bool m_emitting = false;
        bool m_cycleBegun = false;
        bool m_registered = false;
    };
}

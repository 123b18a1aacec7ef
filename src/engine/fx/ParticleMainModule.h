#pragma once

#include "engine/fx/ParticleRange.h"
#include "engine/fx/ParticleSimulationSpace.h"
#include "engine/fx/ParticleStopAction.h"
#include "engine/math/Math.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// Playback and start values of a particle system.
    struct ParticleMainModule
    {
        /// Length of one cycle. [Units: s] [Default: 5]
        float Duration = 5.0f;
        /// Starts a new cycle after each one. [Default: true]
        bool Looping = true;
        /// Plays as soon as the object wakes. [Default: true]
        bool PlayOnAwake = true;
        /// Wait after `Play` before the first cycle. [Units: s] [Default: 0]
        float StartDelay = 0.0f;
        /// [Units: s] [Default: 5 to 5]
        ParticleRange StartLifetime{5.0f, 5.0f};
        /// Speed along the shape's direction. [Units: m/s] [Default: 5 to 5]
        ParticleRange StartSpeed{5.0f, 5.0f};
        /// [Units: m] [Default: 1 to 1]
        ParticleRange StartSize{1.0f, 1.0f};
        /// [Default: white]
        Color StartColor = Color::White();
        /// Share of the world's gravity (9.81 m/s² down) that pulls the particles. [Default: 0]
        float GravityModifier = 0.0f;
        /// [Default: Local]
        ParticleSimulationSpace SimulationSpace = ParticleSimulationSpace::Local;
        /// Runs on real time (plays on at time scale 0). [Default: false]
        bool UseUnscaledTime = false;
        /// Live particles at most; the buffers are sized for it when the system plays. [Default: 1000]
        int MaxParticles = 1000;
        /// [Default: None]
        ParticleStopAction StopAction = ParticleStopAction::None;

        static void Reflect(TypeBuilder<ParticleMainModule>& b)
        {
            using M = ParticleMainModule;
            b.Field("Duration", &M::Duration)
                .Field("Looping", &M::Looping)
                .Field("PlayOnAwake", &M::PlayOnAwake)
                .Field("StartDelay", &M::StartDelay)
                .Field("StartLifetime", &M::StartLifetime)
                .Field("StartSpeed", &M::StartSpeed)
                .Field("StartSize", &M::StartSize)
                .Field("StartColor", &M::StartColor)
                .Field("GravityModifier", &M::GravityModifier)
                .Field("SimulationSpace", &M::SimulationSpace)
                .Field("UseUnscaledTime", &M::UseUnscaledTime)
                .Field("MaxParticles", &M::MaxParticles)
                .Field("StopAction", &M::StopAction);
        }
    };
}

#pragma once

#include "engine/scene/Engine.h"

namespace engine
{
    /// The engine system that keeps the sound library in step with the frame: after the cameras
    /// have moved it puts the listener at the main camera, lets the world's sounds follow the time
    /// scale, and mixes the frame's sound on the offline output. Made on first use of
    /// `Engine::GetSystem<AudioSystem>()`; closes the sound output when the engine ends.
    class AudioSystem final : public EngineSystem
    {
    public:
        /// After every camera update of the frame.
        static constexpr int c_StageOrder = 2000;

        AudioSystem();
        ~AudioSystem() override;

        /// One frame's work; `realSeconds` is the frame's unscaled length.
        void Update(float realSeconds);

    private:
        int m_callbackId = 0;
    };
}

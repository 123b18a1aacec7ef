#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/vcam/CameraPose.h"

namespace engine
{
    class VirtualCamera;

    /// Sits on the rendering camera and shows a virtual camera through it. Every frame, at the
    /// Cameras stage, it picks the active, enabled virtual camera of highest priority and copies
    /// its pose (world position, rotation, field of view) onto its own object and `Camera`. When
    /// the pick changes it blends from what it showed to the new camera over `m_blendTime`, in
    /// game time (or real time with `m_ignoreTimeScale`); the very first pick cuts. A disabled
    /// brain leaves the camera alone. With no virtual camera to show, the camera stays put.
    class CameraBrain final : public Component
    {
    public:
        /// Length of the blend between two cameras; 0 cuts. [Units: s] [Default: 0.5]
        float GetBlendTime() const { return m_blendTime; }
        void SetBlendTime(float seconds) { m_blendTime = seconds; }
        /// Blends on real time, so they go on while the game is paused. [Default: false]
        bool GetIgnoreTimeScale() const { return m_ignoreTimeScale; }
        void SetIgnoreTimeScale(bool ignore) { m_ignoreTimeScale = ignore; }

        /// The virtual camera shown (or blended to) since the last update, or nullptr.
        VirtualCamera* ActiveVirtualCamera() const { return m_active.Get(); }
        /// True while a blend between two cameras is under way.
        bool IsBlending() const { return m_blending; }
        /// What the brain showed at its last update.
        const CameraPose& Output() const { return m_output; }

        /// Picks and shows a camera for a frame of `deltaTime` game and `unscaledDeltaTime` real
        /// seconds (the camera system calls this at the Cameras stage).
        void UpdateBrain(float deltaTime, float unscaledDeltaTime);

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<CameraBrain>& b)
        {
            b.Field("m_blendTime", &CameraBrain::m_blendTime);
            b.Field("m_ignoreTimeScale", &CameraBrain::m_ignoreTimeScale);
        }

    private:
        void Apply(const CameraPose& pose);

        float m_blendTime = 0.5f;
        bool m_ignoreTimeScale = false;
        Ref<VirtualCamera> m_active;
        bool m_hasOutput = false;
        bool m_blending = false;
        float m_blendElapsed = 0.0f;
        CameraPose m_blendFrom;
        CameraPose m_output;
    };
}

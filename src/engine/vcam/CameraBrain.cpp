/*
 * Drives the rendering camera from the virtual camera of highest priority. Each update compares
 * the pick with the active one, starts or advances a blend, and sends the resulting pose through
 * Apply, which also records it as the starting point for the next blend.
 */
#include "engine/vcam/CameraBrain.h"

#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/vcam/VirtualCamera.h"
#include "engine/vcam/VirtualCameraSystem.h"

namespace engine
{
    void CameraBrain::UpdateBrain(float deltaTime, float unscaledDeltaTime)
    {
        VirtualCamera* pick = Engine::Get().GetSystem<VirtualCameraSystem>().HighestPriority();
        if (!pick)
        {
            // The last output is kept, so a camera that appears later blends from the pose still
            // on screen.
            m_active = nullptr;
            m_blending = false;
            return;
        }
        if (pick != m_active.Get())
        {
            // Blend from what is on screen now, so a change during a blend does not jump.
            m_blending = m_hasOutput && m_blendTime > 0.0f;
            m_blendElapsed = 0.0f;
            m_blendFrom = m_output;
            m_active = pick;
        }
        else if (m_blending)
        {
            m_blendElapsed += m_ignoreTimeScale ? unscaledDeltaTime : deltaTime;
        }
        // Read anew each frame, so a blend heads for where a moving camera is now.
        const CameraPose target = pick->State();
        // Testing this before the division also covers a blend time set to 0 midway: the blend
        // ends and nothing divides by zero.
        if (m_blending && m_blendElapsed >= m_blendTime)
            m_blending = false;
        if (m_blending)
        {
            // With a blend time of 0.5 s, 0.125 s elapsed gives t = 0.25 and eased = 0.15625.
            const float t = m_blendElapsed / m_blendTime;
            // Ease in and out, so the camera neither starts nor stops with a jolt.
            const float eased = t * t * (3.0f - 2.0f * t);
            Apply(CameraPose::Lerp(m_blendFrom, target, eased));
        }
        else
        {
            Apply(target);
        }
    }

    void CameraBrain::Apply(const CameraPose& pose)
    {
        m_output = pose;
        m_hasOutput = true;
        GetTransform().SetPositionAndRotation(pose.Position, pose.Rotation);
        if (Camera* camera = GetComponent<Camera>())
            camera->SetFieldOfView(pose.FieldOfView);
    }

    void CameraBrain::OnEnable()
    {
        Engine::Get().GetSystem<VirtualCameraSystem>().AddBrain(*this);
    }

    void CameraBrain::OnDisable()
    {
        if (auto* system = Engine::Get().FindSystem<VirtualCameraSystem>())
            system->RemoveBrain(*this);
    }
}

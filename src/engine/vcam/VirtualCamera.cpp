/*
 * Places a camera object from its targets and turns the result into a pose for display.
 * UpdatePlacement writes the transform and State reads it back, so placement has to run first for
 * the pose to match the targets' current positions. Noise goes only into the returned pose, never
 * into the transform, so the shake does not build up from frame to frame.
 */
#include "engine/vcam/VirtualCamera.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/vcam/VirtualCameraNoise.h"
#include "engine/vcam/VirtualCameraSystem.h"

namespace engine
{
    CameraPose CameraPose::Lerp(const CameraPose& a, const CameraPose& b, float t)
    {
        CameraPose out;
        out.Position = math::Lerp(a.Position, b.Position, t);
        out.Rotation = math::Slerp(a.Rotation, b.Rotation, math::Clamp01(t));
        out.FieldOfView = math::Lerp(a.FieldOfView, b.FieldOfView, t);
        return out;
    }

    VirtualCameraNoise* VirtualCamera::GetNoise() const
    {
        return GetComponent<VirtualCameraNoise>();
    }

    void VirtualCamera::UpdatePlacement()
    {
        Transform& self = GetTransform();
        const Transform* follow = m_follow.Get();
        const Transform* lookAt = m_lookAt.Get();
        if (!follow && !lookAt)
            return;
        Vector3 position = self.GetPosition();
        Quaternion rotation = self.GetRotation();
        if (follow)
        {
            const Quaternion targetRotation = follow->GetRotation();
            // For an unrotated target at (10, 0, 0), an offset of (0, 2, -5) puts the camera at
            // (10, 2, -5).
            position = follow->GetPosition() + targetRotation * m_followOffset;
            rotation = targetRotation * math::Euler(m_followRotation);
        }
        if (lookAt)
        {
            // Measured from the position after following, so the camera faces the target from
            // where it will stand. A usable direction replaces the follow rotation; otherwise that
            // rotation, or the object's own without a follow target, remains.
            const Vector3 toTarget = lookAt->GetPosition() + m_lookAtOffset - position;
            // Standing on the point looked at gives no direction; keep the last one.
            if (glm::dot(toTarget, toTarget) > 1e-10f)
                rotation = math::LookRotation(toTarget);
        }
        self.SetPositionAndRotation(position, rotation);
    }

    CameraPose VirtualCamera::State() const
    {
        const Transform& t = GetTransform();
        CameraPose pose;
        pose.Position = t.GetPosition();
        pose.Rotation = t.GetRotation();
        pose.FieldOfView = m_fieldOfView;
        if (const VirtualCameraNoise* noise = GetNoise(); noise && noise->IsEnabled())
        {
            Vector3 offset, turn;
            noise->Sample(offset, turn);
            // The offset is applied before the turn, so it moves along the camera's unshaken axes.
            pose.Position += pose.Rotation * offset;
            pose.Rotation = pose.Rotation * math::Euler(turn);
        }
        return pose;
    }

    void VirtualCamera::OnEnable()
    {
        m_activationOrder = Engine::Get().GetSystem<VirtualCameraSystem>().AddCamera(*this);
    }

    void VirtualCamera::OnDisable()
    {
        if (auto* system = Engine::Get().FindSystem<VirtualCameraSystem>())
            system->RemoveCamera(*this);
    }
}

#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/vcam/CameraPose.h"

#include <cstdint>

namespace engine
{
    class Transform;
    class VirtualCameraNoise;

    /// A place to look from that a `CameraBrain` can show. Among the active and enabled virtual
    /// cameras the brain shows the one of highest priority (on a tie, the one activated last).
    ///
    /// With a follow target the camera's own object is carried along every frame, before the
    /// brains run: it stands at the target's position plus `m_followOffset` turned by the
    /// target's rotation, and looks along the target's rotation turned by `m_followRotation`
    /// (Euler degrees), or at the look target when one is set. Without targets the object stays
    /// where it was put. A `VirtualCameraNoise` on the same object shakes the shown pose.
    class VirtualCamera final : public Component
    {
    public:
        /// Higher wins. [Default: 10]
        int GetPriority() const { return m_priority; }
        void SetPriority(int priority) { m_priority = priority; }
        /// Vertical field of view of the lens. [Units: degrees] [Default: 60]
        float GetFieldOfView() const { return m_fieldOfView; }
        void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }

        /// Object the camera travels with, or nullptr. [Default: none]
        Transform* GetFollow() const { return m_follow.Get(); }
        void SetFollow(Transform* target) { m_follow = target; }
        /// Offset from the follow target, in the target's axes. [Units: m] [Default: 0, 0, 0]
        const Vector3& GetFollowOffset() const { return m_followOffset; }
        void SetFollowOffset(const Vector3& offset) { m_followOffset = offset; }
        /// Turn relative to the follow target's rotation when there is no look target.
        /// [Units: degrees, Euler] [Default: 0, 0, 0]
        const Vector3& GetFollowRotation() const { return m_followRotation; }
        void SetFollowRotation(const Vector3& degrees) { m_followRotation = degrees; }
        /// Object the camera keeps facing, or nullptr. [Default: none]
        Transform* GetLookAt() const { return m_lookAt.Get(); }
        void SetLookAt(Transform* target) { m_lookAt = target; }
        /// Point looked at, relative to the look target in world axes. [Units: m] [Default: 0, 0, 0]
        const Vector3& GetLookAtOffset() const { return m_lookAtOffset; }
        void SetLookAtOffset(const Vector3& offset) { m_lookAtOffset = offset; }

        /// The noise component on the same object, or nullptr.
        VirtualCameraNoise* GetNoise() const;

        /// Moves the object after its targets (the camera system calls this every frame).
        void UpdatePlacement();
        /// The pose to show now: the object's placement and lens, with its noise applied.
        CameraPose State() const;
        /// Rises each time the camera becomes active and enabled; breaks priority ties.
        uint64_t ActivationOrder() const { return m_activationOrder; }

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<VirtualCamera>& b)
        {
            b.Field("m_priority", &VirtualCamera::m_priority);
            b.Field("m_fieldOfView", &VirtualCamera::m_fieldOfView);
            b.Field("m_follow", &VirtualCamera::m_follow);
            b.Field("m_followOffset", &VirtualCamera::m_followOffset);
            b.Field("m_followRotation", &VirtualCamera::m_followRotation);
            b.Field("m_lookAt", &VirtualCamera::m_lookAt);
            b.Field("m_lookAtOffset", &VirtualCamera::m_lookAtOffset);
        }

    private:
        int m_priority = 10;
        float m_fieldOfView = 60.0f;
        Ref<Transform> m_follow;
        Vector3 m_followOffset{0.0f};
        Vector3 m_followRotation{0.0f};
        Ref<Transform> m_lookAt;
        Vector3 m_lookAtOffset{0.0f};
        uint64_t m_activationOrder = 0;
    };
}

/*
 * Turns a camera's transform and lens settings into view and projection matrices, and uses the two
 * together to carry points from the world to screen pixels and back. Both matrices are rebuilt on
 * each call, so nothing needs refreshing after a setting or the transform changes. The component
 * joins the render system when enabled and leaves it when disabled; drawing and the choice of the
 * main camera are left to that system.
 */
#include "engine/render/Camera.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Screen.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine
{
    Matrix4 Camera::ViewMatrix() const
    {
        const Transform& t = GetTransform();
        const Vector3 eye = t.GetPosition();
        return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
    }

    float Camera::FieldOfViewFor(float aspect) const
    {
        // The clamp keeps half the angle at 89.5 degrees or less, where the tangent is still
        // finite.
        const float fov = math::Clamp(m_fieldOfView, 1.0f, 179.0f);
        // A minimum of 0 turns the widening off, and an aspect of 0 must not reach the division
        // below. With a field of view of 60, a minimum of 0.5625 and an aspect of 0.45, the half
        // tangent grows from 0.577 to 0.722, which gives about 71.6 degrees.
        if (m_minimumAspect <= 0.0f || aspect <= 0.0f || aspect >= m_minimumAspect)
            return fov;
        // Same horizontal half-width on the narrower picture: tan(v' / 2) * aspect = tan(v / 2) * minimum.
        const float half = std::atan(std::tan(fov * 0.5f * math::c_Deg2Rad) * m_minimumAspect / aspect);
        return math::Clamp(2.0f * half * math::c_Rad2Deg, 1.0f, 179.0f);
    }

    Matrix4 Camera::ProjectionMatrix(float aspect) const
    {
        const float fov = FieldOfViewFor(aspect) * math::c_Deg2Rad;
        // The projection divides by the distance between the planes, so near stays above 0 and far
        // stays beyond near whatever was set.
        const float nearPlane = std::max(m_nearClipPlane, 1e-4f);
        const float farPlane = std::max(m_farClipPlane, nearPlane * 1.001f);
        return glm::perspectiveLH_NO(fov, aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
    }

    Vector3 Camera::WorldToScreenPoint(const Vector3& world, int width, int height) const
    {
        const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
        const Vector4 view = ViewMatrix() * Vector4(world, 1.0f);
        const Vector4 clip = ProjectionMatrix(aspect) * view;
        // Behind the camera w is negative; dividing still gives the mirrored point, which callers
        // tell apart by the sign of z.
        const float w = std::fabs(clip.w) > 1e-8f ? clip.w : 1e-8f;
        const float x = (clip.x / w * 0.5f + 0.5f) * static_cast<float>(width);
        const float y = (clip.y / w * 0.5f + 0.5f) * static_cast<float>(height);
        return {x, y, view.z};
    }

    Vector3 Camera::WorldToScreenPoint(const Vector3& world) const
    {
        return WorldToScreenPoint(world, Screen::Width(), Screen::Height());
    }

    Ray Camera::ScreenPointToRay(const Vector2& screenPoint, int width, int height) const
    {
        const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
        const float ndcX = width > 0 ? screenPoint.x / static_cast<float>(width) * 2.0f - 1.0f : 0.0f;
        const float ndcY = height > 0 ? screenPoint.y / static_cast<float>(height) * 2.0f - 1.0f : 0.0f;
        // Undoes projection and view in one step. The depths -1 and 1 below are the near and far
        // planes in the -1 to 1 clip range that `ProjectionMatrix` uses.
        const Matrix4 inverse = glm::inverse(ProjectionMatrix(aspect) * ViewMatrix());
        Vector4 nearPoint = inverse * Vector4(ndcX, ndcY, -1.0f, 1.0f);
        Vector4 farPoint = inverse * Vector4(ndcX, ndcY, 1.0f, 1.0f);
        nearPoint /= nearPoint.w;
        farPoint /= farPoint.w;
        Ray ray;
        ray.Origin = Vector3(nearPoint);
        ray.Direction = math::Normalized(Vector3(farPoint) - Vector3(nearPoint));
        return ray;
    }

    Ray Camera::ScreenPointToRay(const Vector2& screenPoint) const
    {
        return ScreenPointToRay(screenPoint, Screen::Width(), Screen::Height());
    }

    void Camera::Render()
    {
        Engine::Get().GetSystem<RenderSystem>().RenderCamera(*this);
    }

    Camera* Camera::Main()
    {
        if (!Engine::Exists())
            return nullptr;
        auto* system = Engine::Get().FindSystem<RenderSystem>();
        return system ? system->MainCamera() : nullptr;
    }

    void Camera::OnEnable()
    {
        Engine::Get().GetSystem<RenderSystem>().AddCamera(*this);
    }

    void Camera::OnDisable()
    {
        // The system is looked up with a null test, so disabling a camera does nothing when there
        // is no render system.
        if (auto* system = Engine::Get().FindSystem<RenderSystem>())
            system->RemoveCamera(*this);
    }
}

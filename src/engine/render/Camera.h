#pragma once

#include "engine/math/Math.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/Ray.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

#include <memory>

namespace engine
{
    class RenderTexture;

    /// A perspective camera looking along its object's forward axis (+z), with y up, left-handed
    /// like the world. The field of view is vertical, in degrees. Screen points are pixels with the
    /// origin at the bottom left of the screen (or of the target picture).
    ///
    /// Every frame the renderer draws each enabled camera without a target texture onto the screen,
    /// by ascending depth; a camera with a target texture draws only when `Render` is called.
    /// `Camera::Main()` is the first enabled camera flagged as main, in the order they were enabled.
    class Camera final : public Component
    {
    public:
        /// Vertical field of view. [Units: degrees] [Range: 1 to 179] [Default: 60]
        float GetFieldOfView() const { return m_fieldOfView; }
        void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
        /// The narrowest picture, width / height, whose width the view still fills at
        /// `m_fieldOfView`: on a narrower one the vertical field of view opens up so that the view
        /// keeps that width, and what a 9:16 phone sees stays in sight on a taller one. 0 keeps the
        /// vertical field of view on every shape. [Range: 0 or more] [Default: 0]
        float GetMinimumAspect() const { return m_minimumAspect; }
        void SetMinimumAspect(float aspect) { m_minimumAspect = aspect; }
        /// The vertical field of view used for a picture of `aspect` = width / height. [Units: degrees]
        float FieldOfViewFor(float aspect) const;
        /// [Units: m] [Default: 0.3]
        float GetNearClipPlane() const { return m_nearClipPlane; }
        void SetNearClipPlane(float distance) { m_nearClipPlane = distance; }
        /// [Units: m] [Default: 1000]
        float GetFarClipPlane() const { return m_farClipPlane; }
        void SetFarClipPlane(float distance) { m_farClipPlane = distance; }
        /// [Default: Skybox]
        CameraClearFlags GetClearFlags() const { return m_clearFlags; }
        void SetClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
        /// Clear colour for `SolidColor` (and for `Skybox` without a sky). [Default: #192433]
        const Color& GetBackgroundColor() const { return m_backgroundColor; }
        void SetBackgroundColor(const Color& color) { m_backgroundColor = color; }
        /// Draw order among screen cameras: lower depths draw first. [Default: 0]
        float GetDepth() const { return m_depth; }
        void SetDepth(float depth) { m_depth = depth; }
        /// Whether `Camera::Main()` may pick this camera. [Default: true]
        bool IsMainCamera() const { return m_mainCamera; }
        void SetMainCamera(bool main) { m_mainCamera = main; }
        /// Layers drawn (bit n for layer n). [Default: -1, every layer]
        int GetCullingMask() const { return m_cullingMask; }
        void SetCullingMask(int mask) { m_cullingMask = mask; }

        /// The picture this camera draws into instead of the screen, or nullptr.
        const std::shared_ptr<RenderTexture>& GetTargetTexture() const { return m_targetTexture; }
        void SetTargetTexture(std::shared_ptr<RenderTexture> target) { m_targetTexture = std::move(target); }

        /// World-to-camera matrix (left-handed look-at along forward).
        Matrix4 ViewMatrix() const;
        /// Camera-to-clip matrix for a picture of `aspect` = width / height.
        Matrix4 ProjectionMatrix(float aspect) const;

        /// Screen position of a world point in a picture of `width` x `height` pixels: x and y in
        /// pixels from the bottom left, z the distance in front of the camera (negative behind).
        Vector3 WorldToScreenPoint(const Vector3& world, int width, int height) const;
        /// The same on the current screen.
        Vector3 WorldToScreenPoint(const Vector3& world) const;
        /// The ray from the camera through a screen point (pixels, bottom-left origin), starting on
        /// the near plane.
        Ray ScreenPointToRay(const Vector2& screenPoint, int width, int height) const;
        /// The same on the current screen.
        Ray ScreenPointToRay(const Vector2& screenPoint) const;

        /// Draws the scene through this camera now: into its target texture, else into the active
        /// render texture, else onto the screen (window backend only).
        void Render();

        /// The main camera, or nullptr.
        static Camera* Main();

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<Camera>& b)
        {
            b.Field("m_fieldOfView", &Camera::m_fieldOfView);
            b.Field("m_minimumAspect", &Camera::m_minimumAspect);
            b.Field("m_nearClipPlane", &Camera::m_nearClipPlane);
            b.Field("m_farClipPlane", &Camera::m_farClipPlane);
            b.Field("m_clearFlags", &Camera::m_clearFlags);
            b.Field("m_backgroundColor", &Camera::m_backgroundColor);
            b.Field("m_depth", &Camera::m_depth);
            b.Field("m_mainCamera", &Camera::m_mainCamera);
            b.Field("m_cullingMask", &Camera::m_cullingMask);
        }

    private:
        float m_fieldOfView = 60.0f;
        float m_minimumAspect = 0.0f;
        float m_nearClipPlane = 0.3f;
        float m_farClipPlane = 1000.0f;
        CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
        Color m_backgroundColor{0.098f, 0.141f, 0.2f, 1.0f};
        float m_depth = 0.0f;
        bool m_mainCamera = true;
        int m_cullingMask = -1;
        std::shared_ptr<RenderTexture> m_targetTexture;
    };
}

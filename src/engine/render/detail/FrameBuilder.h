#pragma once

#include "engine/render/detail/FrameData.h"
#include "engine/scene/Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine
{
    class Camera;
    class Light;
    class MeshRenderer;
    class Scene;
    class SkinnedMeshRenderer;
    class SkyMaterial;
}

namespace engine::detail
{
    /// What a camera drawing reads besides the camera.
    struct FrameSources
    {
        const std::vector<Ref<MeshRenderer>>* Renderers = nullptr;
        const std::vector<Ref<SkinnedMeshRenderer>>* SkinnedRenderers = nullptr;
        Light* MainLight = nullptr;
        const SkyMaterial* Sky = nullptr;
        bool Fog = true;
        /// The sun casts shadows (when there is a sun).
        bool Shadows = true;
        /// Seconds of real time, for moving surfaces.
        float Time = 0.0f;
        const std::vector<std::pair<int, std::function<void(std::vector<ParticleQuad>&)>>>* ParticleSources = nullptr;
        const std::vector<std::pair<int, std::function<void(std::vector<WorldText>&)>>>* TextSources = nullptr;
        /// Scene whose particle systems and text labels are drawn (nullptr: none).
        const Scene* EffectsScene = nullptr;
    };

    /// How far ahead of the camera shadows are drawn; beyond it the fog has taken most of the
    /// picture. [Units: m]
    inline constexpr float c_ShadowDistance = 45.0f;

    /// World to shadow-map clip space for a sun shining along `lightDirection`, fitted around the
    /// part of the camera's view nearer than `c_ShadowDistance`, on a map of `mapSize` texels a
    /// side. The box is snapped to whole texels so that shadow edges hold still while the camera
    /// moves. `texel` gets a texel's size in metres.
    Matrix4 FitShadow(const Camera& camera, float aspect, const Vector3& lightDirection, int mapSize, float& texel);

    /// Gathers one camera's frame for a picture of `width` x `height` pixels.
    void BuildCameraFrame(const Camera& camera, int width, int height, const FrameSources& sources, CameraFrame& out);
    /// Live particles of systems under a UI particle renderer, in screen pixels of the canvas layout.
    void CollectCanvasParticles(const Scene& scene, std::vector<ParticleQuad>& out);
}

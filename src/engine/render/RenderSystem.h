#pragma once

#include "engine/render/ParticleQuad.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderStats.h"
#include "engine/render/WorldText.h"
#include "engine/scene/Engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
    class Camera;
    class Light;
    class MeshRenderer;
    class RenderSurface;
    class RenderTexture;
    class SkinnedMeshRenderer;
    class SkyMaterial;
    struct PixelBuffer;

    /// The renderer of the running engine. It knows the enabled cameras, lights, mesh renderers and
    /// skinned bodies, the sky, and where to draw (`RenderBackend`). It starts on the null backend; the application
    /// switches to the offscreen or window backend when it needs pictures.
    ///
    /// A drawing of the scene renders each enabled screen camera (no target texture) by ascending
    /// depth: sky or clear, opaque meshes (instanced per primitive), transparent meshes back to
    /// front, particles as camera-facing quads, world text as billboards; then the UI canvas on top.
    /// The Render stage of each frame draws the scene onto the window (window backend) or only
    /// gathers it (null backend: the statistics stay meaningful); the offscreen backend draws when
    /// asked (`RenderScene`, `RenderToPng`, `Camera::Render`).
    class RenderSystem final : public EngineSystem
    {
    public:
        /// Order of the drawing in the Render stage. [Default: 0]
        static constexpr int c_RenderOrder = 0;

        RenderSystem();
        ~RenderSystem() override;

        RenderBackend Backend() const;
        /// Starts surfaceless EGL with a GL 3.3 core context. False with `error` when the machine
        /// has no usable EGL; the renderer then stays on its previous backend.
        [[nodiscard]] bool StartOffscreen(std::string& error);
        /// Begins the offscreen start on a thread of its own and returns at once, so that the
        /// context, the compiled programs and the baked fonts are ready by the time the caller has
        /// loaded and played what it wants to draw. Whatever next needs the backend waits for it:
        /// `StartOffscreen` (which then reports a failure), any drawing or reading, `Backend`. Frames
        /// draw nothing meanwhile, as under the offscreen backend. The start also makes the GPU side
        /// of `firstTarget` (the picture the caller will draw first), when given.
        void StartOffscreenInBackground(std::shared_ptr<const RenderTexture> firstTarget = nullptr);
        /// Draws into a window's context from now on; `surface` must outlive the renderer or a
        /// later `StartNull`.
        [[nodiscard]] bool StartWindow(RenderSurface& surface, std::string& error);
        /// Back to drawing nothing; GPU resources are freed (an offscreen context's on a thread of
        /// its own, which the next start or the renderer's end waits for).
        void StartNull();

        /// Font file for all text; empty means DejaVu Sans found through fontconfig. Read when a
        /// GPU backend starts. [Default: empty]
        void SetFontPath(std::string path);

        /// Draws the scene (screen cameras and UI) into `target`. Under the null backend it only
        /// gathers the frame and returns true.
        [[nodiscard]] bool RenderScene(RenderTexture& target, std::string& error);
        /// Draws the scene offscreen at `width` x `height` and writes it as a PNG file. Needs a GPU
        /// backend; the error names the path or the missing backend.
        [[nodiscard]] bool RenderToPng(const std::string& path, int width, int height, std::string& error);
        /// Draws through one camera into its target texture, else the active render texture, else
        /// the window (reached through `Camera::Render`).
        void RenderCamera(Camera& camera);
        /// The frame's drawing (the Render stage callback).
        void RenderFrame();

        /// Copies a render texture's picture (reached through `RenderTexture::ReadPixels`).
        void ReadTexture(const RenderTexture& texture, PixelBuffer& out);
        /// Frees the GPU side of a render texture that is going away.
        void ReleaseTexture(uint64_t id);
        std::shared_ptr<RenderTexture> ActiveTexture() const;
        void SetActiveTexture(std::shared_ptr<RenderTexture> target);

        /// Live particles and world text come from sources asked once per camera drawing; each
        /// appends what it shows. The returned id removes the source.
        int AddParticleSource(std::function<void(std::vector<ParticleQuad>&)> source);
        int AddTextSource(std::function<void(std::vector<WorldText>&)> source);
        void RemoveSource(int id);

        /// Room for every renderer, particle and label of the scene, those switched off for now
        /// included, in the lists drawing fills each frame, so that drawing allocates nothing.
        void ReserveForPlay();

        // Registration by the components while they are active and enabled.
        void AddCamera(Camera& camera);
        void RemoveCamera(Camera& camera);
        void AddLight(Light& light);
        void RemoveLight(Light& light);
        void AddRenderer(MeshRenderer& renderer);
        void RemoveRenderer(MeshRenderer& renderer);
        void AddRenderer(SkinnedMeshRenderer& renderer);
        void RemoveRenderer(SkinnedMeshRenderer& renderer);

        /// First enabled camera flagged as main, or nullptr.
        Camera* MainCamera() const;
        /// First enabled light, or nullptr.
        Light* MainLight() const;

        std::shared_ptr<SkyMaterial> Skybox() const;
        void SetSkybox(std::shared_ptr<SkyMaterial> sky);
        bool FogEnabled() const;
        void SetFogEnabled(bool enabled);

        /// The sun casts shadows. [Default: true]
        bool ShadowsEnabled() const;
        void SetShadowsEnabled(bool enabled);
        /// Samples per pixel of the pictures drawn, for smooth edges; the device may offer fewer
        /// (then it reports what it uses). [Range: 1 to 16] [Default: 4]
        int Samples() const;
        void SetSamples(int samples);

        /// What the last drawing of the scene handled.
        const RenderStats& LastStats() const;

    private:
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };
}

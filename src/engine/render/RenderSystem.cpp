#include "engine/render/RenderSystem.h"

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OverlaySystem.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSurface.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/detail/EglContext.h"
#include "engine/render/detail/FontLocator.h"
#include "engine/render/detail/FrameBuilder.h"
#include "engine/render/detail/GlDevice.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UISystem.h"
#include "engine/scene/StableSort.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    struct RenderSystem::Impl
    {
        RenderBackend Backend = RenderBackend::Null;
        detail::EglContext Egl;
        RenderSurface* Surface = nullptr;
        std::unique_ptr<detail::GlDevice> Device;
        std::string FontPath;

        std::vector<Ref<Camera>> Cameras;
        std::vector<Ref<Light>> Lights;
        std::vector<Ref<MeshRenderer>> Renderers;
        std::vector<Ref<SkinnedMeshRenderer>> SkinnedRenderers;
        std::vector<std::pair<int, std::function<void(std::vector<ParticleQuad>&)>>> ParticleSources;
        std::vector<std::pair<int, std::function<void(std::vector<WorldText>&)>>> TextSources;
        int NextSourceId = 1;

        std::shared_ptr<SkyMaterial> Sky;
        bool Fog = true;
        bool Shadows = true;
        int Samples = 4;
        std::shared_ptr<RenderTexture> Active;

        detail::CameraFrame Frame;
        std::vector<Camera*> ScreenCameras;
        std::vector<Camera*> CameraScratch;
        std::vector<ParticleQuad> CanvasParticles;
        RenderStats Stats;
        int64_t Frames = 0;
        int CallbackId = 0;
        bool RemovedSinceCompact = false;

        bool HasGpu() const { return Device != nullptr; }

        bool MakeCurrent()
        {
            if (Backend == RenderBackend::Offscreen)
                return Egl.MakeCurrent();
            if (Backend == RenderBackend::Window && Surface)
                return Surface->MakeCurrent();
            return false;
        }

        detail::FrameSources Sources(const Camera& camera) const
        {
            (void)camera;
            detail::FrameSources s;
            s.Renderers = &Renderers;
            s.SkinnedRenderers = &SkinnedRenderers;
            s.Sky = Sky.get();
            s.Fog = Fog;
            s.Shadows = Shadows;
            s.Time = static_cast<float>(std::fmod(Time::RealTime(), 3600.0));
            s.ParticleSources = &ParticleSources;
            s.TextSources = &TextSources;
            s.EffectsScene = &Engine::Get().GetScene();
            for (const Ref<Light>& light : Lights)
            {
                if (light && light->IsActiveAndEnabled())
                {
                    s.MainLight = light.Get();
                    break;
                }
            }
            return s;
        }

        /// Gathers (and, with a GPU, draws) one camera into the bound target.
        void DrawCamera(const Camera& camera, int width, int height)
        {
            detail::BuildCameraFrame(camera, width, height, Sources(camera), Frame);
            if (auto* overlay = Engine::Get().FindSystem<OverlaySystem>(); overlay && overlay->GizmosEnabled())
                AddGizmos(overlay->RunGizmoPass());
            ++Stats.Cameras;
            if (Device)
            {
                Device->DrawCamera(Frame, width, height, Stats);
                Device->DrawWorldText(Frame.Texts, Frame, width, height, Stats);
            }
            else
            {
                Stats.MeshInstances += Frame.OpaqueCount() + static_cast<int>(Frame.Transparent.size() + Frame.Skinned.size());
                Stats.TransparentInstances += static_cast<int>(Frame.Transparent.size());
                for (const detail::SkinnedDraw& draw : Frame.Skinned)
                    Stats.TransparentInstances += draw.Transparent ? 1 : 0;
                Stats.Particles += static_cast<int>(Frame.Particles.size());
                Stats.WorldTexts += static_cast<int>(Frame.Texts.size());
            }
        }

        /// Marker spheres go in unlit, so their colour reads the same from every side.
        void AddGizmos(const std::vector<OverlaySystem::PlacedSphere>& spheres)
        {
            for (const OverlaySystem::PlacedSphere& sphere : spheres)
            {
                detail::MeshInstance instance;
                const float diameter = sphere.Radius * 2.0f;
                instance.Model[0] = {diameter, 0.0f, 0.0f, 0.0f};
                instance.Model[1] = {0.0f, diameter, 0.0f, 0.0f};
                instance.Model[2] = {0.0f, 0.0f, diameter, 0.0f};
                instance.Model[3] = Vector4(sphere.Center, 1.0f);
                instance.Tint = {sphere.Tint.r, sphere.Tint.g, sphere.Tint.b, 1.0f};
                instance.Emission = {0.0f, 0.0f, 0.0f, 0.0f};
                instance.Surface = {0.0f, 1.0f, 0.0f, 0.0f};
                Frame.Opaque[static_cast<size_t>(PrimitiveType::Sphere)].push_back(instance);
            }
        }

        /// Screen cameras by ascending depth, then enable order.
        void CollectScreenCameras()
        {
            ScreenCameras.clear();
            for (const Ref<Camera>& ref : Cameras)
            {
                Camera* camera = ref.Get();
                if (camera && camera->IsActiveAndEnabled() && !camera->GetTargetTexture())
                    ScreenCameras.push_back(camera);
            }
            StableSort(ScreenCameras, CameraScratch,
                       [](const Camera* a, const Camera* b) { return a->GetDepth() < b->GetDepth(); });
        }

        /// The whole scene into the bound target of `width` x `height`.
        void DrawScene(int width, int height)
        {
            Stats = RenderStats{};
            CollectScreenCameras();
            if (ScreenCameras.empty() && Device)
            {
                // Nothing looks at the scene: show black rather than last frame's leftovers.
                detail::CameraFrame& f = Frame;
                f.Reset();
                f.Clear = CameraClearFlags::SolidColor;
                f.Background = Color::Black();
                Device->DrawCamera(f, width, height, Stats);
            }
            for (Camera* camera : ScreenCameras)
                DrawCamera(*camera, width, height);
            if (Device)
                Device->ResolveBound();
            if (auto* ui = Engine::Get().FindSystem<UISystem>())
            {
                const auto& list = ui->DrawList();
                // Canvas particles go over the canvas they sit in.
                detail::CollectCanvasParticles(Engine::Get().GetScene(), CanvasParticles);
                if (Device)
                {
                    Device->DrawOverlay(list, Screen::Width(), Screen::Height(), width, height, Stats);
                    Device->DrawCanvasParticles(CanvasParticles, Screen::Width(), Screen::Height(), width, height, Stats);
                }
                else
                {
                    Stats.UIElements += static_cast<int>(list.size());
                    Stats.Particles += static_cast<int>(CanvasParticles.size());
                }
            }
            if (auto* overlay = Engine::Get().FindSystem<OverlaySystem>())
            {
                const auto& labels = overlay->RunGuiPass(Screen::Width(), Screen::Height());
                if (Device)
                    Device->DrawOverlay(labels, Screen::Width(), Screen::Height(), width, height, Stats);
                else
                    Stats.UIElements += static_cast<int>(labels.size());
            }
            Stats.Frames = ++Frames;
        }

        void StopGpu()
        {
            if (Device)
            {
                if (MakeCurrent())
                    Device->Shutdown();
                Device.reset();
            }
            Egl.Destroy();
            Surface = nullptr;
            Backend = RenderBackend::Null;
        }

        bool StartDevice(std::string& error)
        {
            auto device = std::make_unique<detail::GlDevice>();
            const std::string font = FontPath.empty() ? detail::LocateDefaultFont() : FontPath;
            std::string fontError;
            if (!device->Initialize(font, fontError))
            {
                error = fontError;
                return false;
            }
            if (!fontError.empty())
                Log::Warning("[Render] text is not drawn: " + fontError);
            std::string displayError;
            if (!device->LoadDisplayFont(detail::LocateDisplayFont(), displayError))
                Log::Warning("[Render] titles use the body font: " + displayError);
            device->SetSamples(Samples);
            Device = std::move(device);
            return true;
        }

        template <class T>
        static void RemoveRef(std::vector<Ref<T>>& list, T& item)
        {
            list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<T>& r) { return !r || r.Get() == &item; }),
                       list.end());
        }
    };

    RenderSystem::RenderSystem() : m_impl(std::make_unique<Impl>())
    {
        m_impl->CallbackId = Engine::Get().AddStageCallback(FrameStage::Render, c_RenderOrder, [this] { RenderFrame(); });
    }

    RenderSystem::~RenderSystem()
    {
        m_impl->StopGpu();
        m_impl->Active.reset();
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_impl->CallbackId);
    }

    RenderBackend RenderSystem::Backend() const
    {
        return m_impl->Backend;
    }

    bool RenderSystem::StartOffscreen(std::string& error)
    {
        if (m_impl->Backend == RenderBackend::Offscreen)
            return true;
        detail::EglContext probe;
        if (!probe.Create(error))
        {
            error = "offscreen rendering is not available: " + error;
            return false;
        }
        m_impl->StopGpu();
        if (!m_impl->Egl.Create(error))
        {
            error = "offscreen rendering is not available: " + error;
            return false;
        }
        probe.Destroy();
        m_impl->Egl.MakeCurrent();
        m_impl->Backend = RenderBackend::Offscreen;
        if (!m_impl->StartDevice(error))
        {
            m_impl->StopGpu();
            return false;
        }
        return true;
    }

    bool RenderSystem::StartWindow(RenderSurface& surface, std::string& error)
    {
        m_impl->StopGpu();
        if (!surface.MakeCurrent())
        {
            error = "the window's GL context cannot be made current";
            return false;
        }
        m_impl->Surface = &surface;
        m_impl->Backend = RenderBackend::Window;
        if (!m_impl->StartDevice(error))
        {
            m_impl->StopGpu();
            return false;
        }
        return true;
    }

    void RenderSystem::StartNull()
    {
        m_impl->StopGpu();
    }

    void RenderSystem::SetFontPath(std::string path)
    {
        m_impl->FontPath = std::move(path);
    }

    // ---- Drawing --------------------------------------------------------------------------------

    void RenderSystem::RenderFrame()
    {
        Impl& s = *m_impl;
        switch (s.Backend)
        {
        case RenderBackend::Null:
            s.DrawScene(Screen::Width(), Screen::Height());
            break;
        case RenderBackend::Offscreen:
            // Offscreen pictures are drawn when asked; nobody would see a per-frame one.
            break;
        case RenderBackend::Window:
            if (s.Surface && s.MakeCurrent())
            {
                const int width = s.Surface->DrawableWidth();
                const int height = s.Surface->DrawableHeight();
                if (width > 0 && height > 0)
                {
                    s.Device->BindDefault(width, height);
                    s.DrawScene(width, height);
                    s.Device->ResolveDefault();
                    s.Surface->Present();
                }
            }
            break;
        }
    }

    bool RenderSystem::RenderScene(RenderTexture& target, std::string& error)
    {
        Impl& s = *m_impl;
        if (s.Device)
        {
            if (!s.MakeCurrent())
            {
                error = "the renderer's GL context cannot be made current";
                return false;
            }
            s.Device->BindTexture(target);
        }
        s.DrawScene(target.Width(), target.Height());
        return true;
    }

    bool RenderSystem::RenderToPng(const std::string& path, int width, int height, std::string& error)
    {
        if (!m_impl->Device)
        {
            error = path + ": the null renderer draws no pictures (start the offscreen backend first)";
            return false;
        }
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        {
            error = path + ": picture size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
            return false;
        }
        RenderTexture target(width, height);
        if (!RenderScene(target, error))
        {
            error = path + ": " + error;
            return false;
        }
        PixelBuffer pixels;
        ReadTexture(target, pixels);
        return Png::Write(path, pixels, error);
    }

    void RenderSystem::RenderCamera(Camera& camera)
    {
        Impl& s = *m_impl;
        std::shared_ptr<RenderTexture> target = camera.GetTargetTexture() ? camera.GetTargetTexture() : s.Active;
        s.Stats = RenderStats{};
        if (target)
        {
            if (s.Device)
            {
                if (!s.MakeCurrent())
                    return;
                s.Device->BindTexture(*target);
            }
            s.DrawCamera(camera, target->Width(), target->Height());
        }
        else if (s.Backend == RenderBackend::Window && s.Surface && s.MakeCurrent())
        {
            s.Device->BindDefault(s.Surface->DrawableWidth(), s.Surface->DrawableHeight());
            s.DrawCamera(camera, s.Surface->DrawableWidth(), s.Surface->DrawableHeight());
        }
        else
        {
            s.DrawCamera(camera, Screen::Width(), Screen::Height());
        }
        s.Stats.Frames = ++s.Frames;
    }

    void RenderSystem::ReadTexture(const RenderTexture& texture, PixelBuffer& out)
    {
        Impl& s = *m_impl;
        if (s.Device && s.MakeCurrent())
        {
            s.Device->ReadTexture(texture, out);
            return;
        }
        out.Resize(texture.Width(), texture.Height());
    }

    void RenderSystem::ReleaseTexture(uint64_t id)
    {
        Impl& s = *m_impl;
        if (s.Device && s.MakeCurrent())
            s.Device->ReleaseTexture(id);
    }

    std::shared_ptr<RenderTexture> RenderSystem::ActiveTexture() const
    {
        return m_impl->Active;
    }

    void RenderSystem::SetActiveTexture(std::shared_ptr<RenderTexture> target)
    {
        m_impl->Active = std::move(target);
    }

    // ---- Sources and registration ---------------------------------------------------------------

    int RenderSystem::AddParticleSource(std::function<void(std::vector<ParticleQuad>&)> source)
    {
        const int id = m_impl->NextSourceId++;
        m_impl->ParticleSources.emplace_back(id, std::move(source));
        return id;
    }

    int RenderSystem::AddTextSource(std::function<void(std::vector<WorldText>&)> source)
    {
        const int id = m_impl->NextSourceId++;
        m_impl->TextSources.emplace_back(id, std::move(source));
        return id;
    }

    void RenderSystem::RemoveSource(int id)
    {
        auto drop = [id](auto& list) {
            list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& p) { return p.first == id; }), list.end());
        };
        drop(m_impl->ParticleSources);
        drop(m_impl->TextSources);
    }

    void RenderSystem::AddCamera(Camera& camera)
    {
        Impl::RemoveRef(m_impl->Cameras, camera);
        m_impl->Cameras.emplace_back(&camera);
    }

    void RenderSystem::RemoveCamera(Camera& camera)
    {
        Impl::RemoveRef(m_impl->Cameras, camera);
    }

    void RenderSystem::AddLight(Light& light)
    {
        Impl::RemoveRef(m_impl->Lights, light);
        m_impl->Lights.emplace_back(&light);
    }

    void RenderSystem::RemoveLight(Light& light)
    {
        Impl::RemoveRef(m_impl->Lights, light);
    }

    void RenderSystem::AddRenderer(MeshRenderer& renderer)
    {
        m_impl->Renderers.emplace_back(&renderer);
    }

    void RenderSystem::RemoveRenderer(MeshRenderer& renderer)
    {
        Impl::RemoveRef(m_impl->Renderers, renderer);
    }

    void RenderSystem::AddRenderer(SkinnedMeshRenderer& renderer)
    {
        m_impl->SkinnedRenderers.emplace_back(&renderer);
    }

    void RenderSystem::RemoveRenderer(SkinnedMeshRenderer& renderer)
    {
        Impl::RemoveRef(m_impl->SkinnedRenderers, renderer);
    }

    Camera* RenderSystem::MainCamera() const
    {
        for (const Ref<Camera>& ref : m_impl->Cameras)
        {
            Camera* camera = ref.Get();
            if (camera && camera->IsMainCamera() && camera->IsActiveAndEnabled())
                return camera;
        }
        return nullptr;
    }

    Light* RenderSystem::MainLight() const
    {
        for (const Ref<Light>& ref : m_impl->Lights)
        {
            Light* light = ref.Get();
            if (light && light->IsActiveAndEnabled())
                return light;
        }
        return nullptr;
    }

    std::shared_ptr<SkyMaterial> RenderSystem::Skybox() const
    {
        return m_impl->Sky;
    }

    void RenderSystem::SetSkybox(std::shared_ptr<SkyMaterial> sky)
    {
        m_impl->Sky = std::move(sky);
    }

    bool RenderSystem::FogEnabled() const
    {
        return m_impl->Fog;
    }

    void RenderSystem::SetFogEnabled(bool enabled)
    {
        m_impl->Fog = enabled;
    }

    bool RenderSystem::ShadowsEnabled() const
    {
        return m_impl->Shadows;
    }

    void RenderSystem::SetShadowsEnabled(bool enabled)
    {
        m_impl->Shadows = enabled;
    }

    int RenderSystem::Samples() const
    {
        return m_impl->Device ? m_impl->Device->Samples() : m_impl->Samples;
    }

    void RenderSystem::SetSamples(int samples)
    {
        m_impl->Samples = std::clamp(samples, 1, 16);
        if (m_impl->Device && m_impl->MakeCurrent())
            m_impl->Device->SetSamples(m_impl->Samples);
    }

    const RenderStats& RenderSystem::LastStats() const
    {
        return m_impl->Stats;
    }
}

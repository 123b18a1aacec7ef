/*
 * Gathers cameras, lights, renderers and effect sources, and draws them per frame or on request
 * through a GL device, or only counts them when there is none. A scene drawing sorts the screen
 * cameras, fills one reused `CameraFrame` for each in turn, resolves the target and then lays UI
 * and overlay labels on top. An offscreen start may run on a worker thread; methods that depend on
 * the backend join it first, and the joining thread installs what it made. The device needs its
 * context current, so `MakeCurrent` comes before GL work and devices are shut down before their
 * contexts.
 */
#include "engine/render/RenderSystem.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TextLabel.h"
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
#include <optional>
#include <thread>

namespace engine
{
    // The state behind `RenderSystem`. A `Device` belongs to exactly one context: `Egl` under the
    // offscreen backend, `Surface` under the window one. Under the null backend there is no
    // device, and code tests `Device` to choose between drawing and counting.
    struct RenderSystem::Impl
    {
        RenderBackend Backend = RenderBackend::Null;
        detail::EglContext Egl;
        // Borrowed, not owned: it has to stay alive until `StopGpu` clears the pointer.
        RenderSurface* Surface = nullptr;
        std::unique_ptr<detail::GlDevice> Device;
        // Empty means the default font is looked up. Read only when a device is made, so a change
        // waits for the next start.
        std::string FontPath;

        // Order matters in this list: it breaks ties between screen cameras of equal depth and
        // decides which main camera is found first. Entries can turn empty, so they are tested
        // before use.
        std::vector<Ref<Camera>> Cameras;
        std::vector<Ref<Light>> Lights;
        std::vector<Ref<MeshRenderer>> Renderers;
        std::vector<Ref<SkinnedMeshRenderer>> SkinnedRenderers;
        std::vector<std::pair<int, std::function<void(std::vector<ParticleQuad>&)>>> ParticleSources;
        std::vector<std::pair<int, std::function<void(std::vector<WorldText>&)>>> TextSources;
        // Shared by both source lists, so an id names one source whatever its kind. It starts at
        // 1, so 0 is never handed out.
        int NextSourceId = 1;

        std::shared_ptr<SkyMaterial> Sky;
        bool Fog = true;
        bool Shadows = true;
        // The wanted sample count, kept for devices made later; `SetSamples` holds it within 1 to
        // 16.
        int Samples = 4;
        // The target `RenderCamera` uses for a camera that has none of its own.
        std::shared_ptr<RenderTexture> Active;

        // Refilled for each camera drawn. It is a member so that the room set aside by
        // `ReserveForPlay` is used again from frame to frame.
        detail::CameraFrame Frame;
        // Plain pointers, collected anew at the start of each scene drawing and not to be relied
        // on after it.
        std::vector<Camera*> ScreenCameras;
        std::vector<Camera*> CameraScratch;
        std::vector<ParticleQuad> CanvasParticles;
        RenderStats Stats;
        // Kept apart from `Stats`, which is reset for each drawing, so that the running total
        // survives.
        int64_t Frames = 0;
        int CallbackId = 0;
        bool RemovedSinceCompact = false;

        /// What an offscreen start makes: the context and the device that draws in it.
        struct OffscreenParts
        {
            detail::EglContext Egl;
            std::unique_ptr<detail::GlDevice> Device;
            std::string Error;
            std::vector<std::string> Warnings;
        };
        /// An offscreen start running on its own thread, and what it has made once joined.
        struct PendingStart
        {
            std::thread Worker;
            OffscreenParts Parts;
            /// A small picture the start draws into once (made and freed on the caller's thread).
            std::unique_ptr<RenderTexture> WarmUpTarget;
            /// The caller's first picture, made on the GPU by the start.
            std::shared_ptr<const RenderTexture> FirstTarget;
        };
        // Set from the start of the worker until `JoinPending`. The worker writes through a plain
        // pointer to this object, so it must not be freed or read before the join.
        std::unique_ptr<PendingStart> Pending;
        /// An offscreen context with its device being freed on a thread of its own.
        std::thread Retiring;
        /// Why the last start in the background failed, for the next `StartOffscreen` to report.
        std::string PendingError;

        bool HasGpu() const { return Device != nullptr; }

        // The null backend has no context and gives false; callers then leave out their GL work.
        bool MakeCurrent()
        {
            if (Backend == RenderBackend::Offscreen)
                return Egl.MakeCurrent();
            if (Backend == RenderBackend::Window && Surface)
                return Surface->MakeCurrent();
            return false;
        }

        // Bundles pointers to the lists rather than copies, so the result is good only while they
        // stay unchanged, here for the length of one frame build.
        detail::FrameSources Sources(const Camera& camera) const
        {
            (void)camera;
            detail::FrameSources s;
            s.Renderers = &Renderers;
            s.SkinnedRenderers = &SkinnedRenderers;
            s.Sky = Sky.get();
            s.Fog = Fog;
            s.Shadows = Shadows;
            // Wrapped every hour before narrowing to float: 3725 s becomes 125 s. Below 3600 a
            // float still resolves about 0.00024 s, while an ever-growing time would make
            // animation driven by it stutter.
            s.Time = static_cast<float>(std::fmod(Time::RealTime(), 3600.0));
            s.ParticleSources = &ParticleSources;
            s.TextSources = &TextSources;
            s.EffectsScene = &Engine::Get().GetScene();
            // The first active light in registration order is the main one, and the search stops
            // there. `MainLight` follows the same rule, so the two have to change together.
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
            // Built with or without a device, so the counts taken below come from the same lists a
            // GPU would draw.
            detail::BuildCameraFrame(camera, width, height, Sources(camera), Frame);
            // Markers go in after the build and before drawing, so that they end up among this
            // camera's opaque meshes.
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
                // Without a device the counts are taken by hand. With 10 opaque meshes, 2
                // transparent and 3 skinned ones of which 1 is transparent, this gives 10 + 2 + 3
                // = 15 instances, and the next lines give 2 + 1 = 3 transparent.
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
                // The sphere mesh has diameter 1, so the diameter is the scale: a radius of 0.25
                // scales by 0.5.
                const float diameter = sphere.Radius * 2.0f;
                instance.Model[0] = {diameter, 0.0f, 0.0f, 0.0f};
                instance.Model[1] = {0.0f, diameter, 0.0f, 0.0f};
                instance.Model[2] = {0.0f, 0.0f, diameter, 0.0f};
                // The matrix is stored by columns, so the fourth one is the position; its w of 1
                // makes it a point.
                instance.Model[3] = Vector4(sphere.Center, 1.0f);
                // The marker's own alpha is dropped, since it joins the opaque list.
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
                // Cameras with a target texture are left out: they are drawn through
                // `RenderCamera`, not onto the screen.
                if (camera && camera->IsActiveAndEnabled() && !camera->GetTargetTexture())
                    ScreenCameras.push_back(camera);
            }
            // Later cameras draw over earlier ones. The sort must be stable: A at depth 1, then B
            // and C at depth 0, come out as B, C, A.
            StableSort(ScreenCameras, CameraScratch,
                       [](const Camera* a, const Camera* b) { return a->GetDepth() < b->GetDepth(); });
        }

        /// The whole scene into the bound target of `width` x `height`.
        void DrawScene(int width, int height)
        {
            // Reset once per scene drawing, not per camera, so the counts add up over all screen
            // cameras.
            Stats = RenderStats{};
            CollectScreenCameras();
            if (ScreenCameras.empty() && Device)
            {
                // Nothing looks at the scene: show black rather than last frame's leftovers.
                detail::CameraFrame& f = Frame;
                // `Frame` still holds what the last camera put there; without the reset those
                // meshes would be drawn again over the black.
                f.Reset();
                f.Clear = CameraClearFlags::SolidColor;
                f.Background = Color::Black();
                Device->DrawCamera(f, width, height, Stats);
            }
            for (Camera* camera : ScreenCameras)
                DrawCamera(*camera, width, height);
            // Comes after the last camera and before the UI, which is drawn onto the resolved
            // picture with one sample per pixel.
            if (Device)
                Device->ResolveBound();
            // The draw list is in screen units while the target may have another size, as when
            // `RenderToPng` is asked for a larger picture. Both sizes are passed on so the device
            // can map one to the other.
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
                // Runs without a device too, so that the labels are gathered and counted under the
                // null backend as well.
                const auto& labels = overlay->RunGuiPass(Screen::Width(), Screen::Height());
                if (Device)
                    Device->DrawOverlay(labels, Screen::Width(), Screen::Height(), width, height, Stats);
                else
                    Stats.UIElements += static_cast<int>(labels.size());
            }
            Stats.Frames = ++Frames;
        }

        // Does nothing when no thread is retiring. It has to run before `Retiring` is assigned
        // again or destroyed, because either on a thread not yet joined ends the program.
        void JoinRetiring()
        {
            if (Retiring.joinable())
                Retiring.join();
        }

        // Takes any backend down to the null one on the calling thread, and may be called when
        // nothing is running. It also waits for an earlier context that is still being freed.
        void StopGpu()
        {
            JoinRetiring();
            if (Device)
            {
                // GL objects can only be freed with their context current. When that fails, the
                // device object is dropped without its shutdown.
                if (MakeCurrent())
                    Device->Shutdown();
                Device.reset();
            }
            // After the device, whose shutdown still needs the context.
            Egl.Destroy();
            Surface = nullptr;
            Backend = RenderBackend::Null;
        }

        /// Like `StopGpu`, but an offscreen context and its device are freed on a thread of their
        /// own (a large picture's memory takes a while to give back), joined by the next start or the
        /// renderer's end. A window's context stays on its thread.
        void RetireGpu()
        {
            // Without an offscreen device there is nothing to hand to a thread, so everything
            // stops right here.
            if (Backend != RenderBackend::Offscreen || !Device)
            {
                StopGpu();
                return;
            }
            JoinRetiring();
            // A context can be current on only one thread at a time; it has to be let go here
            // before the new thread can take it.
            Egl.Release();
            // Context and device are moved into the thread, which then owns them outright and
            // shares nothing with this object. `Egl` is left empty for a later start to fill.
            Retiring = std::thread([egl = std::move(Egl), device = std::move(Device)]() mutable {
                if (egl.MakeCurrent())
                    device->Shutdown();
                // The device goes before the context it was made in.
                device.reset();
                egl.Destroy();
            });
            // Set at once, without waiting for the thread: frames can already be gathered as null
            // ones while the memory is given back.
            Backend = RenderBackend::Null;
        }

        /// A device with its programs compiled and fonts baked, in the context current on this
        /// thread; nullptr with `error` set. What only weakens the text goes to `warnings`.
        static std::unique_ptr<detail::GlDevice> MakeDevice(const std::string& fontPath, int samples, std::string& error,
                                                            std::vector<std::string>& warnings)
        {
            auto device = std::make_unique<detail::GlDevice>();
            const std::string font = fontPath.empty() ? detail::LocateDefaultFont() : fontPath;
            std::string fontError;
            // There are two outcomes to tell apart. False means no usable device; true with
            // `fontError` filled means the device works but has no font for text, which is only a
            // warning.
            if (!device->Initialize(font, fontError))
            {
                error = fontError;
                return nullptr;
            }
            if (!fontError.empty())
                warnings.push_back("[Render] text is not drawn: " + fontError);
            std::string displayError;
            if (!device->LoadDisplayFont(detail::LocateDisplayFont(), displayError))
                warnings.push_back("[Render] titles use the body font: " + displayError);
            device->SetSamples(samples);
            return device;
        }

        // Warnings are collected as strings first, so that an offscreen start on a worker thread
        // has them logged by the thread that installs it.
        static void LogWarnings(const std::vector<std::string>& warnings)
        {
            for (const std::string& warning : warnings)
                Log::Warning(warning);
        }

        // Makes the window's device. The surface's context must already be current on this thread.
        bool StartDevice(std::string& error)
        {
            std::vector<std::string> warnings;
            Device = MakeDevice(FontPath, Samples, error, warnings);
            LogWarnings(warnings);
            return Device != nullptr;
        }

        /// A surfaceless context and its device, made on the calling thread (and left current there).
        /// With `warmUp`, the device draws into it once (see `WarmUp`); with `first`, that picture's
        /// target and the shadow map it needs are made and the target bound, their memory (which the
        /// driver clears byte by byte) made on a thread of its own in a context sharing the device's
        /// objects while the device starts.
        static void MakeOffscreen(const std::string& fontPath, int samples, OffscreenParts& parts,
                                  const RenderTexture* warmUp = nullptr, const RenderTexture* first = nullptr)
        {
            std::string error;
            // On failure `parts.Device` stays null, which is how callers recognise a failed start;
            // `parts.Error` says why.
            if (!parts.Egl.Create(error))
            {
                parts.Error = "offscreen rendering is not available: " + error;
                return;
            }
            // Stays empty when the second context cannot be made, and the adoption below is then
            // skipped.
            std::optional<detail::GlDevice::TargetStorage> storage;
            // The shadow map a picture of the first one's size gets, made beside it.
            const int shadowMapSize = first ? detail::ShadowMapSizeFor(first->Width(), first->Height()) : 0;
            // GL never gives the name 0 to a texture, so 0 stands for "not made".
            uint32_t shadowMap = 0;
            std::thread storageWorker;
            if (first)
            {
                // The thread writes to locals of this function by reference. They may be read only
                // after the join below, and the function must not return before it.
                storageWorker = std::thread([&storage, &shadowMap, &share = parts.Egl, first, samples, shadowMapSize] {
                    detail::EglContext context;
                    std::string ignored;
                    // Without a second context the device makes the storage itself, on first use.
                    if (!context.CreateShared(share, ignored))
                        return;
                    storage = detail::GlDevice::MakeTargetStorage(first->Width(), first->Height(), samples);
                    shadowMap = detail::GlDevice::MakeShadowMap(shadowMapSize);
                    // Letting go of the context (as it is destroyed) flushes it: the storage is
                    // complete for the device's context once this thread is joined.
                });
            }
            // Runs on this thread while the other one makes the storage, so the two costs overlap
            // instead of adding up.
            parts.Device = MakeDevice(fontPath, samples, error, parts.Warnings);
            if (parts.Device && warmUp)
                WarmUp(*parts.Device, *warmUp);
            // Joined before the failure branch as well: the worker shares objects with
            // `parts.Egl`, which that branch destroys.
            if (storageWorker.joinable())
                storageWorker.join();
            if (!parts.Device)
            {
                parts.Error = error;
                // Leaves neither device nor context behind, so a failed start has nothing to free.
                parts.Egl.Destroy();
                return;
            }
            if (first)
            {
                if (storage)
                    parts.Device->AdoptTarget(*first, *storage);
                if (shadowMap)
                    parts.Device->AdoptShadowMap(shadowMap, shadowMapSize);
                // Bound last, because the warm-up leaves its own small target bound.
                parts.Device->BindTexture(*first);
            }
        }

        /// Draws one of each kind of thing the renderer draws (sky, shadow, opaque and transparent
        /// meshes, particles, world text, UI images and text, canvas particles) into `target` and
        /// reads it back: the driver builds its code for these drawing states now, on the starting
        /// thread, instead of in the first real picture.
        static void WarmUp(detail::GlDevice& device, const RenderTexture& target)
        {
            const int w = target.Width(), h = target.Height();
            // Only there because the draw calls ask for it; the counts are thrown away.
            RenderStats stats;
            device.BindTexture(target);
            detail::CameraFrame frame;
            frame.Position = {0.0f, 2.0f, -6.0f};
            // Looks at the origin, where the meshes are placed.
            frame.View = glm::lookAt(frame.Position, Vector3(0.0f), Vector3(0.0f, 1.0f, 0.0f));
            frame.Projection = glm::perspective(glm::radians(60.0f), static_cast<float>(w) / static_cast<float>(h), 0.1f, 50.0f);
            frame.ViewProjection = frame.Projection * frame.View;
            frame.Clear = CameraClearFlags::Skybox;
            frame.DrawSky = true;
            frame.SkyTop = {0.2f, 0.4f, 0.8f};
            frame.SkyHorizon = {0.8f, 0.9f, 1.0f};
            frame.SkyBottom = {0.5f, 0.5f, 0.5f};
            frame.LightColor = {1.0f, 1.0f, 1.0f};
            frame.LightDirection = glm::normalize(Vector3(0.3f, -1.0f, 0.2f));
            frame.Shadows = true;
            // The light sees a box 10 units wide around the origin, from -5 to 5 on both axes.
            frame.LightViewProjection = glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, -10.0f, 10.0f) *
                                        glm::lookAt(-frame.LightDirection * 5.0f, Vector3(0.0f), Vector3(0.0f, 0.0f, 1.0f));
            frame.ShadowMapSize = detail::ShadowMapSizeFor(w, h);
            // The width of one shadow map pixel in world units: the 10 units of the light's box
            // over the map's size. A map of 2048 gives about 0.005, so this has to follow any
            // change to the box.
            frame.ShadowTexel = 10.0f / static_cast<float>(frame.ShadowMapSize);
            detail::MeshInstance instance;
            // Builds the identity matrix column by column: c = 0 gives (1, 0, 0, 0), c = 3 gives
            // (0, 0, 0, 1). The meshes keep unit size at the origin.
            for (int c = 0; c < 4; ++c)
                instance.Model[c] = {c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f, c == 3 ? 1.0f : 0.0f};
            instance.Tint = {0.8f, 0.5f, 0.3f, 1.0f};
            instance.Emission = {0.0f, 0.0f, 0.0f, 1.0f};
            instance.Surface = {0.0f, 1.0f, 0.0f, 1.0f};
            // Each surface pattern has a program of its own: one kind of mesh apiece.
            for (size_t kind = 0; kind < frame.Opaque.size(); ++kind)
            {
                // The remainder keeps the pattern index in range when there are more kinds of mesh
                // than patterns: with 4 patterns, kinds 0 to 5 would get 0, 1, 2, 3, 0, 1.
                instance.Surface.x = static_cast<float>(kind % detail::c_PatternCount);
                frame.Opaque[kind].push_back(instance);
            }
            detail::TransparentMesh glass;
            glass.Instance = instance;
            // Half see-through, so that the draw really blends.
            glass.Instance.Tint.w = 0.5f;
            frame.Transparent.push_back(glass);
            frame.Particles.push_back({{0.0f, 1.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 1.0f, 0.5f}});
            WorldText text;
            text.Text = "Aa";
            text.OutlineColor = Color::Black();
            text.OutlineWidth = 0.1f;
            frame.Texts.push_back(text);
            device.DrawCamera(frame, w, h, stats);
            device.DrawWorldText(frame.Texts, frame, w, h, stats);
            // The UI goes onto the resolved picture, as in `DrawScene`: the driver's code for it is
            // that of a picture of one sample per pixel.
            device.ResolveBound();

            // The text command keeps a pointer to this string, so it has to outlive the
            // `DrawOverlay` call.
            const std::string label = "Aa";
            // Three commands for three paths: the first keeps the default shape and fill, the
            // second is rounded and half filled, and the third is text with outline and shadow.
            std::vector<UIDrawCommand> overlay(3);
            for (UIDrawCommand& cmd : overlay)
            {
                cmd.Corners[0] = {2.0f, 2.0f};
                cmd.Corners[1] = {2.0f, 30.0f};
                cmd.Corners[2] = {30.0f, 30.0f};
                cmd.Corners[3] = {30.0f, 2.0f};
                // The same square as the corners, given as position and size: from 2 to 30 is 28
                // on each side.
                cmd.Bounds = Rect(2.0f, 2.0f, 28.0f, 28.0f);
                cmd.Tint = Color::White();
            }
            overlay[1].Shape = ImageShape::RoundedRectangle;
            overlay[1].CornerRadius = 6.0f;
            overlay[1].Fill = ImageType::Filled;
            overlay[1].FillAmount = 0.5f;
            overlay[2].Type = UIDrawCommand::Kind::Text;
            overlay[2].Text = &label;
            overlay[2].FontSize = 16.0f;
            overlay[2].OutlineColor = Color::Black();
            overlay[2].OutlineWidth = 1.0f;
            overlay[2].ShadowColor = Color::Black();
            overlay[2].ShadowOffset = {1.0f, -1.0f};
            device.DrawOverlay(overlay, w, h, w, h, stats);
            ParticleQuad dot;
            dot.Position = {10.0f, 10.0f, 0.0f};
            dot.Size = 8.0f;
            device.DrawCanvasParticles({dot}, w, h, w, h, stats);
            // The pixels themselves are not used; the read-back is another step the first real
            // picture would otherwise pay for.
            PixelBuffer pixels;
            device.ReadTexture(target, pixels);
        }

        /// Puts made offscreen parts in place of the running backend.
        void InstallOffscreen(OffscreenParts& parts)
        {
            // The old backend goes first. `StopGpu` also sets the backend to null, so the new one
            // is recorded only after it.
            StopGpu();
            Egl = std::move(parts.Egl);
            // Needed on this thread even when the parts were made elsewhere: a background start
            // lets go of its context before it ends.
            Egl.MakeCurrent();
            Device = std::move(parts.Device);
            Backend = RenderBackend::Offscreen;
            LogWarnings(parts.Warnings);
        }

        /// Waits for a start in the background and puts it in place; a failure is kept in
        /// `PendingError` and the previous backend stays.
        void JoinPending()
        {
            if (!Pending)
                return;
            // The worker fills `Parts` without a lock, so this join is what makes them readable
            // here.
            Pending->Worker.join();
            // Moved out first so that `Pending` is already null during the installation and a
            // nested `JoinPending` returns at once. The warm-up target is freed with this local,
            // after the new device is in place.
            std::unique_ptr<PendingStart> pending = std::move(Pending);
            if (pending->Parts.Device)
                InstallOffscreen(pending->Parts);
            else
                PendingError = pending->Parts.Error;
        }

        // Also drops entries that have turned empty, so the lists clean themselves on removal. The
        // others keep their order, which cameras and lights depend on.
        template <class T>
        static void RemoveRef(std::vector<Ref<T>>& list, T& item)
        {
            list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<T>& r) { return !r || r.Get() == &item; }),
                       list.end());
        }
    };

    RenderSystem::RenderSystem() : m_impl(std::make_unique<Impl>())
    {
        // The callback holds `this`, so it has to be removed before the object is gone; the
        // destructor does so by the id kept here.
        m_impl->CallbackId = Engine::Get().AddStageCallback(FrameStage::Render, c_RenderOrder, [this] { RenderFrame(); });
    }

    // A start still under way is joined and installed first, and then stopped like any other
    // backend. That way no thread is left running and no context is left over.
    RenderSystem::~RenderSystem()
    {
        m_impl->JoinPending();
        m_impl->StopGpu();
        m_impl->Active.reset();
        // The engine may already be gone when this system is destroyed, and its callbacks with it.
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_impl->CallbackId);
    }

    // May block: it waits for a start in the background, so the answer is the backend that start
    // led to.
    RenderBackend RenderSystem::Backend() const
    {
        m_impl->JoinPending();
        return m_impl->Backend;
    }

    // Waits for both background threads before deciding. If a background start has just succeeded,
    // it is installed by the first join and this returns true without making a second context.
    bool RenderSystem::StartOffscreen(std::string& error)
    {
        Impl& s = *m_impl;
        s.JoinPending();
        s.JoinRetiring();
        // An earlier background failure is reported once and then cleared. This call makes no new
        // attempt; the next one does.
        if (!s.PendingError.empty())
        {
            error = std::move(s.PendingError);
            s.PendingError.clear();
            return false;
        }
        if (s.Backend == RenderBackend::Offscreen)
            return true;
        // The new context is made before the running backend stops, so a failure leaves it as it was.
        Impl::OffscreenParts parts;
        Impl::MakeOffscreen(s.FontPath, s.Samples, parts);
        if (!parts.Device)
        {
            error = parts.Error;
            return false;
        }
        s.InstallOffscreen(parts);
        return true;
    }

    // Does nothing when a start is already under way or the offscreen backend runs. It may still
    // wait for an old context to be freed. A null `firstTarget` is allowed and only leaves out the
    // picture made ahead; a failure shows in the next `StartOffscreen`.
    void RenderSystem::StartOffscreenInBackground(std::shared_ptr<const RenderTexture> firstTarget)
    {
        Impl& s = *m_impl;
        if (s.Pending || s.Backend == RenderBackend::Offscreen)
            return;
        s.JoinRetiring();
        s.PendingError.clear();
        s.Pending = std::make_unique<Impl::PendingStart>();
        // Small, yet multisampled like every target, and with sides that are not powers of two like a
        // screen's: the driver's code depends on both, not on the size itself.
        s.Pending->WarmUpTarget = std::make_unique<RenderTexture>(54, 96);
        s.Pending->FirstTarget = std::move(firstTarget);
        // Font path and sample count are copied, so the worker never reads members this thread may
        // change. The plain pointer holds because `Pending` is freed only after its worker is
        // joined.
        s.Pending->Worker = std::thread([pending = s.Pending.get(), font = s.FontPath, samples = s.Samples] {
            Impl::MakeOffscreen(font, samples, pending->Parts, pending->WarmUpTarget.get(), pending->FirstTarget.get());
            // Handed over to the thread that joins.
            pending->Parts.Egl.Release();
        });
    }

    // Unlike `StartOffscreen`, this stops the running backend before trying the new one, so a
    // failure ends in the null backend rather than the previous one.
    bool RenderSystem::StartWindow(RenderSurface& surface, std::string& error)
    {
        m_impl->JoinPending();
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
            // Also clears the surface and backend set just above, so that no frame is tried
            // without a device.
            m_impl->StopGpu();
            return false;
        }
        return true;
    }

    // A start under way is not cancelled: it is waited for, installed and then retired.
    void RenderSystem::StartNull()
    {
        m_impl->JoinPending();
        m_impl->RetireGpu();
    }

    void RenderSystem::SetFontPath(std::string path)
    {
        m_impl->FontPath = std::move(path);
    }

    // ---- Drawing --------------------------------------------------------------------------------

    void RenderSystem::RenderFrame()
    {
        // The one drawing path that does not join a pending start: a frame is skipped rather than
        // made to wait.
        Impl& s = *m_impl;
        // An offscreen start under way: offscreen frames draw nothing anyway.
        if (s.Pending)
            return;
        switch (s.Backend)
        {
        case RenderBackend::Null:
            // There is no target to measure, so the screen's size stands in and the scene is only
            // gathered and counted.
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
                // A window without any area, such as a minimised one, is skipped, and the frame is
                // not counted.
                if (width > 0 && height > 0)
                {
                    // The order is fixed: bind the window's target, draw, resolve it into the
                    // default framebuffer, then show it.
                    s.Device->BindDefault(width, height);
                    s.DrawScene(width, height);
                    s.Device->ResolveDefault();
                    s.Surface->Present();
                }
            }
            break;
        }
    }

    // Without a device this still gathers the scene, updates the statistics and returns true, but
    // leaves the target untouched. Callers that need pixels check for a device first, as
    // `RenderToPng` does.
    bool RenderSystem::RenderScene(RenderTexture& target, std::string& error)
    {
        Impl& s = *m_impl;
        s.JoinPending();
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
        m_impl->JoinPending();
        if (!m_impl->Device)
        {
            error = path + ": the null renderer draws no pictures (start the offscreen backend first)";
            return false;
        }
        // Both limits are allowed values. At 16384 x 16384 the RGBA8 pixels take 1 GiB, which
        // still fits a signed 32-bit byte count.
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        {
            error = path + ": picture size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
            return false;
        }
        RenderTexture target(width, height);
        if (!RenderScene(target, error))
        {
            // The path is added here because `RenderScene` does not know it; `Png::Write` below
            // names it by itself.
            error = path + ": " + error;
            return false;
        }
        PixelBuffer pixels;
        ReadTexture(target, pixels);
        return Png::Write(path, pixels, error);
    }

    // Draws a single camera right away, without UI, overlay labels or showing the result. The
    // statistics then describe this camera alone and replace those of the last scene drawing.
    void RenderSystem::RenderCamera(Camera& camera)
    {
        Impl& s = *m_impl;
        s.JoinPending();
        // The camera's own target wins over the active one; with neither, the window is used if
        // there is one.
        std::shared_ptr<RenderTexture> target = camera.GetTargetTexture() ? camera.GetTargetTexture() : s.Active;
        s.Stats = RenderStats{};
        if (target)
        {
            if (s.Device)
            {
                // Nothing is drawn then: the statistics stay at zero and the drawing is not
                // counted.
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
        s.JoinPending();
        if (s.Device && s.MakeCurrent())
        {
            s.Device->ReadTexture(texture, out);
            return;
        }
        // Without a GPU there is nothing to read, but the caller still gets a buffer of the
        // texture's size.
        out.Resize(texture.Width(), texture.Height());
    }

    // Goes by id, so the texture object itself is not needed. Without a device there is no GPU
    // memory to free and the call does nothing.
    void RenderSystem::ReleaseTexture(uint64_t id)
    {
        Impl& s = *m_impl;
        s.JoinPending();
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
        // The id is the only handle to the source; the caller keeps it for `RemoveSource`.
        // Whatever the function captures has to live until then.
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

    // Searches both lists, since the id does not tell the kind. An unknown id changes nothing.
    void RenderSystem::RemoveSource(int id)
    {
        auto drop = [id](auto& list) {
            list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& p) { return p.first == id; }), list.end());
        };
        drop(m_impl->ParticleSources);
        drop(m_impl->TextSources);
    }

    // Removed before being added, so a camera is listed once and moves to the end: with A, B
    // listed, adding A again gives B, A.
    void RenderSystem::AddCamera(Camera& camera)
    {
        Impl::RemoveRef(m_impl->Cameras, camera);
        m_impl->Cameras.emplace_back(&camera);
    }

    void RenderSystem::RemoveCamera(Camera& camera)
    {
        Impl::RemoveRef(m_impl->Cameras, camera);
    }

    // Makes room for a whole scene up front, so that lists need not grow, and so allocate, in the
    // middle of play. It only adds capacity: contents stay, and a later call for a smaller scene
    // takes nothing back.
    void RenderSystem::ReserveForPlay()
    {
        const Scene& scene = Engine::Get().GetScene();
        const size_t renderers = scene.FindObjectsOfType<MeshRenderer>(true).size();
        size_t skinned = 0;
        size_t parts = 0;
        for (const SkinnedMeshRenderer* r : scene.FindObjectsOfType<SkinnedMeshRenderer>(true))
        {
            ++skinned;
            // A renderer that reports no parts still counts as one.
            parts += static_cast<size_t>(std::max(r->PartCount(), 1));
        }
        size_t particles = 0;
        for (const ParticleSystem* system : scene.FindObjectsOfType<ParticleSystem>(true))
            particles += static_cast<size_t>(std::max(system->Main().MaxParticles, 0));
        const size_t labels = scene.FindObjectsOfType<TextLabel>(true).size();

        Impl& impl = *m_impl;
        impl.Renderers.reserve(renderers);
        impl.SkinnedRenderers.reserve(skinned);
        detail::CameraFrame& frame = impl.Frame;
        // Every kind gets room for all meshes, because they could all be of one kind: 100
        // renderers and 20 skinned parts reserve 120 in each list.
        for (auto& list : frame.Opaque)
            list.reserve(renderers + parts);
        frame.OpaqueScratch.reserve(renderers + parts);
        frame.Rigid.reserve(parts);
        frame.RigidScratch.reserve(parts);
        frame.Transparent.reserve(renderers + parts);
        frame.TransparentScratch.reserve(renderers + parts);
        frame.Skinned.reserve(skinned);
        // Sized for the largest skeleton allowed on every skinned renderer, so the real joint
        // counts do not matter here.
        frame.SkinJoints.reserve(skinned * static_cast<size_t>(detail::c_MaxJoints));
        frame.Particles.reserve(particles);
        frame.ParticleScratch.reserve(particles);
        frame.Texts.reserve(labels);
    }

    // Listed once and at the end, as with cameras. A main light that is added again therefore
    // gives way to the next active light in the list.
    void RenderSystem::AddLight(Light& light)
    {
        Impl::RemoveRef(m_impl->Lights, light);
        m_impl->Lights.emplace_back(&light);
    }

    void RenderSystem::RemoveLight(Light& light)
    {
        Impl::RemoveRef(m_impl->Lights, light);
    }

    // Appends without searching for an earlier entry, which keeps adding cheap in large scenes.
    // Callers must pair it with `RemoveRenderer`, or the mesh is listed twice.
    void RenderSystem::AddRenderer(MeshRenderer& renderer)
    {
        m_impl->Renderers.emplace_back(&renderer);
    }

    // Searches the whole list and closes the gap, so its cost grows with the number of renderers.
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

    // The first match in registration order, or nullptr when no active camera is marked as main.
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

    // Has to pick the same light as `Impl::Sources`, so that callers see the one the scene is lit
    // by.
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

    // Null is allowed and means no sky. The next camera drawn picks up the change.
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

    // With a device, the count it reports; otherwise the one wanted for the next device.
    int RenderSystem::Samples() const
    {
        m_impl->JoinPending();
        return m_impl->Device ? m_impl->Device->Samples() : m_impl->Samples;
    }

    // Out of range values are pulled in: 0 becomes 1 and 32 becomes 16. The value is kept even
    // without a device, for the next start to use.
    void RenderSystem::SetSamples(int samples)
    {
        m_impl->JoinPending();
        m_impl->Samples = std::clamp(samples, 1, 16);
        if (m_impl->Device && m_impl->MakeCurrent())
            m_impl->Device->SetSamples(m_impl->Samples);
    }

    // Refers to the live counts, which the next drawing resets; copy them to compare two frames.
    const RenderStats& RenderSystem::LastStats() const
    {
        return m_impl->Stats;
    }
}

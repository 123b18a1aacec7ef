#include "engine/render/detail/FrameBuilder.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TextLabel.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIParticleRenderer.h"
#include "engine/scene/StableSort.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine::detail
{
    namespace
    {
        Vector3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

        // A neutral grey ambient when no sky is set, so lit meshes do not go black.
        constexpr Vector3 c_DefaultAmbient{0.35f, 0.35f, 0.38f};

        // Bounding-sphere test against the view frustum in clip space; the radius covers the unit
        // mesh's corners scaled by the largest axis.
        bool Visible(const Matrix4& viewProjection, const Matrix4& model)
        {
            const Vector3 centre(model[3]);
            const float scale = std::max({glm::length(Vector3(model[0])), glm::length(Vector3(model[1])),
                                          glm::length(Vector3(model[2]))});
            const float radius = scale * 1.0f; // capsules reach 1 from their centre; boxes 0.87
            const Matrix4 m = glm::transpose(viewProjection);
            const Vector4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
            for (const Vector4& p : planes)
            {
                const float len = glm::length(Vector3(p));
                if (len <= 0.0f)
                    continue;
                if ((glm::dot(Vector3(p), centre) + p.w) / len < -radius)
                    return false;
            }
            return true;
        }
    }

    namespace
    {
        /// Live particles of a system, placed in the world (or on the canvas, through `placement`
        /// and `unit`, for systems under a UI particle renderer).
        void AppendParticles(const ParticleSystem& system, const Matrix4* placement, float unit,
                             std::vector<ParticleQuad>& out)
        {
            const ParticleBuffer& b = system.Buffer();
            const bool local = system.Main().SimulationSpace == ParticleSimulationSpace::Local;
            const Matrix4& toWorld = system.GetTransform().LocalToWorld();
            const float worldScale = local ? glm::length(Vector3(toWorld[0])) : 1.0f;
            for (int i = 0; i < b.Count; ++i)
            {
                Vector3 p(b.PositionX[static_cast<size_t>(i)], b.PositionY[static_cast<size_t>(i)],
                          b.PositionZ[static_cast<size_t>(i)]);
                float size = system.CurrentSize(i);
                if (placement)
                {
                    // Canvas particles: simulation units are `unit` canvas units below the renderer.
                    const Matrix4& m = local ? toWorld : *placement;
                    p = Vector3(m * Vector4(p * unit, 1.0f));
                    size *= unit * glm::length(Vector3(m[0]));
                }
                else if (local)
                {
                    p = Vector3(toWorld * Vector4(p, 1.0f));
                    size *= worldScale;
                }
                const float angle = system.CurrentAngle(i);
                out.push_back({p, size, system.CurrentColor(i), static_cast<int>(system.Look().Sprite), system.Look().Glow, angle});
            }
        }

        /// World particles and text labels of a subtree; subtrees under a UI particle renderer draw
        /// on the canvas instead.
        void CollectEffects(const GameObject& go, int mask, CameraFrame& out)
        {
            if (!go.ActiveInHierarchy())
                return;
            if (const auto* ui = go.GetComponent<UIParticleRenderer>(); ui && ui->IsEnabled())
                return;
            const bool visible = (mask & (1 << go.GetLayer())) != 0;
            for (const auto& component : go.Components())
            {
                if (!component->IsEnabled())
                    continue;
                if (const auto* system = dynamic_cast<const ParticleSystem*>(component.get()))
                {
                    if (visible)
                        AppendParticles(*system, nullptr, 1.0f, out.ParticleScratch);
                }
                else if (const auto* label = dynamic_cast<const TextLabel*>(component.get()))
                {
                    if (!visible || label->GetText().empty() || label->GetColor().a <= 0.0f)
                        continue;
                    const Transform& t = label->GetTransform();
                    WorldText text;
                    text.Position = t.GetPosition();
                    text.Text = label->GetText();
                    const Vector3 scale = t.GetLossyScale();
                    text.Height = label->GetFontSize() * scale.y;
                    text.Tint = label->GetColor();
                    text.FaceCamera = false;
                    text.Right = math::Normalized(t.Right()) * (scale.y != 0.0f ? scale.x / scale.y : 1.0f);
                    text.Up = math::Normalized(t.Up());
                    text.Display = label->GetDisplayFace();
                    text.OutlineColor = label->GetOutlineColor();
                    text.OutlineColor.a *= label->GetColor().a;
                    text.OutlineWidth = label->GetOutlineWidth();
                    out.Texts.push_back(std::move(text));
                }
            }
            for (const Transform* child : go.GetTransform().Children())
                CollectEffects(child->GetGameObject(), mask, out);
        }

        void CollectCanvas(const GameObject& go, const UIParticleRenderer* owner, std::vector<ParticleQuad>& out)
        {
            if (!go.ActiveInHierarchy())
                return;
            if (const auto* ui = go.GetComponent<UIParticleRenderer>(); ui && ui->IsEnabled())
                owner = ui;
            if (owner)
            {
                for (const auto& component : go.Components())
                {
                    const auto* system = dynamic_cast<const ParticleSystem*>(component.get());
                    if (system && system->IsEnabled())
                        AppendParticles(*system, &owner->GetTransform().LocalToWorld(), owner->GetScale(), out);
                }
            }
            for (const Transform* child : go.GetTransform().Children())
                CollectCanvas(child->GetGameObject(), owner, out);
        }
    }

    void CollectCanvasParticles(const Scene& scene, std::vector<ParticleQuad>& out)
    {
        out.clear();
        for (const GameObject* root : scene.Roots())
            CollectCanvas(*root, nullptr, out);
    }

    Matrix4 FitShadow(const Camera& camera, float aspect, const Vector3& lightDirection, int mapSize, float& texel)
    {
        const Transform& ct = camera.GetTransform();
        const Vector3 eye = ct.GetPosition();
        const Vector3 forward = math::Normalized(ct.Forward());
        const float depth = std::min(camera.GetFarClipPlane(), c_ShadowDistance);
        const float near = std::min(camera.GetNearClipPlane(), depth);
        const float tanY = std::tan(glm::radians(camera.GetFieldOfView()) * 0.5f);
        const float tanX = tanY * aspect;
        // A sphere around the slice of the view: its size does not change as the camera turns,
        // so neither does the texel size.
        const float mid = (near + depth) * 0.5f;
        const float farX = depth * tanX;
        const float farY = depth * tanY;
        const float radius = std::sqrt((depth - mid) * (depth - mid) + farX * farX + farY * farY);
        const Vector3 centre = eye + forward * mid;

        const Vector3 dir = math::Normalized(lightDirection);
        const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        const Matrix4 view = glm::lookAtLH(Vector3(0.0f), dir, up);
        texel = 2.0f * radius / static_cast<float>(mapSize);
        Vector3 c = Vector3(view * Vector4(centre, 1.0f));
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        // Casters up to 60 m towards the sun still throw their shadow into the view.
        const Matrix4 projection = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                                   c.z - radius - 60.0f, c.z + radius);
        return projection * view;
    }

    void BuildCameraFrame(const Camera& camera, int width, int height, const FrameSources& sources, CameraFrame& out)
    {
        out.Reset();
        const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
        const Transform& ct = camera.GetTransform();
        out.View = camera.ViewMatrix();
        out.Projection = camera.ProjectionMatrix(aspect);
        out.ViewProjection = out.Projection * out.View;
        out.Position = ct.GetPosition();
        out.Right = math::Normalized(ct.Right());
        out.Up = math::Normalized(ct.Up());
        out.Clear = camera.GetClearFlags();
        out.Background = camera.GetBackgroundColor();

        const SkyMaterial* sky = sources.Sky;
        out.DrawSky = sky && out.Clear == CameraClearFlags::Skybox;
        if (sky)
        {
            out.SkyTop = Rgb(sky->GetTopColor());
            out.SkyHorizon = Rgb(sky->GetHorizonColor());
            out.SkyBottom = Rgb(sky->GetBottomColor());
            out.SkyExponent = sky->GetExponent();
            // The sky lights what faces up, the ground (the gradient below the horizon) what faces down.
            const float k = sky->GetAmbientIntensity();
            out.Ambient = (Rgb(sky->GetTopColor()) * 0.6f + Rgb(sky->GetHorizonColor()) * 0.4f) * k;
            out.AmbientGround = (Rgb(sky->GetBottomColor()) * 0.7f + Rgb(sky->GetHorizonColor()) * 0.3f) * k;
            out.RimColor = Rgb(sky->GetHorizonColor());
            out.FogColor = Rgb(sky->FogColor());
            out.FogDensity = sources.Fog ? sky->GetFogDensity() : 0.0f;
        }
        else
        {
            out.Ambient = c_DefaultAmbient;
            out.AmbientGround = c_DefaultAmbient * 0.7f;
            out.RimColor = c_DefaultAmbient;
            out.FogDensity = 0.0f;
        }
        if (const Light* light = sources.MainLight)
        {
            out.LightDirection = light->Direction();
            out.LightColor = Rgb(light->GetColor()) * light->GetIntensity();
            out.Shadows = sources.Shadows;
            out.ShadowMapSize = ShadowMapSizeFor(width, height);
            if (out.Shadows)
                out.LightViewProjection =
                    FitShadow(camera, aspect, out.LightDirection, out.ShadowMapSize, out.ShadowTexel);
        }
        else
        {
            out.LightColor = Vector3(0.0f);
            out.Shadows = false;
        }
        out.Time = sources.Time;

        const int mask = camera.GetCullingMask();
        const Vector3 forward = math::Normalized(ct.Forward());
        // One mesh of a renderer: culled, tinted by the renderer's material, sorted by opacity.
        // The look of a renderer's mesh: its material's colour times the renderer's, and so on.
        auto look = [&](const Renderer& r, const Matrix4& model, MeshInstance& instance) {
            const Material& material = r.EffectiveMaterial();
            const Color& base = material.GetColor();
            const Color& tint = r.GetColor();
            for (int i = 0; i < 4; ++i)
                instance.Model[i] = model[i];
            instance.Tint = {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a};
            const Color& e = material.GetEmission();
            // The shading travels in the emission's w: 0 unlit, 1 lit, 2 glow.
            const MaterialShading shading = material.GetShading();
            instance.Emission = {e.r, e.g, e.b,
                                 shading == MaterialShading::Lit ? 1.0f : shading == MaterialShading::Glow ? 2.0f : 0.0f};
            instance.Surface = {static_cast<float>(material.GetPattern()), material.GetPatternScale(), material.GetRim(),
                                r.GetCastShadows() ? 1.0f : 0.0f};
            return material.IsTransparent() || instance.Tint.w < 0.999f;
        };
        auto append = [&](const Renderer& r, PrimitiveType mesh, const Matrix4& placed) {
            if (!Visible(out.ViewProjection, placed))
                return;
            // A mirrored placement (a flipped zone) would turn the mesh inside out: its faces would
            // wind the other way and the culling would keep the far side. Every built-in mesh is
            // the same shape mirrored in its own x, so mirroring it back there draws it the right
            // way out.
            Matrix4 model = placed;
            if (glm::determinant(glm::mat3(placed)) < 0.0f)
                model[0] = -model[0];
            MeshInstance instance;
            if (look(r, model, instance))
            {
                if (instance.Tint.w <= 0.0f)
                    return;
                const float distance = glm::dot(Vector3(model[3]) - out.Position, forward);
                out.Transparent.push_back({distance, mesh, instance});
            }
            else
            {
                instance.Tint.w = 1.0f;
                out.Opaque[static_cast<size_t>(mesh)].push_back(instance);
            }
        };
        auto seen = [mask](const Renderer& r) {
            return r.IsActiveAndEnabled() && (mask & (1 << r.GetGameObject().GetLayer())) != 0;
        };
        if (sources.Renderers)
        {
            for (const Ref<MeshRenderer>& ref : *sources.Renderers)
            {
                const MeshRenderer* r = ref.Get();
                if (r && seen(*r))
                    append(*r, r->GetMesh(), r->LocalToWorld());
            }
        }
        if (sources.SkinnedRenderers)
        {
            for (const Ref<SkinnedMeshRenderer>& ref : *sources.SkinnedRenderers)
            {
                SkinnedMeshRenderer* r = ref.Get();
                if (!r || !seen(*r))
                    continue;
                if (r->DrawsModel())
                {
                    // One smooth body, moved by its joints on the GPU; culled around its first bone
                    // (a rigid model around its object, as far as the object's scale stretches it).
                    const Transform* anchor = r->JointBone(0);
                    const Matrix4 placed = r->GetTransform().LocalToWorld();
                    const float stretch = anchor ? 1.0f
                                                 : std::max({glm::length(Vector3(placed[0])), glm::length(Vector3(placed[1])),
                                                             glm::length(Vector3(placed[2]))});
                    const float reach = r->GetModel()->Radius() * stretch * 2.0f + 1.0f;
                    const Vector3 at = anchor ? anchor->GetPosition() : Vector3(placed[3]);
                    Matrix4 bounds(reach);
                    bounds[3] = Vector4(at, 1.0f);
                    if (!Visible(out.ViewProjection, bounds))
                        continue;
                    SkinnedDraw draw;
                    draw.FirstJoint = static_cast<int>(out.SkinJoints.size());
                    if (!r->JointMatrices(out.SkinJoints))
                        continue;
                    draw.JointCount = static_cast<int>(out.SkinJoints.size()) - draw.FirstJoint;
                    if (draw.JointCount > c_MaxJoints)
                    {
                        out.SkinJoints.resize(static_cast<size_t>(draw.FirstJoint));
                        continue;
                    }
                    draw.Mesh = r->GetModel();
                    draw.Mirrored = glm::determinant(glm::mat3(out.SkinJoints[static_cast<size_t>(draw.FirstJoint)])) < 0.0f;
                    if (draw.JointCount == 1)
                    {
                        // Moved by one bone: its joint's move is the placement of an instance, drawn
                        // with the other copies of its model (a see-through one keeps its own draw,
                        // among the transparent bodies).
                        RigidDraw rigid;
                        rigid.Mesh = r->GetModel();
                        rigid.Mirrored = draw.Mirrored;
                        if (!look(*r, out.SkinJoints.back(), rigid.Instance))
                        {
                            out.SkinJoints.pop_back();
                            rigid.Instance.Tint.w = 1.0f;
                            out.Rigid.push_back(std::move(rigid));
                            continue;
                        }
                    }
                    // The joints place the body; the object's own matrix gives the floor pattern
                    // the size of a model made in a unit box and scaled by its object.
                    draw.Transparent = look(*r, placed, draw.Instance);
                    if (draw.Instance.Tint.w <= 0.0f)
                        continue;
                    out.Skinned.push_back(draw);
                    continue;
                }
                Matrix4 model;
                for (int i = 0; i < r->PartCount(); ++i)
                {
                    if (r->PartToWorld(i, model))
                        append(*r, r->GetParts()[static_cast<size_t>(i)].Mesh, model);
                }
            }
        }
        // Opaque ones: by pattern, each drawn by its own program; then the shadow's casters first,
        // so the sun's pass draws a leading run of each; then near to far, so the depth test spares
        // what is hidden behind. Copies of one model lie next to each other, to be drawn in one call.
        const Vector3 eye = out.Position;
        auto nearer = [&](const MeshInstance& a, const MeshInstance& b) {
            if (PatternOf(a) != PatternOf(b))
                return PatternOf(a) < PatternOf(b);
            const bool castsA = a.Surface.w >= 0.5f;
            const bool castsB = b.Surface.w >= 0.5f;
            if (castsA != castsB)
                return castsA;
            return glm::dot(Vector3(a.Model[3]) - eye, forward) < glm::dot(Vector3(b.Model[3]) - eye, forward);
        };
        for (auto& list : out.Opaque)
            StableSort(list, out.OpaqueScratch, nearer);
        StableSort(out.Rigid, out.RigidScratch, [&](const RigidDraw& a, const RigidDraw& b) {
            if (a.Mesh != b.Mesh)
                return a.Mesh.get() < b.Mesh.get();
            if (a.Mirrored != b.Mirrored)
                return b.Mirrored;
            return nearer(a.Instance, b.Instance);
        });

        // Far ones first, so nearer glass blends over them; ties keep registration order.
        StableSort(out.Transparent, out.TransparentScratch,
                   [](const TransparentMesh& a, const TransparentMesh& b) { return a.Distance > b.Distance; });

        if (sources.EffectsScene)
        {
            for (const GameObject* root : sources.EffectsScene->Roots())
                CollectEffects(*root, mask, out);
        }
        if (sources.ParticleSources)
        {
            for (const auto& [id, source] : *sources.ParticleSources)
                source(out.ParticleScratch);
            for (const ParticleQuad& p : out.ParticleScratch)
            {
                if (p.Tint.a <= 0.0f || p.Size <= 0.0f)
                    continue;
                out.Particles.push_back({Vector4(p.Position, p.Size), Vector4(p.Tint.r, p.Tint.g, p.Tint.b, p.Tint.a),
                                         Vector4(static_cast<float>(p.Sprite), p.Glow, std::cos(p.Angle), std::sin(p.Angle))});
            }
        }
        if (sources.TextSources)
        {
            for (const auto& [id, source] : *sources.TextSources)
                source(out.Texts);
        }
    }
}

#pragma once

#include "engine/math/Math.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/ParticleQuad.h"
#include "engine/render/PrimitiveType.h"
#include "engine/render/WorldText.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace engine
{
    class Model;
}

namespace engine::detail
{
    /// Largest and smallest side of the square shadow map; a picture gets the power of two that
    /// matches its longer side, so a shadow texel covers about a pixel of the ground nearby and a
    /// small picture does not pay for a large map. [Units: texels]
    inline constexpr int c_MaxShadowMapSize = 2048;
    inline constexpr int c_MinShadowMapSize = 512;

    /// Side of the shadow map for a picture of `width` x `height` pixels. [Units: texels]
    inline int ShadowMapSizeFor(int width, int height)
    {
        int size = c_MinShadowMapSize;
        while (size < c_MaxShadowMapSize && size < std::max(width, height))
            size *= 2;
        return size;
    }

    /// Per-instance data of a mesh draw, laid out as the vertex shader reads it.
    struct MeshInstance
    {
        Vector4 Model[4];
        Vector4 Tint;
        /// rgb: emission; w: 1 for lit, 0 for unlit.
        Vector4 Emission;
        /// x: surface pattern (`MaterialPattern`), y: its tile size in metres, z: rim light share,
        /// w: 1 when the mesh casts a shadow.
        Vector4 Surface;
    };
    static_assert(sizeof(MeshInstance) == 112);

    /// Surface patterns with a program of their own (`MaterialPattern`: none, tiles, water), so
    /// that a plain surface pays for no pattern's work.
    inline constexpr int c_PatternCount = 3;
    inline int PatternOf(const MeshInstance& instance)
    {
        return std::clamp(static_cast<int>(instance.Surface.x + 0.5f), 0, c_PatternCount - 1);
    }

    struct TransparentMesh
    {
        float Distance = 0.0f;
        PrimitiveType Mesh = PrimitiveType::Box;
        MeshInstance Instance;
    };

    /// One skinned body: its model, its joints' matrices in `CameraFrame::SkinJoints` and its look.
    struct SkinnedDraw
    {
        std::shared_ptr<Model> Mesh;
        int FirstJoint = 0;
        int JointCount = 0;
        bool Transparent = false;
        /// Placed mirrored (a flipped zone's ground): its faces wind the other way round.
        bool Mirrored = false;
        MeshInstance Instance;
    };

    /// One model moved as a whole by a single bone (an obstacle, a prop): drawn with every other
    /// copy of the same model in one instanced call, `Instance.Model` its placement.
    struct RigidDraw
    {
        std::shared_ptr<Model> Mesh;
        /// Placed mirrored: its faces wind the other way round.
        bool Mirrored = false;
        MeshInstance Instance;
    };

    /// Most joints one skinned body may have (the skinned shaders' joint array). [Default: 32]
    inline constexpr int c_MaxJoints = 32;

    /// Per-instance data of a particle quad.
    struct ParticleInstance
    {
        Vector4 PositionSize;
        Vector4 Tint;
        /// Picture, glow, and the cosine and sine of the turn.
        Vector4 Look;
    };
    static_assert(sizeof(ParticleInstance) == 48);

    /// Everything one camera draws, gathered on the CPU so that every backend sees the same frame.
    struct CameraFrame
    {
        Matrix4 View{1.0f};
        Matrix4 Projection{1.0f};
        Matrix4 ViewProjection{1.0f};
        Vector3 Position{0.0f};
        Vector3 Right{1, 0, 0};
        Vector3 Up{0, 1, 0};
        CameraClearFlags Clear = CameraClearFlags::Skybox;
        Color Background;

        bool DrawSky = false;
        Vector3 SkyTop{0.0f};
        Vector3 SkyHorizon{0.0f};
        Vector3 SkyBottom{0.0f};
        float SkyExponent = 1.0f;

        Vector3 LightDirection{0, -1, 0};
        Vector3 LightColor{0.0f};
        /// Ambient light on a surface facing straight up (the sky) and straight down (the ground).
        Vector3 Ambient{0.0f};
        Vector3 AmbientGround{0.0f};
        Vector3 RimColor{0.0f};
        /// Seconds of real time, for surfaces that move (water).
        float Time = 0.0f;

        /// The sun's shadow: world to the shadow map's clip space, fitted around what the camera
        /// sees of the play; off without a light or when switched off.
        bool Shadows = false;
        Matrix4 LightViewProjection{1.0f};
        /// Size of one shadow-map texel in the world. [Units: m]
        float ShadowTexel = 0.0f;
        /// Side of the shadow map. [Units: texels]
        int ShadowMapSize = c_MaxShadowMapSize;
        Vector3 FogColor{0.0f};
        float FogDensity = 0.0f;

        /// Opaque primitives by kind; in each, by pattern, then the shadow casters first, then near
        /// to far.
        std::array<std::vector<MeshInstance>, c_PrimitiveTypeCount> Opaque;
        /// Opaque rigid models, copies of one model next to each other, ordered like `Opaque`.
        std::vector<RigidDraw> Rigid;
        std::vector<MeshInstance> OpaqueScratch;
        std::vector<RigidDraw> RigidScratch;
        std::vector<TransparentMesh> Transparent;
        std::vector<SkinnedDraw> Skinned;
        std::vector<Matrix4> SkinJoints;
        /// The far-to-near sort's buffer, kept so that the sort allocates nothing.
        std::vector<TransparentMesh> TransparentScratch;
        std::vector<ParticleInstance> Particles;
        std::vector<ParticleQuad> ParticleScratch;
        std::vector<WorldText> Texts;

        /// Empties the lists, keeping their storage for the next frame.
        void Reset()
        {
            for (auto& list : Opaque)
                list.clear();
            Transparent.clear();
            Rigid.clear();
            Skinned.clear();
            SkinJoints.clear();
            Particles.clear();
            ParticleScratch.clear();
            Texts.clear();
        }
        int OpaqueCount() const
        {
            size_t n = 0;
            for (const auto& list : Opaque)
                n += list.size();
            return static_cast<int>(n + Rigid.size());
        }
    };
}

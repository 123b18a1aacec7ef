#pragma once

#include "engine/render/RenderStats.h"
#include "engine/render/detail/FontAtlas.h"
#include "engine/render/detail/FrameData.h"
#include "engine/ui/UIDrawCommand.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
    class Model;
    class RenderTexture;
    struct PixelBuffer;
}

namespace engine::detail
{
    /// The OpenGL 3.3 side of the renderer: programs, the cached primitive meshes (one vertex buffer
    /// per kind), streaming instance buffers, the font atlas and the framebuffers of render
    /// textures. Every call expects the device's context to be current.
    class GlDevice
    {
    public:
        GlDevice() = default;
        ~GlDevice();
        GlDevice(const GlDevice&) = delete;
        GlDevice& operator=(const GlDevice&) = delete;

        /// Compiles the programs, uploads the meshes and bakes the font. False with `error` set.
        [[nodiscard]] bool Initialize(const std::string& fontPath, std::string& error);
        /// Bakes the display font (titles, buttons). False with `error`; display text then falls back
        /// to the body font.
        [[nodiscard]] bool LoadDisplayFont(const std::string& fontPath, std::string& error);
        /// Frees every GPU object (the context must still be current).
        void Shutdown();

        /// The memory of a render texture's target: its picture and depth and, with several samples
        /// per pixel, their multisampled twins. Making it is most of a large target's cost (the
        /// driver clears every byte), so a context sharing objects with the device's may make it on
        /// another thread, for `AdoptTarget`.
        struct TargetStorage
        {
            uint32_t Color = 0;
            uint32_t Depth = 0;
            uint32_t MsColor = 0;
            uint32_t MsDepth = 0;
            int Samples = 1;
            int Width = 0;
            int Height = 0;
        };
        /// Makes the storage of a `width` x `height` target with `samples` per pixel (clamped to what
        /// the context offers), in the context current on the calling thread.
        static TargetStorage MakeTargetStorage(int width, int height, int samples);
        /// Makes `storage` the target of `texture`, replacing any it had. Storage of another sample
        /// count than the device's, or of another size than the texture's, is freed instead and the
        /// target made anew on first use.
        void AdoptTarget(const RenderTexture& texture, const TargetStorage& storage);

        /// A shadow map of `size` texels a side, set up for the filtered depth comparison, in the
        /// context current on the calling thread (like `MakeTargetStorage`, on any thread).
        static uint32_t MakeShadowMap(int size);
        /// Makes `texture` (a `MakeShadowMap` of `size`) the sun's shadow map, in place of the
        /// device's own.
        void AdoptShadowMap(uint32_t texture, int size);

        /// Makes a render texture's framebuffer the target (created on first use). With several
        /// samples per pixel the drawing goes to a multisampled twin, resolved when read.
        void BindTexture(const RenderTexture& texture);
        /// Makes the window the target: a multisampled picture of its size, copied onto the window
        /// by `ResolveDefault` (or the window itself with one sample).
        void BindDefault(int width, int height);
        /// Copies the window's multisampled picture onto the window; call before presenting.
        void ResolveDefault();
        /// Resolves the bound target's multisampled picture and draws on the resolved one from now
        /// on (until the next bind): what comes after (the UI, smoothed by its own shapes) costs one
        /// sample per pixel. Nothing happens with one sample.
        void ResolveBound();
        /// Samples per pixel of every target from now on, clamped to what the device offers.
        void SetSamples(int samples);
        int Samples() const { return m_samples; }
        void ReadTexture(const RenderTexture& texture, PixelBuffer& out);
        void ReleaseTexture(uint64_t id);

        /// Clears (or paints the sky) and draws one camera's frame into the bound target.
        void DrawCamera(const CameraFrame& frame, int width, int height, RenderStats& stats);
        /// Draws world text over the scene (projected on the CPU, not hidden by meshes).
        void DrawWorldText(const std::vector<WorldText>& texts, const CameraFrame& frame, int width, int height,
                           RenderStats& stats);
        /// Draws canvas particles (screen pixels of the canvas layout) as soft dots.
        void DrawCanvasParticles(const std::vector<ParticleQuad>& particles, int screenWidth, int screenHeight, int width,
                                 int height, RenderStats& stats);
        /// Draws UI draw commands laid out for a screen of `screenWidth` x `screenHeight`, scaled to
        /// the bound target of `width` x `height`.
        void DrawOverlay(const std::vector<UIDrawCommand>& commands, int screenWidth, int screenHeight, int width,
                         int height, RenderStats& stats);

        const FontAtlas& Font() const { return m_font; }
        const FontAtlas& DisplayFont() const { return m_displayFont.IsLoaded() ? m_displayFont : m_font; }

    private:
        struct OverlayVertex
        {
            Vector2 Position;
            Vector2 Local;
            Vector2 Size;
            Vector4 Tint;
            Vector4 Params;
        };
        /// Consecutive overlay quads drawn by one program: shapes (0), or glyphs of the body (3) or
        /// the display (4) atlas.
        struct OverlayRun
        {
            int First = 0;
            int Count = 0;
            int Kind = 0;
        };
        struct Target : TargetStorage
        {
            uint32_t Framebuffer = 0;
            // The multisampled twin that is drawn into, and whether it holds a newer picture.
            uint32_t MsFramebuffer = 0;
            bool Dirty = false;
        };
        /// A model's corners on the GPU, made on its first drawing.
        struct ModelBuffers
        {
            uint32_t Vao = 0;
            uint32_t Vbo = 0;
            uint32_t Ebo = 0;
            /// Corners drawn (indices) and the indices' type.
            int Count = 0;
            uint32_t IndexType = 0;
            std::weak_ptr<Model> Owner;
        };
        /// One instanced draw of the opaque pass: a run of one primitive kind's instances of one
        /// pattern, of one model's copies, or one skinned body; `Distance` from the eye to its
        /// nearest instance.
        struct OpaqueRun
        {
            enum class Source
            {
                Primitive,
                Rigid,
                Skinned
            };
            float Distance = 0.0f;
            Source From = Source::Primitive;
            /// The primitive kind (`PrimitiveType`).
            int Kind = 0;
            int Pattern = 0;
            /// The first instance: in the instance buffer for a primitive, in `CameraFrame::Rigid`
            /// for a model, in `CameraFrame::Skinned` for a body.
            size_t First = 0;
            size_t Count = 0;
        };
        struct MeshBuffers
        {
            uint32_t Vao = 0;
            uint32_t Vbo = 0;
            int VertexCount = 0;
        };

        /// Depth test and back-face culling as every mesh pass uses them.
        void BeginMeshes();
        void DrawOpaqueMeshes(const CameraFrame& frame, RenderStats& stats);
        void DrawTransparentMeshes(const CameraFrame& frame, RenderStats& stats);
        void DrawSky(const CameraFrame& frame, RenderStats& stats);
        void DrawShadowMap(const CameraFrame& frame, RenderStats& stats);
        /// Fills `m_opaqueRuns` with the opaque draws of `frame` (`shadowCasters`: only the casters).
        void CollectOpaqueRuns(const CameraFrame& frame, bool shadowCasters);
        /// Draws one run; `joints` is the current skinned program's joint array (-1: not looked up).
        void DrawOpaqueRun(const CameraFrame& frame, const OpaqueRun& run, bool shadowCasters, int& joints,
                           RenderStats& stats);
        /// Draws skinned body `index` of `frame.Skinned` from the skinned buffers.
        void DrawSkinnedBody(const CameraFrame& frame, size_t index, bool shadowCasters, int& joints, RenderStats& stats);
        void UploadSkinned(const CameraFrame& frame);
        ModelBuffers& BuffersFor(const std::shared_ptr<Model>& model);
        /// Makes the program of `pattern` current (with the frame's state) unless it already is;
        /// true when it changed.
        bool UsePattern(const uint32_t (&programs)[c_PatternCount], int pattern, const CameraFrame& frame);
        /// Makes a mesh program current with the frame's camera, light, shadow and fog.
        void UseMeshProgram(uint32_t program, const CameraFrame& frame);
        void MakeMultisampled(Target& target);
        /// The framebuffers over a target's storage, cleared to transparent black.
        static void MakeFramebuffers(Target& target);
        void FreeTarget(Target& target);
        void Resolve(Target& target);
        /// Binds again whatever target was bound last (after the shadow pass).
        void Rebind();
        void DrawParticles(const CameraFrame& frame, RenderStats& stats);
        void UploadInstances(const void* data, size_t bytes);
        void BindInstanceAttributes(size_t byteOffset);
        void AddQuad(const Vector2 corners[4], const Vector2 local[4], const Vector2& size, const Color& tint,
                     const Vector4& params);
        /// Glyph quads from `atlasShape`'s atlas (3 body, 4 display), moved by `offset` pixels.
        void AddGlyphs(const std::vector<GlyphQuad>& glyphs, const Color& tint, float atlasShape = 3.0f,
                       const Vector2& offset = Vector2(0.0f));
        /// A text command's shadow and outline, from the glyphs in the scratch list.
        void AddTextEffects(const UIDrawCommand& cmd, float atlasShape, float scale);
        void FlushOverlay(int width, int height, RenderStats& stats);
        Target& TargetFor(const RenderTexture& texture);

        // One program of each stage per surface pattern (`c_PatternCount`), without and with the
        // sun's shadow.
        uint32_t m_meshPrograms[2][c_PatternCount] = {};
        uint32_t m_skinnedPrograms[2][c_PatternCount] = {};
        // The mesh program in use in the current pass (0: none yet).
        uint32_t m_currentProgram = 0;
        uint32_t m_shadowProgram = 0;
        uint32_t m_skinnedShadowProgram = 0;
        uint32_t m_skinInstances = 0;
        size_t m_skinInstanceCapacity = 0;
        std::vector<MeshInstance> m_skinScratch;
        uint32_t m_shadowFramebuffer = 0;
        uint32_t m_shadowTexture = 0;
        int m_shadowMapSize = 0;
        int m_samples = 1;
        int m_maxSamples = 1;
        Target m_window;
        // The target bound last: a render texture's (by id), or the window's (id 0 and m_windowBound).
        uint64_t m_boundId = 0;
        bool m_windowBound = false;
        // The bound target's resolved picture is drawn on instead of its multisampled twin.
        bool m_boundResolved = false;
        int m_boundWidth = 0;
        int m_boundHeight = 0;
        uint32_t m_skyProgram = 0;
        uint32_t m_particleProgram = 0;
        uint32_t m_overlayShapeProgram = 0;
        uint32_t m_overlayGlyphProgram = 0;
        MeshBuffers m_meshes[c_PrimitiveTypeCount];
        uint32_t m_instanceBuffer = 0;
        size_t m_instanceCapacity = 0;
        uint32_t m_emptyVao = 0;
        uint32_t m_particleVao = 0;
        uint32_t m_particleQuad = 0;
        uint32_t m_particleBuffer = 0;
        size_t m_particleCapacity = 0;
        uint32_t m_overlayVao = 0;
        uint32_t m_overlayBuffer = 0;
        size_t m_overlayCapacity = 0;
        uint32_t m_atlasTexture = 0;
        FontAtlas m_font;
        uint32_t m_displayAtlasTexture = 0;
        FontAtlas m_displayFont;
        std::vector<OverlayVertex> m_overlayVertices;
        std::vector<OverlayRun> m_overlayRuns;
        std::vector<GlyphQuad> m_glyphScratch;
        std::vector<MeshInstance> m_transparentScratch;
        std::vector<OpaqueRun> m_opaqueRuns;
        std::vector<OpaqueRun> m_opaqueRunScratch;
        std::map<uint64_t, Target> m_targets;
        std::map<const Model*, ModelBuffers> m_models;
        bool m_initialized = false;
    };
}

/*
 * Draws gathered camera frames, UI and text through OpenGL 3.3 and owns the GL objects this takes.
 * Initialize has to succeed first; BindTexture or BindDefault then picks the picture, and
 * DrawCamera paints it in a fixed order: sun shadow map, opaque runs, sky, transparent meshes,
 * particles. World text, canvas particles and UI build one shared quad list that FlushOverlay
 * draws and empties. Multisampled pictures are resolved into single-sample ones on demand, tracked
 * by a dirty flag. Opaque runs hold positions in the uploaded instance buffer, so upload order and
 * run collection must agree.
 */
#include "engine/render/detail/GlDevice.h"

#include "engine/render/Model.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/PrimitiveMeshBuilder.h"
#include "engine/render/detail/Shaders.h"
#include "engine/scene/StableSort.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine::detail
{
    namespace
    {
        // ---- Programs --------------------------------------------------------------------------

        bool CompileShader(GLenum kind, const char* source, const char* name, GLuint& out, std::string& error)
        {
            // On failure the shader object is deleted, `out` keeps its old value and `error` gets
            // the driver's log, cut to the 1023 characters that fit before the terminator. On
            // success the caller owns the shader.
            GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint ok = GL_FALSE;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok)
            {
                char log[1024] = {};
                glGetShaderInfoLog(shader, sizeof log, nullptr, log);
                error = std::string("shader ") + name + " does not compile: " + log;
                glDeleteShader(shader);
                return false;
            }
            out = shader;
            return true;
        }

        // Compiles both stages and links them; `name` serves the error text alone. `out` is
        // written on success only, so a program member that was 0 stays 0 after a failure and
        // Shutdown can tell what there is to delete.
        bool LinkProgram(const char* vertex, const char* fragment, const char* name, GLuint& out, std::string& error)
        {
            GLuint vs = 0, fs = 0;
            if (!CompileShader(GL_VERTEX_SHADER, vertex, name, vs, error))
                return false;
            if (!CompileShader(GL_FRAGMENT_SHADER, fragment, name, fs, error))
            {
                // The vertex shader has compiled by now and belongs to no program yet, so this
                // early exit has to delete it or it would leak.
                glDeleteShader(vs);
                return false;
            }
            GLuint program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            // Deleting an attached shader only marks it: GL keeps it until the program that holds
            // it goes. The shaders can thus be dropped before the link status is read, and neither
            // outcome has to remember them.
            glDeleteShader(vs);
            glDeleteShader(fs);
            GLint ok = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok)
            {
                char log[1024] = {};
                glGetProgramInfoLog(program, sizeof log, nullptr, log);
                error = std::string("program ") + name + " does not link: " + log;
                glDeleteProgram(program);
                return false;
            }
            out = program;
            return true;
        }

        // Looks the location up by name at each call. A name the linker dropped because the shader
        // does not use it gives -1, which the glUniform calls ignore, so one routine can feed
        // program variants that read different uniforms. The setters below write to the program in
        // use, so `program` must be current.
        GLint Uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }
        void SetVec3(GLuint program, const char* name, const Vector3& v) { glUniform3f(Uniform(program, name), v.x, v.y, v.z); }
        void SetMat4(GLuint program, const char* name, const Matrix4& m)
        {
            // glm stores matrices column by column as GL expects, hence no transpose.
            glUniformMatrix4fv(Uniform(program, name), 1, GL_FALSE, glm::value_ptr(m));
        }

        /// Grows a streaming buffer to hold `bytes` (orphaning the old storage) and uploads.
        void Stream(GLuint buffer, size_t& capacity, const void* data, size_t bytes)
        {
            // The buffer stays bound to GL_ARRAY_BUFFER on return. Its name never changes, so
            // attribute pointers already recorded in a vertex array remain valid when the storage
            // behind them is replaced.
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            // Doubling keeps slowly growing uploads from raising the size every frame. With room
            // for 256 particles of 48 bytes (12288), an upload of 300 (14400) raises the capacity
            // to 24576; one of 1000 (48000) goes straight to 48000. The capacity does not shrink
            // here.
            if (bytes > capacity)
                capacity = std::max(bytes, capacity * 2);
            // Fresh storage each time, so the driver need not wait for draws still reading the old.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
        }

        // GL takes a byte offset into the bound buffer through a pointer parameter; this makes the
        // conversion in one place.
        const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }
    }

    GlDevice::~GlDevice()
    {
        // The owner shuts the device down while its context is current; nothing GL happens here.
    }

    // Builds the programs, static meshes, streaming buffers, shadow map and glyph atlas; a GL
    // context must be current. A second call after success does nothing. A shader failure undoes
    // the work through Shutdown and returns false. A missing font still returns true but fills
    // `error`, so the caller has to look at `error` after success as well.
    bool GlDevice::Initialize(const std::string& fontPath, std::string& error)
    {
        if (m_initialized)
            return true;
        const std::string plain = "#version 330 core\n";
        const std::string skinned = "#version 330 core\n#define SKINNED 1\n";
        // Builds a mesh and a skinned program for each pair of shadow switch and pattern: 2 x 3 x
        // 2 = 12 programs. The `#version` line has to come first in the source, so the defines are
        // put between it and the shared body. Drawing picks from these tables with `frame.Shadows`
        // and PatternOf, so the index order here must match.
        for (int shadows = 0; shadows < 2; ++shadows)
        {
            for (int pattern = 0; pattern < c_PatternCount; ++pattern)
            {
                const std::string fragment = "#version 330 core\n#define PATTERN " + std::to_string(pattern) +
                                             "\n#define SHADOWS " + std::to_string(shadows) + "\n" +
                                             shaders::c_MeshFragmentBody;
                if (!LinkProgram((plain + shaders::c_MeshVertexBody).c_str(), fragment.c_str(), "mesh",
                                 m_meshPrograms[shadows][pattern], error) ||
                    !LinkProgram((skinned + shaders::c_MeshVertexBody).c_str(), fragment.c_str(), "skinned mesh",
                                 m_skinnedPrograms[shadows][pattern], error))
                {
                    Shutdown();
                    return false;
                }
            }
        }
        // The chain stops at the first program that fails, which leaves its message in `error` and
        // the later handles untouched.
        if (!LinkProgram((plain + shaders::c_ShadowVertexBody).c_str(), shaders::c_ShadowFragment, "shadow", m_shadowProgram,
                         error) ||
            !LinkProgram((skinned + shaders::c_ShadowVertexBody).c_str(), shaders::c_ShadowFragment, "skinned shadow",
                         m_skinnedShadowProgram, error) ||
            !LinkProgram(shaders::c_SkyVertex, shaders::c_SkyFragment, "sky", m_skyProgram, error) ||
            !LinkProgram(shaders::c_ParticleVertex, shaders::c_ParticleFragment, "particle", m_particleProgram, error) ||
            !LinkProgram(shaders::c_OverlayVertex, shaders::c_OverlayShapeFragment, "overlay", m_overlayShapeProgram,
                         error) ||
            !LinkProgram(shaders::c_OverlayVertex, shaders::c_OverlayGlyphFragment, "overlay glyph",
                         m_overlayGlyphProgram, error))
        {
            Shutdown();
            return false;
        }

        glGenBuffers(1, &m_instanceBuffer);
        // A primitive's vertex array is found by its PrimitiveType value, so the order of this
        // table is that of the enum.
        for (int i = 0; i < c_PrimitiveTypeCount; ++i)
        {
            const std::vector<MeshVertex> vertices = BuildPrimitiveMesh(static_cast<PrimitiveType>(i));
            MeshBuffers& mesh = m_meshes[i];
            mesh.VertexCount = static_cast<int>(vertices.size());
            glGenVertexArrays(1, &mesh.Vao);
            glGenBuffers(1, &mesh.Vbo);
            glBindVertexArray(mesh.Vao);
            glBindBuffer(GL_ARRAY_BUFFER, mesh.Vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                         GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, Position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, Normal)));
            // Attributes 2 to 8 carry one MeshInstance: four matrix columns, tint, emission and
            // surface. Divisor 1 moves them on once per instance instead of once per vertex. Their
            // pointers are left unset here because BindInstanceAttributes sets them before each
            // draw, to the place where that run begins.
            for (GLuint a = 2; a <= 8; ++a)
            {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        }

        // A core profile refuses to draw without a vertex array bound, even when no attribute is
        // read. The sky's triangle uses this one.
        glGenVertexArrays(1, &m_emptyVao);

        // Skinned bodies: the look of each, one instance apiece.
        glGenBuffers(1, &m_skinInstances);

        // Starts with the smallest map; DrawShadowMap swaps it when a frame asks for another size.
        m_shadowMapSize = c_MinShadowMapSize;
        m_shadowTexture = MakeShadowMap(m_shadowMapSize);
        glGenFramebuffers(1, &m_shadowFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
        // The framebuffer has depth and no colour. Without these two lines it would name a colour
        // attachment that does not exist and be incomplete in GL 3.3. The setting belongs to the
        // framebuffer object, so AdoptShadowMap can exchange the texture without repeating it.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        GLint maxSamples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        m_maxSamples = std::max(1, static_cast<int>(maxSamples));
        // SetSamples may have run before the driver's limit was known. If it left 8 and the driver
        // allows 4, the count drops to 4 here.
        m_samples = std::min(m_samples, m_maxSamples);

        // Two triangles of a unit square centred on the origin, shared by all particles as
        // attribute 0. What sets one particle apart comes from the streamed buffer with divisor 1.
        const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
        glGenVertexArrays(1, &m_particleVao);
        glGenBuffers(1, &m_particleQuad);
        glGenBuffers(1, &m_particleBuffer);
        glBindVertexArray(m_particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_particleQuad);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
        glBindBuffer(GL_ARRAY_BUFFER, m_particleBuffer);
        // The starting capacity must be recorded along with the allocation, since Stream compares
        // against it. The pointers below refer to this buffer's name and are set just once:
        // particles are drawn from offset 0, unlike mesh runs.
        m_particleCapacity = 256 * sizeof(ParticleInstance);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_particleCapacity), nullptr, GL_STREAM_DRAW);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), Offset(offsetof(ParticleInstance, PositionSize)));
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), Offset(offsetof(ParticleInstance, Tint)));
        glVertexAttribDivisor(2, 1);
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), Offset(offsetof(ParticleInstance, Look)));
        glVertexAttribDivisor(3, 1);

        // Overlay quads are plain vertices without instancing. Corners arrive in pixels, and the
        // shape data is repeated in every vertex so that quads of different looks can share a draw
        // call.
        glGenVertexArrays(1, &m_overlayVao);
        glGenBuffers(1, &m_overlayBuffer);
        glBindVertexArray(m_overlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_overlayBuffer);
        m_overlayCapacity = 1024 * sizeof(OverlayVertex);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_overlayCapacity), nullptr, GL_STREAM_DRAW);
        const GLsizei stride = sizeof(OverlayVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(OverlayVertex, Position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(OverlayVertex, Local)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(OverlayVertex, Size)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(OverlayVertex, Tint)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(OverlayVertex, Params)));
        glBindVertexArray(0);

        // Text is optional: without a font the rest still draws, and the error is worth a log line.
        glGenTextures(1, &m_atlasTexture);
        glBindTexture(GL_TEXTURE_2D, m_atlasTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        std::string fontError;
        if (!fontPath.empty() && m_font.Load(fontPath, fontError))
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::c_AtlasSize, FontAtlas::c_AtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                         m_font.Bitmap().data());
        else
        {
            // A single black texel keeps the texture complete, so binding it is valid even though
            // text drawing is skipped while the font is not loaded.
            const uint8_t empty = 0;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &empty);
            error = fontPath.empty() ? "no font found (DejaVu Sans)" : fontError;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

        m_initialized = true;
        return true;
    }

    // Loads the second, optional typeface into an atlas of its own; needs a current GL context. On
    // false, `error` says why, and text that asks for the display face is drawn with the main font
    // as long as no display font is loaded.
    bool GlDevice::LoadDisplayFont(const std::string& fontPath, std::string& error)
    {
        if (fontPath.empty())
        {
            error = "no display font found (Comfortaa Bold, fonts-comfortaa)";
            return false;
        }
        if (!m_displayFont.Load(fontPath, error))
            return false;
        // The texture is made on first use and reused by later calls, which then replace its
        // picture instead of leaking a texture.
        if (!m_displayAtlasTexture)
            glGenTextures(1, &m_displayAtlasTexture);
        glBindTexture(GL_TEXTURE_2D, m_displayAtlasTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::c_AtlasSize, FontAtlas::c_AtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     m_displayFont.Bitmap().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }

    // Needs the context to be current. It also runs from an Initialize that failed halfway:
    // handles not created yet are 0, and GL ignores 0 in its delete calls. Handles and capacities
    // are set back to 0 afterwards, so that a second call deletes nothing and a later Initialize
    // starts afresh.
    void GlDevice::Shutdown()
    {
        for (auto& [id, target] : m_targets)
            FreeTarget(target);
        m_targets.clear();
        FreeTarget(m_window);
        glDeleteFramebuffers(1, &m_shadowFramebuffer);
        glDeleteTextures(1, &m_shadowTexture);
        m_shadowFramebuffer = m_shadowTexture = 0;
        for (MeshBuffers& mesh : m_meshes)
        {
            glDeleteVertexArrays(1, &mesh.Vao);
            glDeleteBuffers(1, &mesh.Vbo);
            // Clears the names as well as the vertex count, so a second Shutdown does not delete
            // names GL may have handed out again.
            mesh = {};
        }
        const GLuint vaos[] = {m_emptyVao, m_particleVao, m_overlayVao};
        glDeleteVertexArrays(3, vaos);
        for (auto& [model, buffers] : m_models)
        {
            glDeleteVertexArrays(1, &buffers.Vao);
            glDeleteBuffers(1, &buffers.Vbo);
            glDeleteBuffers(1, &buffers.Ebo);
        }
        m_models.clear();
        glDeleteBuffers(1, &m_skinInstances);
        m_skinInstances = 0;
        m_skinInstanceCapacity = 0;
        const GLuint buffers[] = {m_instanceBuffer, m_particleQuad, m_particleBuffer, m_overlayBuffer};
        glDeleteBuffers(4, buffers);
        glDeleteTextures(1, &m_atlasTexture);
        if (m_displayAtlasTexture)
            glDeleteTextures(1, &m_displayAtlasTexture);
        m_displayAtlasTexture = 0;
        for (int shadows = 0; shadows < 2; ++shadows)
        {
            for (int pattern = 0; pattern < c_PatternCount; ++pattern)
            {
                for (uint32_t* program : {&m_meshPrograms[shadows][pattern], &m_skinnedPrograms[shadows][pattern]})
                {
                    if (*program)
                        glDeleteProgram(*program);
                    *program = 0;
                }
            }
        }
        for (GLuint program : {m_shadowProgram, m_skinnedShadowProgram, m_skyProgram,
                               m_particleProgram, m_overlayShapeProgram, m_overlayGlyphProgram})
        {
            if (program)
                glDeleteProgram(program);
        }
        m_shadowProgram = m_skinnedShadowProgram = 0;
        m_skyProgram = m_particleProgram = m_overlayShapeProgram = m_overlayGlyphProgram = 0;
        m_emptyVao = m_particleVao = m_overlayVao = 0;
        m_instanceBuffer = m_particleQuad = m_particleBuffer = m_overlayBuffer = m_atlasTexture = 0;
        // The buffers behind these capacities are gone. A stale capacity would make Stream believe
        // in a size that belonged to the old buffer.
        m_instanceCapacity = m_particleCapacity = m_overlayCapacity = 0;
        m_initialized = false;
    }

    // ---- Targets --------------------------------------------------------------------------------

    void GlDevice::FreeTarget(Target& target)
    {
        const GLuint framebuffers[] = {target.Framebuffer, target.MsFramebuffer};
        const GLuint renderbuffers[] = {target.Depth, target.MsColor, target.MsDepth};
        glDeleteFramebuffers(2, framebuffers);
        glDeleteRenderbuffers(3, renderbuffers);
        glDeleteTextures(1, &target.Color);
        target = Target{};
    }

    namespace
    {
        // Colour and depth must have the same sample count and size, or the framebuffer they are
        // attached to is incomplete; making both here from the same arguments guarantees that.
        void MakeMultisampledStorage(int width, int height, int samples, uint32_t& color, uint32_t& depth)
        {
            glGenRenderbuffers(1, &color);
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            // Depth alone: nothing draws with a stencil, and each sample's test then leaves no stencil
            // bits to keep.
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        }

        void MakeMultisampledFramebuffer(uint32_t color, uint32_t depth, uint32_t& framebuffer)
        {
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
    }

    // Gives the window its multisampled side. There is no single-sample texture to go with it, as
    // the resolve goes to framebuffer 0. With one sample nothing is made and MsFramebuffer stays
    // 0, which callers read as "draw straight to the window".
    void GlDevice::MakeMultisampled(Target& target)
    {
        target.Samples = m_samples;
        if (m_samples <= 1)
            return;
        MakeMultisampledStorage(target.Width, target.Height, m_samples, target.MsColor, target.MsDepth);
        MakeMultisampledFramebuffer(target.MsColor, target.MsDepth, target.MsFramebuffer);
        glViewport(0, 0, target.Width, target.Height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Makes a picture's textures and renderbuffers and uses no state of the device, not even its
    // stored sample limit, which is why it asks the driver again. Framebuffers are left to
    // MakeFramebuffers: GL contexts can share textures and renderbuffers but not framebuffer
    // objects. The caller owns the result until AdoptTarget or TargetFor places it in a target.
    GlDevice::TargetStorage GlDevice::MakeTargetStorage(int width, int height, int samples)
    {
        TargetStorage storage;
        storage.Width = width;
        storage.Height = height;
        GLint maxSamples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Samples records what was really allocated. TargetFor compares it with m_samples, so a
        // value above the driver's limit stored here would not match what the device asks for.
        storage.Samples = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples)));
        glGenTextures(1, &storage.Color);
        glBindTexture(GL_TEXTURE_2D, storage.Color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenRenderbuffers(1, &storage.Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, storage.Depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        // With one sample MsColor and MsDepth stay unset, and drawing goes to the texture itself.
        if (storage.Samples > 1)
            MakeMultisampledStorage(width, height, storage.Samples, storage.MsColor, storage.MsDepth);
        return storage;
    }

    uint32_t GlDevice::MakeShadowMap(int size)
    {
        // The sun's depth, compared in the lookup so that filtering softens the shadow's edge.
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // With depth comparison switched on, linear filtering blends the results of neighbouring
        // comparisons and not the depths themselves, which gives a share of light between 0 and 1.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // A lookup passes where the tested depth is less than or equal to the stored one, so a
        // surface at the recorded depth counts as lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        return texture;
    }

    // Takes ownership of `texture` and deletes the map in use. The framebuffer object is kept and
    // pointed at the new texture. Framebuffer 0 is bound on return, so a caller in the middle of a
    // picture has to bind its target again, as DrawShadowMap does through Rebind.
    void GlDevice::AdoptShadowMap(uint32_t texture, int size)
    {
        glDeleteTextures(1, &m_shadowTexture);
        m_shadowTexture = texture;
        m_shadowMapSize = size;
        glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Completes a target whose storage is already in place: one framebuffer around the texture,
    // and a second around the multisampled pair when there is one. It leaves the last one made
    // bound, so callers that draw afterwards bind what they need themselves.
    void GlDevice::MakeFramebuffers(Target& target)
    {
        glGenFramebuffers(1, &target.Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.Color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.Depth);
        // A fresh picture reads back as transparent black, like under the null backend.
        glViewport(0, 0, target.Width, target.Height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (target.MsColor)
        {
            MakeMultisampledFramebuffer(target.MsColor, target.MsDepth, target.MsFramebuffer);
            // The multisampled side needs its own clear, with the colour set above, because a
            // later resolve copies it over the texture.
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    }

    // Takes over storage made ahead of time and gives it framebuffers. Storage made for another
    // size or sample count is freed and the entry erased; TargetFor then builds a fitting one when
    // the picture is next used. Either way the device owns `storage` after the call, and the
    // caller must not delete it.
    void GlDevice::AdoptTarget(const RenderTexture& texture, const TargetStorage& storage)
    {
        Target& target = m_targets[texture.Id()];
        // An older target under the same id has to go first, or the assignment below would
        // overwrite its names and leak them.
        if (target.Framebuffer)
            FreeTarget(target);
        // Assigns only the storage part of the target; its framebuffers are still 0 and are filled
        // in by MakeFramebuffers.
        static_cast<TargetStorage&>(target) = storage;
        if (storage.Samples != m_samples || storage.Width != texture.Width() || storage.Height != texture.Height())
        {
            FreeTarget(target);
            m_targets.erase(texture.Id());
            return;
        }
        MakeFramebuffers(target);
    }

    // Brings the texture up to date with what was drawn multisampled. It does nothing when no
    // drawing is pending or the target has one sample. It leaves framebuffer 0 bound, so
    // ReadTexture binds again after it.
    void GlDevice::Resolve(Target& target)
    {
        if (!target.Dirty || !target.MsFramebuffer)
            return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.MsFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.Framebuffer);
        // A multisample resolve needs source and destination rectangles of the same size, and
        // nothing is scaled, so GL_NEAREST is enough. Depth is not copied.
        glBlitFramebuffer(0, 0, target.Width, target.Height, 0, 0, target.Width, target.Height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.Dirty = false;
    }

    // Finds the target of a picture, making it on first use. After SetSamples changes the count,
    // the old target is freed and built anew here, so its picture starts again as transparent
    // black. The size is read from the texture at creation only.
    GlDevice::Target& GlDevice::TargetFor(const RenderTexture& texture)
    {
        Target& target = m_targets[texture.Id()];
        if (target.Framebuffer && target.Samples != m_samples)
            FreeTarget(target);
        if (target.Framebuffer)
            return target;
        static_cast<TargetStorage&>(target) = MakeTargetStorage(texture.Width(), texture.Height(), m_samples);
        MakeFramebuffers(target);
        return target;
    }

    // Directs drawing to a picture and remembers the choice, so that Rebind can come back to it
    // after a shadow pass or a readback.
    void GlDevice::BindTexture(const RenderTexture& texture)
    {
        Target& target = TargetFor(texture);
        glBindFramebuffer(GL_FRAMEBUFFER, target.MsFramebuffer ? target.MsFramebuffer : target.Framebuffer);
        glViewport(0, 0, target.Width, target.Height);
        // Binding alone marks a multisampled target as changed; draw calls do not have to report
        // themselves. A single-sample target is never dirty, as its texture is drawn to directly.
        target.Dirty = target.MsFramebuffer != 0;
        m_boundId = texture.Id();
        m_windowBound = false;
        m_boundResolved = false;
        m_boundWidth = target.Width;
        m_boundHeight = target.Height;
    }

    // Directs drawing to the window. The multisampled side is rebuilt when size or sample count
    // differ. Going from 4 samples to 1 frees it in the first test and skips the second, so
    // MsFramebuffer is 0.
    void GlDevice::BindDefault(int width, int height)
    {
        if (m_window.MsFramebuffer && (m_window.Width != width || m_window.Height != height || m_window.Samples != m_samples))
            FreeTarget(m_window);
        if (!m_window.MsFramebuffer && m_samples > 1)
        {
            // The window's own framebuffer (0) receives the resolved picture.
            m_window.Width = width;
            m_window.Height = height;
            MakeMultisampled(m_window);
        }
        // With no multisampled side this binds 0, the window's own framebuffer, and the mark below
        // stays false.
        glBindFramebuffer(GL_FRAMEBUFFER, m_window.MsFramebuffer);
        glViewport(0, 0, width, height);
        m_window.Dirty = m_window.MsFramebuffer != 0;
        m_boundId = 0;
        m_windowBound = true;
        m_boundResolved = false;
        m_boundWidth = width;
        m_boundHeight = height;
    }

    // Copies the window's multisampled picture to framebuffer 0. It works on m_window whatever is
    // bound, and leaves framebuffer 0 bound with the viewport unchanged.
    void GlDevice::ResolveDefault()
    {
        if (!m_window.Dirty || !m_window.MsFramebuffer)
            return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_window.MsFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, m_window.Width, m_window.Height, 0, 0, m_window.Width, m_window.Height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_window.Dirty = false;
    }

    // Resolves the bound picture early and moves further drawing onto the single-sample side,
    // sparing later layers the cost of multisampling. Only colour is copied, so what is drawn next
    // cannot test against the scene's depth; the overlay does not need to.
    void GlDevice::ResolveBound()
    {
        Target* target = &m_window;
        // Framebuffer 0 is the resolve destination for the window; a texture puts its own
        // framebuffer here.
        GLuint single = 0;
        if (!m_windowBound)
        {
            auto it = m_targets.find(m_boundId);
            if (it == m_targets.end())
                return;
            target = &it->second;
            single = target->Framebuffer;
        }
        if (!target->MsFramebuffer)
            return;
        if (target->Dirty)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, target->MsFramebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, single);
            glBlitFramebuffer(0, 0, target->Width, target->Height, 0, 0, target->Width, target->Height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            // This also keeps a later Resolve or ResolveDefault from copying the old multisampled
            // picture over what has been drawn on the single-sample side since.
            target->Dirty = false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, single);
        glViewport(0, 0, m_boundWidth, m_boundHeight);
        // Makes Rebind return to the single-sample side until the next BindTexture or BindDefault.
        m_boundResolved = true;
    }

    // Takes effect lazily: existing targets are compared with the new count when they are next
    // used. Before Initialize the driver's limit is unknown, so 16 is the bound, and Initialize
    // lowers the value if need be. Zero or negative counts become 1.
    void GlDevice::SetSamples(int samples)
    {
        m_samples = std::clamp(samples, 1, m_initialized ? m_maxSamples : 16);
    }

    // Returns to the picture last chosen, after a pass that bound a framebuffer of its own. It has
    // to respect m_boundResolved: going back to the multisampled side after ResolveBound would
    // send drawing where no resolve is pending. If the picture has been released meanwhile, only
    // the viewport is set.
    void GlDevice::Rebind()
    {
        if (m_windowBound)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, m_boundResolved ? 0 : m_window.MsFramebuffer);
        }
        else
        {
            auto it = m_targets.find(m_boundId);
            if (it != m_targets.end())
                glBindFramebuffer(GL_FRAMEBUFFER, it->second.MsFramebuffer && !m_boundResolved ? it->second.MsFramebuffer
                                                                                              : it->second.Framebuffer);
        }
        glViewport(0, 0, m_boundWidth, m_boundHeight);
    }

    // Reads a picture back as RGBA bytes, bottom row first as GL delivers them. The texture's
    // framebuffer is read after a resolve because glReadPixels cannot read a multisampled one. A
    // picture not drawn yet is created on the way and reads as transparent black.
    void GlDevice::ReadTexture(const RenderTexture& texture, PixelBuffer& out)
    {
        Target& target = TargetFor(texture);
        Resolve(target);
        // Every byte is read back over, so the buffer is only sized, not filled first.
        out.Width = target.Width;
        out.Height = target.Height;
        // Four bytes a pixel: 640 x 360 takes 921600. Widening before the product keeps large
        // pictures from overflowing int.
        out.Rgba.resize(static_cast<size_t>(target.Width) * static_cast<size_t>(target.Height) * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, target.Width, target.Height, GL_RGBA, GL_UNSIGNED_BYTE, out.Rgba.data());
        // The readback changed the framebuffer binding; drawing that was under way goes on where
        // it was.
        Rebind();
    }

    // Ids without a target are ignored, which covers pictures that were released before or never
    // drawn.
    void GlDevice::ReleaseTexture(uint64_t id)
    {
        auto it = m_targets.find(id);
        if (it == m_targets.end())
            return;
        FreeTarget(it->second);
        m_targets.erase(it);
    }

    // ---- Scene ----------------------------------------------------------------------------------

    void GlDevice::DrawCamera(const CameraFrame& frame, int width, int height, RenderStats& stats)
    {
        (void)width;
        (void)height;
        // A scissor rectangle limits clears as well as draws, so one left on would leave part of
        // the old picture standing.
        glDisable(GL_SCISSOR_TEST);
        // Every opaque instance goes up once; the sun's pass and the camera's pass both read it.
        m_transparentScratch.clear();
        // The order here fixes the buffer's layout: primitives kind by kind, then rigid models.
        // CollectOpaqueRuns and DrawOpaqueRun compute their positions from the same order, so a
        // change here has to be made there too.
        for (const auto& list : frame.Opaque)
            m_transparentScratch.insert(m_transparentScratch.end(), list.begin(), list.end());
        for (const RigidDraw& rigid : frame.Rigid)
            m_transparentScratch.push_back(rigid.Instance);
        if (!m_transparentScratch.empty())
            UploadInstances(m_transparentScratch.data(), m_transparentScratch.size() * sizeof(MeshInstance));
        // Bodies have a buffer of their own, filled before the shadow pass because that pass
        // already reads it.
        UploadSkinned(frame);
        // Must come before the clears: it binds another framebuffer and viewport and goes back
        // through Rebind when done.
        if (frame.Shadows && (!m_transparentScratch.empty() || !frame.Skinned.empty()))
            DrawShadowMap(frame, stats);
        // Clears obey the write masks. If an earlier draw left depth writes off, the depth clear
        // below would do nothing.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        switch (frame.Clear)
        {
        case CameraClearFlags::Skybox:
            if (!frame.DrawSky)
            {
                glClearColor(frame.Background.r, frame.Background.g, frame.Background.b, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            }
            // The sky is painted after the opaque meshes, on what they left uncovered; every pixel
            // gets one or the other, so the colour needs no clearing.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::SolidColor:
            glClearColor(frame.Background.r, frame.Background.g, frame.Background.b, frame.Background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth:
            // Keeps the colours already in the picture, so this camera draws on top of what was
            // there, and resets depth so that old geometry does not hide it.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        }
        // Opaque meshes fill the depth buffer that the sky and the blended passes test against.
        // The transparent pass also overwrites the instance buffer, which the opaque draws must
        // have finished using by then.
        DrawOpaqueMeshes(frame, stats);
        if (frame.Clear == CameraClearFlags::Skybox && frame.DrawSky)
            DrawSky(frame, stats);
        DrawTransparentMeshes(frame, stats);
        DrawParticles(frame, stats);
        glBindVertexArray(0);
    }

    void GlDevice::DrawSky(const CameraFrame& frame, RenderStats& stats)
    {
        // At the far plane, so only the samples that no mesh has covered take it.
        glEnable(GL_DEPTH_TEST);
        // Depth is cleared to 1, the far plane, and the sky lies at that same depth. A strict
        // less-than test would reject it everywhere.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(m_skyProgram);
        // The inverse takes a point on the screen back to the world, from which, with the camera's
        // position, a view direction can be had.
        SetMat4(m_skyProgram, "uInverseViewProjection", glm::inverse(frame.ViewProjection));
        SetVec3(m_skyProgram, "uCameraPosition", frame.Position);
        SetVec3(m_skyProgram, "uTop", frame.SkyTop);
        SetVec3(m_skyProgram, "uHorizon", frame.SkyHorizon);
        SetVec3(m_skyProgram, "uBottom", frame.SkyBottom);
        glUniform1f(Uniform(m_skyProgram, "uExponent"), frame.SkyExponent);
        glBindVertexArray(m_emptyVao);
        // Three vertices without any attribute: the vertex shader has to place them from the
        // vertex number.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.DrawCalls;
        glDepthMask(GL_TRUE);
    }

    // Replaces the whole contents of the shared instance buffer. Offsets worked out for an earlier
    // upload are meaningless afterwards.
    void GlDevice::UploadInstances(const void* data, size_t bytes)
    {
        Stream(m_instanceBuffer, m_instanceCapacity, data, bytes);
    }

    // Points attributes 2 to 8 of the bound vertex array at a run's first instance. GL 3.3 has no
    // base instance for a draw, so the start has to go into the pointers. An instance takes 112
    // bytes: a run that begins at instance 10 starts at byte 1120, with its tint at 1184, emission
    // at 1200 and surface at 1216. The vertex array must be bound before this call.
    void GlDevice::BindInstanceAttributes(size_t byteOffset)
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        const GLsizei stride = sizeof(MeshInstance);
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride, Offset(byteOffset + i * sizeof(Vector4)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, Offset(byteOffset + offsetof(MeshInstance, Tint)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, Offset(byteOffset + offsetof(MeshInstance, Emission)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, Offset(byteOffset + offsetof(MeshInstance, Surface)));
    }

    void GlDevice::BeginMeshes()
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Faces wind clockwise seen from outside (left-handed world, GL's clip space keeps it).
        glEnable(GL_CULL_FACE);
        // Mirrored models switch the winding for their own draw and must set it back to this, as
        // it is not set again between runs.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
    }

    // Draws primitives, rigid models and opaque bodies as one list sorted by distance. It relies
    // on the uploads made in DrawCamera and leaves face culling off for the passes after it.
    void GlDevice::DrawOpaqueMeshes(const CameraFrame& frame, RenderStats& stats)
    {
        const int opaque = frame.OpaqueCount();
        if (opaque == 0 && frame.Skinned.empty())
            return;
        BeginMeshes();
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        // Nearest first, whatever draws it (the hand, a body, a row of crates, the ground), so the
        // depth test spares what lies behind most of its shading. Sorted in place: stable and with
        // no buffer of its own.
        CollectOpaqueRuns(frame, false);
        StableSort(m_opaqueRuns, m_opaqueRunScratch,
                   [](const OpaqueRun& a, const OpaqueRun& b) { return a.Distance < b.Distance; });
        // Forgets the last program so that the first run sends its uniforms. Without this, a
        // program left from another camera would be taken as ready and draw with that camera's
        // matrices; the shadow pass also changes GL's program without recording it here.
        m_currentProgram = 0;
        // Holds the location of the joint array between bodies; -1 means not looked up yet.
        int joints = -1;
        for (const OpaqueRun& run : m_opaqueRuns)
            DrawOpaqueRun(frame, run, false, joints, stats);
        // Covers primitives and rigid models. Bodies count themselves in DrawSkinnedBody.
        stats.MeshInstances += opaque;
        glDisable(GL_CULL_FACE);
    }

    // Draws blended bodies first and then blended primitives, both in list order. Depth is tested
    // but not written, so a near pane does not cut away what is drawn behind it later. It must
    // follow the opaque pass, whose instance data it overwrites.
    void GlDevice::DrawTransparentMeshes(const CameraFrame& frame, RenderStats& stats)
    {
        bool anySkinned = false;
        for (const SkinnedDraw& draw : frame.Skinned)
            anySkinned = anySkinned || draw.Transparent;
        if (!anySkinned && frame.Transparent.empty())
            return;
        BeginMeshes();
        glEnable(GL_BLEND);
        // Premultiplied colour blends over, a glow's adds; alpha accumulates coverage, so a
        // transparent picture stays right.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // The sky or another pass may have put its own program in use, so the first draw has to
        // select one again and send its uniforms.
        m_currentProgram = 0;
        if (anySkinned)
        {
            int joints = -1;
            for (size_t i = 0; i < frame.Skinned.size(); ++i)
            {
                if (frame.Skinned[i].Transparent)
                    DrawSkinnedBody(frame, i, false, joints, stats);
            }
        }
        if (!frame.Transparent.empty())
        {
            // The scratch list is free again once the opaque pass is done. The bodies' data sits
            // in another buffer and is not touched by this upload.
            m_transparentScratch.clear();
            for (const TransparentMesh& t : frame.Transparent)
                m_transparentScratch.push_back(t.Instance);
            UploadInstances(m_transparentScratch.data(), m_transparentScratch.size() * sizeof(MeshInstance));
            size_t i = 0;
            // Joins only neighbours of the same kind and pattern, because the list's order decides
            // how blended surfaces cover each other. Kinds A, A, B, A with one pattern make three
            // draws, not two: moving the last A forward would blend it before B.
            while (i < frame.Transparent.size())
            {
                const PrimitiveType kind = frame.Transparent[i].Mesh;
                const int pattern = PatternOf(frame.Transparent[i].Instance);
                size_t end = i + 1;
                while (end < frame.Transparent.size() && frame.Transparent[end].Mesh == kind &&
                       PatternOf(frame.Transparent[end].Instance) == pattern)
                    ++end;
                UsePattern(m_meshPrograms[frame.Shadows ? 1 : 0], pattern, frame);
                glBindVertexArray(m_meshes[static_cast<int>(kind)].Vao);
                BindInstanceAttributes(i * sizeof(MeshInstance));
                glDrawArraysInstanced(GL_TRIANGLES, 0, m_meshes[static_cast<int>(kind)].VertexCount, static_cast<GLsizei>(end - i));
                ++stats.DrawCalls;
                i = end;
            }
            stats.MeshInstances += static_cast<int>(frame.Transparent.size());
            stats.TransparentInstances += static_cast<int>(frame.Transparent.size());
        }
        // Clears and later passes depend on depth writes being on again.
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
    }

    namespace
    {
        /// How many of a list's leading instances cast a shadow (the casters come first).
        size_t CasterCount(const MeshInstance* instances, size_t count, size_t stride)
        {
            // Steps by `stride` bytes because the instances may sit inside larger records, as in
            // RigidDraw, where the next instance is sizeof(RigidDraw) further on. Stops at the
            // first one that casts none: marks of 1, 1, 0, 1 give 2, so the list must really have
            // its casters in front.
            size_t n = 0;
            while (n < count && reinterpret_cast<const MeshInstance*>(reinterpret_cast<const char*>(instances) + n * stride)
                                        ->Surface.w >= 0.5f)
                ++n;
            return n;
        }
    }

    // Splits the frame into draws that need one program and one mesh, for the eye's pass or the
    // sun's. First means something different for each source: a position in the instance buffer
    // for primitives, in `frame.Rigid` for models and in `frame.Skinned` for bodies. The lists
    // must come grouped, since only neighbours are joined.
    void GlDevice::CollectOpaqueRuns(const CameraFrame& frame, bool shadowCasters)
    {
        m_opaqueRuns.clear();
        // Only the eye's pass draws its runs nearest first; the sun's keeps them in list order.
        const auto distance = [&frame, shadowCasters](const MeshInstance& instance) {
            return shadowCasters ? 0.0f : glm::length(Vector3(instance.Model[3]) - frame.Position);
        };
        // The opaque primitives lie in the instance buffer kind after kind, each kind by pattern:
        // a run per kind and pattern (for the sun, of its leading casters).
        size_t first = 0;
        for (int kind = 0; kind < c_PrimitiveTypeCount; ++kind)
        {
            const std::vector<MeshInstance>& list = frame.Opaque[static_cast<size_t>(kind)];
            size_t i = 0;
            while (i < list.size())
            {
                // For patterns 0, 0, 0, 1, 1 in a first kind of five instances, the eye's pass
                // gets runs (first 0, count 3) and (first 3, count 2), and the next kind starts at
                // 5.
                const int pattern = PatternOf(list[i]);
                size_t end = i + 1;
                while (end < list.size() && PatternOf(list[end]) == pattern)
                    ++end;
                // For the sun a run is cut to its leading casters, while `i` still moves on to the
                // end of the whole pattern group.
                const size_t count = shadowCasters ? CasterCount(&list[i], end - i, sizeof(MeshInstance)) : end - i;
                if (count > 0)
                {
                    // The first instance need not be the nearest, as casters precede the others in
                    // the list, so the run is searched. Distance is taken to each instance's
                    // origin, the translation column of its matrix, not to its surface.
                    float nearest = distance(list[i]);
                    for (size_t k = i + 1; k < i + count; ++k)
                        nearest = std::min(nearest, distance(list[k]));
                    m_opaqueRuns.push_back({nearest, OpaqueRun::Source::Primitive, kind, pattern, first + i, count});
                }
                i = end;
            }
            // Counts all of the kind's instances, also those left out of the sun's runs, because
            // they were uploaded too.
            first += list.size();
        }
        // After the primitives in the instance buffer, the copies of each model side by side: a run
        // per model, side and pattern.
        size_t i = 0;
        while (i < frame.Rigid.size())
        {
            const std::shared_ptr<Model>& mesh = frame.Rigid[i].Mesh;
            const bool mirrored = frame.Rigid[i].Mirrored;
            const int pattern = PatternOf(frame.Rigid[i].Instance);
            size_t end = i + 1;
            // Mirrored copies need the other winding, which is state outside the instance data, so
            // they cannot share a draw with the rest.
            while (end < frame.Rigid.size() && frame.Rigid[end].Mesh == mesh && frame.Rigid[end].Mirrored == mirrored &&
                   PatternOf(frame.Rigid[end].Instance) == pattern)
                ++end;
            const size_t count = shadowCasters ? CasterCount(&frame.Rigid[i].Instance, end - i, sizeof(RigidDraw)) : end - i;
            if (count > 0)
            {
                float nearest = distance(frame.Rigid[i].Instance);
                for (size_t k = i + 1; k < i + count; ++k)
                    nearest = std::min(nearest, distance(frame.Rigid[k].Instance));
                m_opaqueRuns.push_back({nearest, OpaqueRun::Source::Rigid, 0, pattern, i, count});
            }
            i = end;
        }
        // Each opaque skinned body on its own, last: the sun's pass draws them with a program of
        // their own.
        for (size_t k = 0; k < frame.Skinned.size(); ++k)
        {
            const SkinnedDraw& draw = frame.Skinned[k];
            // Transparent bodies are left to the blended pass and so cast no shadow either.
            if (draw.Transparent || (shadowCasters && draw.Instance.Surface.w < 0.5f))
                continue;
            m_opaqueRuns.push_back({distance(draw.Instance), OpaqueRun::Source::Skinned, 0, PatternOf(draw.Instance), k, 1});
        }
    }

    // Issues the draw for one run. In the sun's pass the caller has put the shadow program in use,
    // so no pattern program is chosen. `joints` is handed through to the bodies and keeps its
    // value between calls.
    void GlDevice::DrawOpaqueRun(const CameraFrame& frame, const OpaqueRun& run, bool shadowCasters, int& joints,
                                 RenderStats& stats)
    {
        switch (run.From)
        {
        case OpaqueRun::Source::Primitive:
        {
            if (!shadowCasters)
                UsePattern(m_meshPrograms[frame.Shadows ? 1 : 0], run.Pattern, frame);
            const MeshBuffers& mesh = m_meshes[run.Kind];
            glBindVertexArray(mesh.Vao);
            BindInstanceAttributes(run.First * sizeof(MeshInstance));
            glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.VertexCount, static_cast<GLsizei>(run.Count));
            ++stats.DrawCalls;
            break;
        }
        case OpaqueRun::Source::Rigid:
        {
            const RigidDraw& rigid = frame.Rigid[run.First];
            if (!shadowCasters)
                UsePattern(m_meshPrograms[frame.Shadows ? 1 : 0], run.Pattern, frame);
            // Rigid instances lie behind the primitives in the buffer, so their number is added to
            // the run's start. With 40 primitives, a run at model 3 begins at instance 43, byte
            // 4816.
            size_t primitives = 0;
            for (const auto& list : frame.Opaque)
                primitives += list.size();
            ModelBuffers& buffers = BuffersFor(rigid.Mesh);
            glBindVertexArray(buffers.Vao);
            BindInstanceAttributes((primitives + run.First) * sizeof(MeshInstance));
            // One look at the run's first copy is enough, because a run never mixes mirrored and
            // plain ones.
            if (rigid.Mirrored)
                glFrontFace(GL_CCW);
            glDrawElementsInstanced(GL_TRIANGLES, buffers.Count, buffers.IndexType, nullptr, static_cast<GLsizei>(run.Count));
            if (rigid.Mirrored)
                glFrontFace(GL_CW);
            ++stats.DrawCalls;
            break;
        }
        case OpaqueRun::Source::Skinned:
            DrawSkinnedBody(frame, run.First, shadowCasters, joints, stats);
            break;
        }
    }

    // Switches to the program for `pattern` unless it is current already. True tells the caller
    // that the program changed, so locations looked up in the previous one no longer hold. It can
    // be trusted only if m_currentProgram was set to 0 at the start of the pass.
    bool GlDevice::UsePattern(const uint32_t (&programs)[c_PatternCount], int pattern, const CameraFrame& frame)
    {
        if (programs[pattern] == m_currentProgram)
            return false;
        UseMeshProgram(programs[pattern], frame);
        m_currentProgram = programs[pattern];
        return true;
    }

    // Sends everything the frame shares to one program. Uniform values belong to the program
    // object, so each program needs them again when it comes into use.
    void GlDevice::UseMeshProgram(uint32_t program, const CameraFrame& frame)
    {
        glUseProgram(program);
        SetMat4(program, "uViewProjection", frame.ViewProjection);
        SetVec3(program, "uLightDirection", frame.LightDirection);
        // Light adds up in linear space (the shaders' gamma of 2): its colours go up converted.
        SetVec3(program, "uLightColor", frame.LightColor * frame.LightColor);
        SetVec3(program, "uAmbient", frame.Ambient * frame.Ambient);
        SetVec3(program, "uAmbientGround", frame.AmbientGround * frame.AmbientGround);
        SetVec3(program, "uRimColor", frame.RimColor * frame.RimColor);
        // Unlike the light colours above, this one is not squared: a light component of 0.5 goes
        // up as 0.25, a fog component of 0.5 as 0.5.
        SetVec3(program, "uFogColor", frame.FogColor);
        SetVec3(program, "uCameraPosition", frame.Position);
        glUniform1f(Uniform(program, "uFogDensity"), frame.FogDensity);
        glUniform1f(Uniform(program, "uTime"), frame.Time);
        SetMat4(program, "uLightViewProjection", frame.LightViewProjection);
        glUniform1f(Uniform(program, "uShadowTexel"), frame.ShadowTexel);
        // The shadow map goes on unit 1. Unit 0 is made active again because texture calls
        // elsewhere in the device act on whichever unit is active.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
        glUniform1i(Uniform(program, "uShadowMap"), 1);
        glActiveTexture(GL_TEXTURE0);
    }

    // Returns the GL copy of a model, uploading it on first use. The entry is found by address and
    // holds the model weakly, so caching does not keep it alive. A hit is decided by identity
    // alone: geometry changed after the first upload is not sent again. The model's vertex array
    // is not necessarily bound on return.
    GlDevice::ModelBuffers& GlDevice::BuffersFor(const std::shared_ptr<Model>& model)
    {
        ModelBuffers& b = m_models[model.get()];
        // A model freed since and another made at its address gets fresh buffers.
        if (b.Vao && b.Owner.lock() == model)
            return b;
        // An entry whose model is gone keeps its GL names; the uploads below simply replace the
        // contents.
        if (!b.Vao)
        {
            glGenVertexArrays(1, &b.Vao);
            glGenBuffers(1, &b.Vbo);
        }
        if (!b.Ebo)
            glGenBuffers(1, &b.Ebo);
        b.Owner = model;
        // Corners shared by several triangles go up once, so the vertex stage (the skinning) runs
        // once for each and not for every triangle that meets there.
        std::vector<Model::Vertex> vertices;
        std::vector<uint32_t> indices;
        model->IndexedCorners(vertices, indices);
        b.Count = static_cast<int>(indices.size());
        // The vertex array must be bound before the index buffer, because that binding is recorded
        // in it. Drawing later binds the vertex array alone and gets its indices with it.
        glBindVertexArray(b.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.Vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Model::Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Ebo);
        // Up to 65536 vertices the largest index is 65535, which still fits 16 bits and halves the
        // index data. One vertex more needs 32 bits. IndexType has to go with the choice, as the
        // draw calls read it.
        if (vertices.size() <= 0x10000)
        {
            const std::vector<uint16_t> shortIndices(indices.begin(), indices.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices.size() * sizeof(uint16_t)),
                         shortIndices.data(), GL_STATIC_DRAW);
            b.IndexType = GL_UNSIGNED_SHORT;
        }
        else
        {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                         GL_STATIC_DRAW);
            b.IndexType = GL_UNSIGNED_INT;
        }
        const GLsizei stride = sizeof(Model::Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Model::Vertex, Position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Model::Vertex, Normal)));
        glEnableVertexAttribArray(9);
        // The integer form of the call hands joint numbers to the shader as integers; the plain
        // form would turn them into floats.
        glVertexAttribIPointer(9, 4, GL_UNSIGNED_SHORT, stride, Offset(offsetof(Model::Vertex, Joints)));
        glEnableVertexAttribArray(10);
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Model::Vertex, Weights)));
        // Same instance attributes as the primitives have, so the mesh programs can draw rigid
        // models too. The pointers are set before each draw.
        for (GLuint a = 2; a <= 8; ++a)
        {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        return b;
    }

    // Uploads the look of each body, transparent ones included, so that a body's index in
    // `frame.Skinned` is also its place in the buffer. The shadow, opaque and transparent passes
    // all read this one upload.
    void GlDevice::UploadSkinned(const CameraFrame& frame)
    {
        if (frame.Skinned.empty())
            return;
        m_skinScratch.clear();
        for (const SkinnedDraw& draw : frame.Skinned)
            m_skinScratch.push_back(draw.Instance);
        Stream(m_skinInstances, m_skinInstanceCapacity, m_skinScratch.data(), m_skinScratch.size() * sizeof(MeshInstance));
    }

    // Draws one body by its index in `frame.Skinned`. The look comes from the buffer UploadSkinned
    // filled, the pose from the frame's joint list. `joints` must be -1 at the start of a pass.
    void GlDevice::DrawSkinnedBody(const CameraFrame& frame, size_t index, bool shadowCasters, int& joints,
                                   RenderStats& stats)
    {
        const SkinnedDraw& draw = frame.Skinned[index];
        // The sun's pass uses one program for its bodies, so a single lookup lasts. In the other
        // passes the location is asked for again whenever UsePattern changes the program, since it
        // may differ between programs.
        if (shadowCasters)
        {
            if (joints < 0)
                joints = Uniform(m_skinnedShadowProgram, "uJoints");
        }
        else if (UsePattern(m_skinnedPrograms[frame.Shadows ? 1 : 0], PatternOf(draw.Instance), frame) || joints < 0)
            joints = Uniform(m_currentProgram, "uJoints");
        ModelBuffers& buffers = BuffersFor(draw.Mesh);
        glBindVertexArray(buffers.Vao);
        // The body's look is a single instance at its place in the look buffer.
        glBindBuffer(GL_ARRAY_BUFFER, m_skinInstances);
        const GLsizei stride = sizeof(MeshInstance);
        const size_t at = index * sizeof(MeshInstance);
        for (GLuint k = 0; k < 4; ++k)
            glVertexAttribPointer(2 + k, 4, GL_FLOAT, GL_FALSE, stride, Offset(at + k * sizeof(Vector4)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, Offset(at + offsetof(MeshInstance, Tint)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, Offset(at + offsetof(MeshInstance, Emission)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, Offset(at + offsetof(MeshInstance, Surface)));
        // Sends the body's slice of the shared joint list: with FirstJoint 32 and JointCount 20,
        // matrices 32 to 51. There must be at least one joint, as the first is addressed here, and
        // no more than c_MaxJoints, the size of the shaders' array.
        glUniformMatrix4fv(joints, draw.JointCount, GL_FALSE, glm::value_ptr(frame.SkinJoints[static_cast<size_t>(draw.FirstJoint)]));
        if (draw.Mirrored)
            glFrontFace(GL_CCW);
        glDrawElementsInstanced(GL_TRIANGLES, buffers.Count, buffers.IndexType, nullptr, 1);
        if (draw.Mirrored)
            glFrontFace(GL_CW);
        ++stats.DrawCalls;
        // A body drawn for both the sun and the eye adds two draw calls but counts as one
        // instance.
        if (!shadowCasters)
        {
            ++stats.MeshInstances;
            stats.TransparentInstances += draw.Transparent ? 1 : 0;
        }
    }

    // Fills the depth map that the mesh programs sample, seen from the sun. It uses the uploads
    // made by DrawCamera and returns to the picture's framebuffer at the end.
    void GlDevice::DrawShadowMap(const CameraFrame& frame, RenderStats& stats)
    {
        // A picture of another size takes a map of its own, made like the first.
        if (frame.ShadowMapSize != m_shadowMapSize)
            AdoptShadowMap(MakeShadowMap(frame.ShadowMapSize), frame.ShadowMapSize);
        glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFramebuffer);
        glViewport(0, 0, m_shadowMapSize, m_shadowMapSize);
        // Has to be on before the clear, which would otherwise leave the last frame's depths in
        // the map.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        // Both sides, so open meshes (planes) cast too; the offset keeps lit faces off their own depth.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes stored depths away from the sun by 1.5 times the face's depth slope plus 3 of the
        // smallest depth steps. Steep faces thus get more, as their depth changes most across one
        // texel.
        glPolygonOffset(1.5f, 3.0f);
        // The casters in the order collected: the primitives' and models' program, then the bodies'.
        CollectOpaqueRuns(frame, true);
        glUseProgram(m_shadowProgram);
        SetMat4(m_shadowProgram, "uLightViewProjection", frame.LightViewProjection);
        int joints = -1;
        for (const OpaqueRun& run : m_opaqueRuns)
        {
            // Bodies come last in the collected runs, so this switch happens once, at the first
            // body; DrawSkinnedBody then sets `joints`. If bodies were mixed with other runs,
            // those after the first body would be drawn with the skinned program.
            if (run.From == OpaqueRun::Source::Skinned && joints < 0)
            {
                glUseProgram(m_skinnedShadowProgram);
                SetMat4(m_skinnedShadowProgram, "uLightViewProjection", frame.LightViewProjection);
            }
            DrawOpaqueRun(frame, run, true, joints, stats);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        Rebind();
    }

    // Draws the frame's particles in one instanced call, in list order, which decides how they
    // blend. Depth is tested so that meshes hide them, but not written so that they do not hide
    // each other.
    void GlDevice::DrawParticles(const CameraFrame& frame, RenderStats& stats)
    {
        if (frame.Particles.empty())
            return;
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Premultiplied: a particle's glow share leaves its coverage out of the alpha and so adds
        // its light, in the same draw as the ones that cover.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m_particleProgram);
        SetMat4(m_particleProgram, "uViewProjection", frame.ViewProjection);
        // The camera's axes let the shader turn each quad towards the viewer without a matrix per
        // particle.
        SetVec3(m_particleProgram, "uRight", frame.Right);
        SetVec3(m_particleProgram, "uUp", frame.Up);
        Stream(m_particleBuffer, m_particleCapacity, frame.Particles.data(), frame.Particles.size() * sizeof(ParticleInstance));
        glBindVertexArray(m_particleVao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(frame.Particles.size()));
        ++stats.DrawCalls;
        stats.Particles += static_cast<int>(frame.Particles.size());
        glDepthMask(GL_TRUE);
    }

    // ---- Overlay (UI and text) ------------------------------------------------------------------

    void GlDevice::AddQuad(const Vector2 corners[4], const Vector2 local[4], const Vector2& size, const Color& tint,
                           const Vector4& params)
    {
        // Corners run bottom left, top left, top right, bottom right.
        static constexpr int c_Order[6] = {0, 1, 2, 0, 2, 3};
        const Vector4 t(tint.r, tint.g, tint.b, tint.a);
        // The code travels as a float in the vertex data; adding 0.5 rounds it to the nearest
        // whole number.
        const int shape = static_cast<int>(params.x + 0.5f);
        const int kind = shape == 3 || shape == 4 ? shape : 0;
        if (m_overlayRuns.empty() || m_overlayRuns.back().Kind != kind)
            m_overlayRuns.push_back({static_cast<int>(m_overlayVertices.size()), 0, kind});
        m_overlayRuns.back().Count += 6;
        for (int k : c_Order)
            m_overlayVertices.push_back({corners[k], local[k], size, t, params});
    }

    // Turns laid-out glyphs into quads, moved by `offset` pixels. `atlasShape` is 3 or 4 and
    // selects the atlas. For glyphs the quad's local coordinates carry the atlas position, and the
    // size is left at zero.
    void GlDevice::AddGlyphs(const std::vector<GlyphQuad>& glyphs, const Color& tint, float atlasShape, const Vector2& offset)
    {
        const Vector4 params(atlasShape, 0.0f, 0.0f, 1.0f);
        for (const GlyphQuad& g : glyphs)
        {
            const Vector2 lo = g.Min + offset;
            const Vector2 hi = g.Max + offset;
            const Vector2 corners[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
            const Vector2 uv[4] = {{g.UvMin.x, g.UvMin.y}, {g.UvMin.x, g.UvMax.y}, {g.UvMax.x, g.UvMax.y}, {g.UvMax.x, g.UvMin.y}};
            AddQuad(corners, uv, Vector2(0.0f), tint, params);
        }
    }

    // Expects the text to be laid out in m_glyphScratch already and reads it without changing it,
    // so the caller can add the text itself from the same list. `scale` converts the command's
    // widths and offsets to pixels of the picture.
    void GlDevice::AddTextEffects(const UIDrawCommand& cmd, float atlasShape, float scale)
    {
        // The shadow first, then the outline as copies of the glyphs pushed out all round, then
        // (by the caller) the text itself on top. Wide outlines take more directions so their
        // diagonals stay closed.
        if (cmd.ShadowColor.a > 0.0f)
            AddGlyphs(m_glyphScratch, cmd.ShadowColor, atlasShape, cmd.ShadowOffset * scale);
        const float width = cmd.OutlineWidth * scale;
        if (cmd.OutlineColor.a <= 0.0f || width <= 0.0f)
            return;
        // An outline of 2 pixels takes 8 copies, 45 degrees apart; one of 5 pixels takes 16, at
        // 22.5 degrees. Each copy costs six vertices per glyph.
        const int directions = width > 3.0f ? 16 : 8;
        for (int i = 0; i < directions; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(directions);
            AddGlyphs(m_glyphScratch, cmd.OutlineColor, atlasShape, Vector2(std::cos(a), std::sin(a)) * width);
        }
    }

    // Draws the collected quads and empties both lists. The functions that collect quads call it
    // before they return, since `width` and `height` apply to everything in the list. Depth
    // testing is off, so the order of the runs alone decides what is on top.
    void GlDevice::FlushOverlay(int width, int height, RenderStats& stats)
    {
        if (m_overlayVertices.empty())
            return;
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Overlay colours are not premultiplied, hence the source alpha factor for colour. Alpha
        // has its own factors so that coverage adds up as it does for the meshes.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Stream(m_overlayBuffer, m_overlayCapacity, m_overlayVertices.data(), m_overlayVertices.size() * sizeof(OverlayVertex));
        glBindVertexArray(m_overlayVao);
        glActiveTexture(GL_TEXTURE0);
        // Without a display atlas its glyph runs fall back on the main texture.
        const GLuint display = m_displayAtlasTexture ? m_displayAtlasTexture : m_atlasTexture;
        // Both programs need the picture's size to turn pixels into clip space. The glyph program
        // comes last and stays in use, which is why `current` starts with it.
        for (GLuint program : {m_overlayShapeProgram, m_overlayGlyphProgram})
        {
            glUseProgram(program);
            glUniform2f(Uniform(program, "uViewport"), static_cast<float>(width), static_cast<float>(height));
        }
        glUniform1i(Uniform(m_overlayGlyphProgram, "uAtlas"), 0);
        // In painter's order, a draw for each run of shapes or of one atlas's glyphs.
        GLuint current = m_overlayGlyphProgram;
        for (const OverlayRun& run : m_overlayRuns)
        {
            const GLuint program = run.Kind == 0 ? m_overlayShapeProgram : m_overlayGlyphProgram;
            if (program != current)
            {
                glUseProgram(program);
                current = program;
            }
            // Shapes sample no atlas, so the texture is bound for glyph runs only.
            if (run.Kind != 0)
                glBindTexture(GL_TEXTURE_2D, run.Kind == 4 ? display : m_atlasTexture);
            glDrawArrays(GL_TRIANGLES, run.First, run.Count);
            ++stats.DrawCalls;
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        // Keeps the storage for the next call; without the clearing, the same quads would be drawn
        // again with it.
        m_overlayVertices.clear();
        m_overlayRuns.clear();
    }

    // Projects labels to pixels on the CPU and draws them as overlay quads, so they are not hidden
    // by the scene's depth. The main font must be loaded even for labels in the display face.
    void GlDevice::DrawWorldText(const std::vector<WorldText>& texts, const CameraFrame& frame, int width, int height,
                                 RenderStats& stats)
    {
        if (texts.empty() || !m_font.IsLoaded())
            return;
        const Vector2 viewport(static_cast<float>(width), static_cast<float>(height));
        for (const WorldText& text : texts)
        {
            if (text.Text.empty() || text.Height <= 0.0f)
                continue;
            const Vector4 centre = frame.ViewProjection * Vector4(text.Position, 1.0f);
            // At or behind the camera, w is zero or negative and the division would fail or mirror
            // the text.
            if (centre.w <= 1e-3f)
                continue;
            const bool display = text.Display && m_displayFont.IsLoaded();
            const FontAtlas& font = display ? m_displayFont : m_font;
            const Vector4 params(display ? 4.0f : 3.0f, 0.0f, 0.0f, 1.0f);
            // The outline's width on screen: its share of the line's height there.
            Vector2 ring[16];
            int ringCount = 0;
            if (text.OutlineColor.a > 0.0f && text.OutlineWidth > 0.0f)
            {
                const Vector3 upAxis = text.FaceCamera ? frame.Up : text.Up;
                const Vector4 top = frame.ViewProjection * Vector4(text.Position + upAxis * text.Height, 1.0f);
                if (top.w > 1e-3f)
                {
                    // Projects one line height along the text's up axis and measures it. Clip
                    // coordinates span 2 across the picture, hence the half: a step of 0.1 upward
                    // on a picture 720 high is 36 pixels. An outline share of 0.1 then gives 3.6
                    // pixels and 16 directions. If the upper point lies behind the camera, the
                    // label is drawn without an outline.
                    const float linePixels = glm::length((Vector2(top) / top.w - Vector2(centre) / centre.w) * 0.5f * viewport);
                    const float w = text.OutlineWidth * linePixels;
                    ringCount = w > 3.0f ? 16 : 8;
                    for (int i = 0; i < ringCount; ++i)
                    {
                        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(ringCount);
                        ring[i] = Vector2(std::cos(a), std::sin(a)) * w;
                    }
                }
            }
            // Laid out at bake size around the origin, then spanned onto the text's world plane.
            m_glyphScratch.clear();
            font.Layout(text.Text, FontAtlas::c_BakeSize, TextAlignment::Center, Rect(0, 0, 0, 0), m_glyphScratch);
            // World metres per layout pixel, so that a line laid out at the bake size comes out
            // text.Height tall.
            const float k = text.Height / FontAtlas::c_BakeSize;
            const Vector3 right = (text.FaceCamera ? frame.Right : text.Right) * k;
            const Vector3 up = (text.FaceCamera ? frame.Up : text.Up) * k;
            bool drawn = false;
            // Every glyph's outline first, then every glyph, so no ring covers a neighbour's letter.
            for (int pass = ringCount > 0 ? 0 : 1; pass < 2; ++pass)
            {
                for (const GlyphQuad& g : m_glyphScratch)
                {
                    const Vector2 layout[4] = {{g.Min.x, g.Min.y}, {g.Min.x, g.Max.y}, {g.Max.x, g.Max.y}, {g.Max.x, g.Min.y}};
                    const Vector2 uv[4] = {{g.UvMin.x, g.UvMin.y}, {g.UvMin.x, g.UvMax.y}, {g.UvMax.x, g.UvMax.y}, {g.UvMax.x, g.UvMin.y}};
                    Vector2 corners[4];
                    bool inFront = true;
                    for (int c = 0; c < 4; ++c)
                    {
                        const Vector3 world = text.Position + right * layout[c].x + up * layout[c].y;
                        const Vector4 clip = frame.ViewProjection * Vector4(world, 1.0f);
                        // One corner behind the camera drops the whole glyph, since its quad
                        // cannot be projected. Other glyphs of the label are still drawn.
                        if (clip.w <= 1e-3f)
                        {
                            inFront = false;
                            break;
                        }
                        // From clip range -1 to 1 into pixels: -1 becomes 0, 0 the middle and 1
                        // the full width or height.
                        corners[c] = (Vector2(clip.x, clip.y) / clip.w * 0.5f + 0.5f) * viewport;
                    }
                    if (!inFront)
                        continue;
                    if (pass == 0)
                    {
                        for (int r = 0; r < ringCount; ++r)
                        {
                            const Vector2 moved[4] = {corners[0] + ring[r], corners[1] + ring[r], corners[2] + ring[r],
                                                      corners[3] + ring[r]};
                            AddQuad(moved, uv, Vector2(0.0f), text.OutlineColor, params);
                        }
                        continue;
                    }
                    AddQuad(corners, uv, Vector2(0.0f), text.Tint, params);
                    drawn = true;
                }
            }
            // A label counts only when at least one of its glyphs was put in the list.
            stats.WorldTexts += drawn ? 1 : 0;
        }
        FlushOverlay(width, height, stats);
    }

    // Draws particles that belong to the UI. Positions and sizes come in pixels of a `screenWidth`
    // x `screenHeight` layout and are scaled to the picture: a layout 1920 wide on a picture 960
    // wide halves them.
    void GlDevice::DrawCanvasParticles(const std::vector<ParticleQuad>& particles, int screenWidth, int screenHeight,
                                       int width, int height, RenderStats& stats)
    {
        if (particles.empty())
            return;
        // A layout size of zero or less gives a scale of 1 and so avoids a division by zero.
        const Vector2 scale(screenWidth > 0 ? static_cast<float>(width) / static_cast<float>(screenWidth) : 1.0f,
                            screenHeight > 0 ? static_cast<float>(height) / static_cast<float>(screenHeight) : 1.0f);
        // Shape code 2 is the circle, the same code DrawOverlay uses, with no fill limit.
        const Vector4 dot(2.0f, 0.0f, 0.0f, 1.0f);
        for (const ParticleQuad& p : particles)
        {
            if (p.Tint.a <= 0.0f || p.Size <= 0.0f)
                continue;
            const Vector2 c = Vector2(p.Position) * scale;
            // Size is the full side, so half of it goes to either side of the centre. Where the
            // two scales differ, the dot becomes an ellipse.
            const Vector2 h = Vector2(p.Size * scale.x, p.Size * scale.y) * 0.5f;
            const Vector2 corners[4] = {{c.x - h.x, c.y - h.y}, {c.x - h.x, c.y + h.y}, {c.x + h.x, c.y + h.y}, {c.x + h.x, c.y - h.y}};
            const Vector2 local[4] = {{0.0f, 0.0f}, {0.0f, 2 * h.y}, {2 * h.x, 2 * h.y}, {2 * h.x, 0.0f}};
            AddQuad(corners, local, 2.0f * h, p.Tint, dot);
            ++stats.Particles;
        }
        FlushOverlay(width, height, stats);
    }

    // Turns UI commands into quads in the order given, so later commands cover earlier ones, and
    // draws them in one flush. Coordinates are scaled from the layout to the picture as for canvas
    // particles.
    void GlDevice::DrawOverlay(const std::vector<UIDrawCommand>& commands, int screenWidth, int screenHeight, int width,
                               int height, RenderStats& stats)
    {
        if (commands.empty())
            return;
        const Vector2 scale(screenWidth > 0 ? static_cast<float>(width) / static_cast<float>(screenWidth) : 1.0f,
                            screenHeight > 0 ? static_cast<float>(height) / static_cast<float>(screenHeight) : 1.0f);
        for (const UIDrawCommand& cmd : commands)
        {
            if (cmd.Type == UIDrawCommand::Kind::Text)
            {
                // Text commands without a string, or with no main font loaded, are skipped and not
                // counted.
                if (!cmd.Text || !m_font.IsLoaded())
                    continue;
                const bool display = cmd.Font == FontFace::Display && m_displayFont.IsLoaded();
                const FontAtlas& font = display ? m_displayFont : m_font;
                const float atlas = display ? 4.0f : 3.0f;
                const Rect bounds(cmd.Bounds.x * scale.x, cmd.Bounds.y * scale.y, cmd.Bounds.width * scale.x,
                                  cmd.Bounds.height * scale.y);
                m_glyphScratch.clear();
                // Size, outline and shadow follow the vertical scale alone, so letters keep their
                // proportions when the picture's aspect differs from the layout's. The bounds
                // scale on both axes.
                font.Layout(*cmd.Text, cmd.FontSize * scale.y, cmd.Alignment, bounds, m_glyphScratch);
                // Shadow and outline have to enter the list before the text, because the list's
                // order is the painting order.
                AddTextEffects(cmd, atlas, scale.y);
                AddGlyphs(m_glyphScratch, cmd.Tint, atlas);
                ++stats.UIElements;
                continue;
            }
            Vector2 corners[4];
            for (int k = 0; k < 4; ++k)
                corners[k] = cmd.Corners[k] * scale;
            // Width runs along the edge from bottom left to bottom right, height from bottom left
            // to top left. Lengths of edges, not differences of coordinates, keep the sizes right
            // for turned images.
            const float w = glm::length(corners[3] - corners[0]);
            const float h = glm::length(corners[1] - corners[0]);
            const Vector2 local[4] = {{0.0f, 0.0f}, {0.0f, h}, {w, h}, {w, 0.0f}};
            float shape = 0.0f;
            if (cmd.Shape == ImageShape::RoundedRectangle)
                shape = 1.0f;
            else if (cmd.Shape == ImageShape::Circle)
                shape = 2.0f;
            // The fill is packed into one number: 0 for none, 1 horizontal, 2 vertical, 3 for
            // other methods, plus 4 when it starts from the other end. A vertical fill with a
            // nonzero origin gives 6.
            float fill = 0.0f;
            if (cmd.Fill == ImageType::Filled)
            {
                fill = cmd.Method == FillMethod::Horizontal ? 1.0f : cmd.Method == FillMethod::Vertical ? 2.0f : 3.0f;
                if (cmd.FillOrigin != 0)
                    fill += 4.0f;
            }
            // Local coordinates and size are in pixels of the picture, so the corner radius has to
            // be scaled to them too.
            AddQuad(corners, local, Vector2(w, h), cmd.Tint, Vector4(shape, cmd.CornerRadius * scale.y, fill, cmd.FillAmount));
            ++stats.UIElements;
        }
        FlushOverlay(width, height, stats);
    }
}

#pragma once

#include "engine/math/Math.h"
#include "engine/render/Color32.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace engine
{
    class Camera;
    class Material;
    class MeshRenderer;
    class RenderSystem;
    class SkyMaterial;
}

/// Starts offscreen GL or skips the test with the reason (fails instead when
/// SPELLSLING_REQUIRE_GPU is set, for machines that must draw).
#define REQUIRE_OFFSCREEN()                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        std::string offscreenError_;                                                                                   \
        if (!TryStartOffscreen(offscreenError_))                                                                       \
        {                                                                                                              \
            if (std::getenv("SPELLSLING_REQUIRE_GPU"))                                                                 \
                FAIL() << offscreenError_;                                                                             \
            GTEST_SKIP() << "offscreen GL is not available here: " << offscreenError_;                                 \
        }                                                                                                              \
    } while (0)

namespace rendertest
{
    /// A headless engine at a 9:16 screen with the render types registered.
    class RenderTest : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        /// Starts the offscreen backend; false with `error` when the machine has no usable EGL.
        bool TryStartOffscreen(std::string& error);

        /// A camera at `position` looking along +z (or turned by `euler`).
        engine::Camera& AddCamera(const engine::Vector3& position, const engine::Vector3& euler = engine::Vector3(0.0f));
        engine::MeshRenderer& AddBox(const engine::Vector3& position, const engine::Color& color, float size = 1.0f);
        /// A sun shining down and forward.
        void AddSun();
        /// A plain day sky set as the scene's sky.
        std::shared_ptr<engine::SkyMaterial> SetDaySky();

        engine::RenderSystem& Renderer();
        /// A path under the test's temporary folder.
        std::string TempPath(const std::string& name) const;

        std::unique_ptr<engine::Engine> m_engine;
        std::string m_tempDir;
    };

    /// Channel distance of two pixels (largest of the four channels).
    int ChannelDistance(engine::Color32 a, engine::Color32 b);
    engine::Color32 ToColor32(const engine::Color& c);
}

/*
 * Runs the engine on the null back end and checks that a frame still gathers cameras and meshes
 * and counts them, while nothing is drawn. Each test fills the scene, runs frames or renders a
 * camera, then reads the renderer's statistics or the target's pixels.
 */
#include "RenderTestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <filesystem>

using engine::RenderBackend;

namespace
{
    class NullBackend : public rendertest::RenderTest
    {
    };
}

TEST_F(NullBackend, RunsFramesWithoutAGlContextAndGathersWhatIsVisible)
{
    AddCamera({0, 0, -5});
    AddBox({0, 0, 0}, {1, 0, 0, 1});
    AddBox({0, 0, 0}, {0, 1, 0, 1}).SetEnabled(false);
    AddBox({0, 0, 0}, {0, 0, 1, 1}).GetGameObject().SetActive(false);
    AddBox({0, 0, -50}, {1, 1, 0, 1}); // behind the camera
    engine::MeshRenderer& glass = AddBox({0, 0, 2}, {1, 1, 1, 0.5f});
    (void)glass;

    m_engine->RunFrames(5);

    EXPECT_EQ(Renderer().Backend(), RenderBackend::Null);
    const engine::RenderStats& stats = Renderer().LastStats();
    EXPECT_EQ(stats.Cameras, 1);
    // Of the five boxes the disabled, the inactive and the one behind the camera drop out, which
    // leaves the red box and the glass.
    EXPECT_EQ(stats.MeshInstances, 2);
    EXPECT_EQ(stats.TransparentInstances, 1);
    EXPECT_EQ(stats.DrawCalls, 0);
    // Frames adds up over the whole run, while the counts above describe one frame: five frames
    // with one camera still give Cameras = 1.
    EXPECT_EQ(stats.Frames, 5);
}

TEST_F(NullBackend, DestroyedRenderersDropOutOfTheFrame)
{
    AddCamera({0, 0, -5});
    engine::MeshRenderer& box = AddBox({0, 0, 0}, {1, 0, 0, 1});
    m_engine->RunFrames(1);
    EXPECT_EQ(Renderer().LastStats().MeshInstances, 1);
    engine::Destroy(&box.GetGameObject());
    m_engine->RunFrames(2);
    EXPECT_EQ(Renderer().LastStats().MeshInstances, 0);
}

TEST_F(NullBackend, RefusesPngsWithAMessageAndReadsBackTransparentBlack)
{
    AddCamera({0, 0, -5});
    std::string error;
    const std::string path = TempPath("null.png");
    EXPECT_FALSE(Renderer().RenderToPng(path, 64, 64, error));
    EXPECT_NE(error.find("null renderer"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));

    auto target = std::make_shared<engine::RenderTexture>(8, 4);
    engine::Camera::Main()->SetTargetTexture(target);
    engine::Camera::Main()->Render();
    engine::PixelBuffer pixels;
    target->ReadPixels(pixels);
    // The buffer takes the target's size even though nothing was drawn.
    EXPECT_EQ(pixels.Width, 8);
    EXPECT_EQ(pixels.Height, 4);
    EXPECT_EQ(pixels.GetPixel(3, 2), (engine::Color32{0, 0, 0, 0}));
}

/*
 * Gives render tests a fresh engine, a fixed screen size and an emptied temporary folder, plus
 * short ways to fill a scene and compare colours. SetUp must run first, since the scene helpers
 * and the renderer lookup go through the engine it creates. Drawing needs one more step, the
 * offscreen start, which a test requests itself. TearDown drops the engine, so references handed
 * out by the helpers must not outlive the test.
 */
#include "RenderTestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasTypes.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace rendertest
{
    void RenderTest::SetUp()
    {
        engine::RegisterRenderTypes();
        engine::RegisterCanvasTypes();
        // Screen state is static and shared by the tests in a process, so it is cleared before the
        // size is set.
        engine::Screen::Reset();
        engine::Screen::SetSize(270, 480);
        m_engine = std::make_unique<engine::Engine>();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names: "Skies/FarZones" would otherwise become
        // nested folders instead of one flat name.
        std::replace(name.begin(), name.end(), '/', '_');
        m_tempDir = (std::filesystem::temp_directory_path() / "spellsling-render-tests" / name).string();
        // TearDown leaves the folder in place, so files from an earlier run are removed here
        // before a test can mistake them for its own.
        std::filesystem::remove_all(m_tempDir);
        std::filesystem::create_directories(m_tempDir);
    }

    void RenderTest::TearDown()
    {
        // The engine goes before the screen is reset, so its destruction still runs with the
        // test's screen size.
        m_engine.reset();
        engine::Screen::Reset();
    }

    bool RenderTest::TryStartOffscreen(std::string& error)
    {
        return Renderer().StartOffscreen(error);
    }

    engine::Camera& RenderTest::AddCamera(const engine::Vector3& position, const engine::Vector3& euler)
    {
        engine::GameObject* go = m_engine->GetScene().CreateGameObject("Camera");
        go->GetTransform().SetPosition(position);
        go->GetTransform().SetEulerAngles(euler);
        return *go->AddComponent<engine::Camera>();
    }

    engine::MeshRenderer& RenderTest::AddBox(const engine::Vector3& position, const engine::Color& color, float size)
    {
        engine::GameObject* go = m_engine->GetScene().CreateGameObject("Box");
        go->GetTransform().SetPosition(position);
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        // Each box gets a material of its own, so changing one box's material leaves the others as
        // they were.
        renderer->SetMaterial(std::make_shared<engine::Material>(color));
        renderer->SetSize(engine::Vector3(size));
        return *renderer;
    }

    void RenderTest::AddSun()
    {
        engine::GameObject* go = m_engine->GetScene().CreateGameObject("Sun");
        go->GetTransform().SetEulerAngles({50.0f, -30.0f, 0.0f});
        go->AddComponent<engine::Light>();
    }

    std::shared_ptr<engine::SkyMaterial> RenderTest::SetDaySky()
    {
        auto sky = std::make_shared<engine::SkyMaterial>();
        sky->SetTopColor({0.1f, 0.3f, 0.8f, 1.0f});
        sky->SetHorizonColor({0.8f, 0.9f, 1.0f, 1.0f});
        sky->SetBottomColor({0.3f, 0.3f, 0.3f, 1.0f});
        engine::RenderSettings::SetSkybox(sky);
        return sky;
    }

    engine::RenderSystem& RenderTest::Renderer()
    {
        return m_engine->GetSystem<engine::RenderSystem>();
    }

    std::string RenderTest::TempPath(const std::string& name) const
    {
        return (std::filesystem::path(m_tempDir) / name).string();
    }

    int ChannelDistance(engine::Color32 a, engine::Color32 b)
    {
        // The subtraction happens in int, so 10 - 200 gives -190 and a distance of 190 rather than
        // wrapping.
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
    }

    engine::Color32 ToColor32(const engine::Color& c)
    {
        // Clamping comes first because 1.2 would scale to 306 and wrap to 50 in a byte; clamped,
        // it gives 255. Rounding turns 0.5 (127.5) into 128.
        auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
}

/*
 * Checks a marker component that shows up as a coloured sphere only while the developer view is
 * switched on. Each marker sits under an offset parent, so the tests can tell world positions from
 * local ones. The gizmo pass is run directly to read the spheres, and a frame with a camera shows
 * whether they also reach the renderer as meshes.
 */
#include "tools/Gizmo.h"

#include "ToolsTestSupport.h"

#include "core/support/CoreTestSupport.h"
#include "engine/render/Gizmos.h"
#include "engine/render/OverlaySystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"

namespace
{
    class GizmoTest : public toolstest::ToolsTest
    {
    protected:
        // The parent stands at x = 10, so a local position of (1, 2, 3) must come out as (11, 2,
        // 3). The JSON overrides serialized fields; the default "{}" keeps the component's own
        // values.
        Gizmo* AddGizmo(const engine::Vector3& position, const std::string& json = "{}")
        {
            engine::GameObject* parent = m_engine->GetScene().CreateGameObject("Spawner");
            parent->GetTransform().SetPosition({10, 0, 0});
            engine::GameObject* go = m_engine->GetScene().CreateGameObject("Point", &parent->GetTransform());
            go->GetTransform().SetLocalPosition(position);
            auto* gizmo = go->AddComponent<Gizmo>();
            EXPECT_EQ(coretest::SetFields(*gizmo, json), "");
            return gizmo;
        }

        const std::vector<engine::OverlaySystem::PlacedSphere>& Spheres()
        {
            return m_engine->GetSystem<engine::OverlaySystem>().RunGizmoPass();
        }
    };
}

TEST_F(GizmoTest, DrawsNothingInTheNormalGame)
{
    AddGizmo({1, 2, 3});
    // With a camera present, a mesh count of 0 means the marker was left out, not that nothing was
    // being drawn.
    AddCamera({0, 0, -5});
    EXPECT_FALSE(engine::Gizmos::IsEnabled());
    EXPECT_TRUE(Spheres().empty());
    m_engine->RunFrames(1);
    EXPECT_EQ(Renderer().LastStats().MeshInstances, 0);
}

TEST_F(GizmoTest, DeveloperViewMarksTheWorldPositionWithItsColourAndSize)
{
    AddGizmo({1, 2, 3});
    AddGizmo({0, 0, 0}, R"({"m_color": [0, 0, 1, 1], "m_size": 2})");
    engine::Gizmos::SetEnabled(true);
    // A reference into the overlay system's list, so the spheres are compared before the next
    // frame runs. The first marker shows the defaults: red, radius 0.5.
    const auto& spheres = Spheres();
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_EQ(spheres[0].Center, engine::Vector3(11, 2, 3));
    EXPECT_FLOAT_EQ(spheres[0].Radius, 0.5f);
    EXPECT_EQ(spheres[0].Tint, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(spheres[1].Center, engine::Vector3(10, 0, 0));
    EXPECT_FLOAT_EQ(spheres[1].Radius, 2.0f);
    EXPECT_EQ(spheres[1].Tint, engine::Color(0, 0, 1, 1));

    // Each camera drawing takes the markers in as meshes.
    AddCamera({0, 0, -20});
    m_engine->RunFrames(1);
    EXPECT_EQ(Renderer().LastStats().MeshInstances, 2);
}

TEST_F(GizmoTest, SwitchedOffMarkerLeavesTheView)
{
    Gizmo* gizmo = AddGizmo({0, 0, 0});
    engine::Gizmos::SetEnabled(true);
    // Only the component is disabled; its object stays active and the developer view stays on.
    gizmo->SetEnabled(false);
    EXPECT_TRUE(Spheres().empty());
}

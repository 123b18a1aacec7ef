/*
 * Runs two small components in a real engine, stepping whole frames and then reading the
 * transforms back. One parameterised test lets an object drift under different time scales. The
 * other spins a parent and checks its child's world rotation and position after every frame. Both
 * share a fixture that owns the engine and registers the gameplay types before a test body adds
 * components.
 */
#include "core/CoreTypes.h"
#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "gameplay/FixRotation.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/Movement.h"

#include "core/support/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    constexpr float c_Frame = 1.0f / 60.0f;

    class SmallBehavioursTest : public ::testing::Test
    {
    protected:
        SmallBehavioursTest() { RegisterGameplayTypes(); }
        // The time scale is static, so it outlives the fixture; without this reset a case run at 0
        // would leave time stopped for the next test.
        ~SmallBehavioursTest() override { engine::Time::SetTimeScale(1.0f); }

        engine::Scene& Scene() { return m_engine.GetScene(); }

        // Declared ahead of the engine, so it is constructed first and destroyed last, spanning
        // the engine's whole life.
        engine::LogCapture m_log;
        engine::Engine m_engine;
    };

    struct DriftCase
    {
        float TimeScale;
        // World z after one unscaled second, from a start of 3 at -2 per second: a scale of 0.5
        // gives 3 - 2 * 0.5 = 2.
        float ExpectedZ;
    };

    class MovementTest : public SmallBehavioursTest, public ::testing::WithParamInterface<DriftCase>
    {
    };
}

TEST_P(MovementTest, DriftsByItsVelocityInGameTime)
{
    engine::GameObject* go = Scene().CreateGameObject("Cloud");
    go->GetTransform().SetPosition(engine::Vector3(1, 2, 3));
    go->GetTransform().SetEulerAngles(engine::Vector3(0, 90, 0)); // world axes, whatever the heading
    go->AddComponent<Movement>()->movementVector = engine::Vector3(0, 0, -2);
    engine::Time::SetTimeScale(GetParam().TimeScale);

    m_engine.RunFrames(60, c_Frame);

    const engine::Vector3 p = go->GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_NEAR(p.z, GetParam().ExpectedZ, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, MovementTest,
                         ::testing::Values(DriftCase{1.0f, 1.0f}, DriftCase{0.5f, 2.0f}, DriftCase{0.0f, 3.0f}));

namespace
{
    struct AxisCase
    {
        const char* Name;
        const char* Fields;
        // True when the child should keep the identity rotation, false when it should turn with
        // its parent.
        bool Held;
    };

    class FixRotationTest : public SmallBehavioursTest, public ::testing::WithParamInterface<AxisCase>
    {
    };
}

TEST_P(FixRotationTest, ChildEndsEveryFrameUnrotatedUnderASpinningParent)
{
    engine::GameObject* parent = Scene().CreateGameObject("Spinner");
    engine::GameObject* child = Scene().CreateGameObject("Label", &parent->GetTransform());
    child->GetTransform().SetLocalPosition(engine::Vector3(2, 1, 0));
    auto* fix = child->AddComponent<FixRotation>();
    ASSERT_EQ(coretest::SetFields(*fix, GetParam().Fields), "");

    for (int frame = 1; frame <= 20; ++frame)
    {
        // The yaw grows by 17 a frame and ends at 340, short of a full turn, so a held child and a
        // turning one differ in every frame.
        const engine::Quaternion spin = engine::math::Euler(0.0f, 17.0f * static_cast<float>(frame), 0.0f);
        parent->GetTransform().SetPositionAndRotation(engine::Vector3(0, 0, 0.5f * static_cast<float>(frame)), spin);
        m_engine.RunFrames(1, c_Frame);

        const engine::Quaternion expected = GetParam().Held ? engine::math::Identity() : spin;
        // A quaternion and its negation are the same rotation, so the absolute dot product is
        // compared with 1.
        EXPECT_NEAR(std::fabs(glm::dot(child->GetTransform().GetRotation(), expected)), 1.0f, 1e-5f) << "frame " << frame;
        const engine::Vector3 follow = engine::Vector3(0, 0, 0.5f * static_cast<float>(frame)) + spin * engine::Vector3(2, 1, 0);
        EXPECT_LT(glm::distance(child->GetTransform().GetPosition(), follow), 1e-4f) << "the position follows the parent";
    }
}

// The parent only yaws, yet the X and Z cases also expect identity: any one flag holds the whole
// rotation.
INSTANTIATE_TEST_SUITE_P(Axes, FixRotationTest,
                         ::testing::Values(AxisCase{"X", R"({"m_axisX": true})", true},
                                           AxisCase{"Y", R"({"m_axisY": true})", true},
                                           AxisCase{"Z", R"({"m_axisZ": true})", true},
                                           AxisCase{"All", R"({"m_axisX": true, "m_axisY": true, "m_axisZ": true})", true},
                                           AxisCase{"None", R"({})", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

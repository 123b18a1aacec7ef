/*
 * Builds a small physics scene around one Obstacle and checks how its two bodies answer hits,
 * whirlwind, ice, stone and fire. A test calls Build, marks a body with Hit, casts the spell and
 * lets game time pass before it reads the result. Hit comes first because the spells act on the
 * body it recorded as the current hit zone. Outcomes are read from the body (kinematic flag,
 * gravity, velocity, position, material) and from counts of named effects in the scene.
 */
#include "BulletWorld.h"

#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/Obstacle.h"

#include <algorithm>
#include <cmath>

using namespace gameplaytest;

namespace
{
    /// An obstacle of two 1 m boxes side by side at z = 6, 3 m above the ground, so a freed body
    /// can be watched in the air. Box "A" has a renderer of its own, box "B" none.
    class ObstacleTest : public BulletWorld
    {
    protected:
        // The prop stays inactive until its component, fields and both boxes are in place, so it
        // first becomes active complete. `extra` is pasted in just before the closing brace of the
        // JSON, so it has to begin with a comma. The return type must be void because gtest's
        // ASSERT macros return from the function they stand in.
        void Build(bool movable, const std::string& extra = "")
        {
            m_prop = GetScene().CreateGameObject("Prop");
            m_prop->SetActive(false);
            m_obstacle = m_prop->AddComponent<Obstacle>();
            const std::string fields = std::string(R"({"m_movable": )") + (movable ? "true" : "false") +
                R"(, "m_petrifyMaterial": {"asset": "materials/petrify"}, "m_iceMaterial": {"asset": "materials/freeze"},
                "m_burnMaterial": {"asset": "materials/burn"})" + extra + "}";
            ASSERT_EQ(SetFields(*m_obstacle, fields, m_library.get()), "");
            m_a = Box("A", {-1.0f, 3.0f, 6.0f}, true);
            m_b = Box("B", {1.0f, 3.0f, 6.0f}, false);
            m_prop->SetActive(true);
            Step();
        }

        engine::Rigidbody* Box(const std::string& name, const engine::Vector3& position, bool renderer)
        {
            engine::GameObject* go = GetScene().CreateGameObject(name, &m_prop->GetTransform());
            go->SetLayer(Layer("Obstacle"));
            go->GetTransform().SetPosition(position);
            auto* body = go->AddComponent<engine::Rigidbody>();
            go->AddComponent<engine::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
            if (renderer)
                go->AddComponent<engine::MeshRenderer>();
            return body;
        }

        // Needs a body with a renderer, since the component is used without a null check; of the
        // two boxes only A qualifies.
        std::shared_ptr<engine::Material> MaterialOf(const engine::Rigidbody& body) const
        {
            return body.GetGameObject().GetComponent<engine::Renderer>()->GetMaterial();
        }

        /// Game time in whole physics steps of 0.02 s.
        void Seconds(float seconds) { Step(static_cast<int>(std::lround(seconds / 0.02f))); }

        // Plain pointers do not turn null when their object is destroyed, so tests that shatter a
        // body also hold an engine::Ref to it and ask that instead.
        engine::GameObject* m_prop = nullptr;
        Obstacle* m_obstacle = nullptr;
        engine::Rigidbody* m_a = nullptr;
        engine::Rigidbody* m_b = nullptr;
    };
}

// The exact comparison of heights holds because a kinematic body is not moved by gravity. Half a
// second of free fall is 0.5 * 9.81 * 0.25, about 1.2 m, so B drops from 3 m to about 1.8 m, well
// under the 2.5 m limit, though only A was hit.
TEST_F(ObstacleTest, EveryBodyRestsKinematicUntilAHitFreesThemAll)
{
    Build(true);
    EXPECT_TRUE(m_a->IsKinematic());
    EXPECT_TRUE(m_b->IsKinematic());
    Seconds(0.5f);
    EXPECT_EQ(m_a->GetTransform().GetPosition().y, 3.0f);
    m_obstacle->Hit(m_a);
    EXPECT_EQ(m_obstacle->CurrentHitZone(), m_a);
    EXPECT_FALSE(m_a->IsKinematic());
    EXPECT_FALSE(m_b->IsKinematic());
    Seconds(0.5f);
    EXPECT_LT(m_b->GetTransform().GetPosition().y, 2.5f);
}

// One second outlasts the half-second delay of an ice shatter, so a late effect would be caught
// too. A's renderer was given no material, hence null shows that no spell put one on. The three
// counts can be summed because zero in total means zero for each.
TEST_F(ObstacleTest, FixedObstacleIgnoresHitsAndEverySpell)
{
    Build(false);
    m_obstacle->Hit(m_a);
    m_obstacle->Float();
    m_obstacle->Petrify(true);
    m_obstacle->Incinerate();
    Seconds(1.0f);
    EXPECT_EQ(m_obstacle->CurrentHitZone(), nullptr);
    EXPECT_TRUE(m_a->IsKinematic());
    EXPECT_TRUE(m_b->IsKinematic());
    EXPECT_EQ(m_a->GetTransform().GetPosition(), engine::Vector3(-1.0f, 3.0f, 6.0f));
    EXPECT_EQ(MaterialOf(*m_a), nullptr);
    EXPECT_EQ(Effects("whirlwind") + Effects("death-fire") + Effects("ice-explosion"), 0);
}

TEST_F(ObstacleTest, TurnOnCreationIsAWholeNumberOfDegreesAboutTheVerticalOnly)
{
    Build(true, R"(, "m_shouldRotate": true)");
    const engine::Vector3 euler = m_prop->GetTransform().GetLocalEulerAngles();
    EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 0.0f, 1e-3f);
    // Brings a negative angle into the range from 0 to 360: -37 becomes 323. Adding a full turn
    // cannot change whether the angle is whole.
    float yaw = euler.y < 0.0f ? euler.y + 360.0f : euler.y;
    EXPECT_NEAR(yaw, std::round(yaw), 1e-2f);
}

namespace
{
    // One sample for the lift test, where Factor scales the starting lift of 10: 0.25 stands for
    // 2.5.
    struct LiftPhase
    {
        /// Game time since the whirlwind hit, the middle of a phase. [Units: s]
        float At;
        /// Lift in multiples of its starting value.
        float Factor;
    };

    class ObstacleLift : public ObstacleTest, public ::testing::WithParamInterface<LiftPhase>
    {
    };
}

// For the 1.24 s sample the factor 0.5 gives a lift of 5 and an expected speed of 9.81 * 5 =
// 49.05. The tolerance grows with the lift, from 0.45 there to 6.45 at the lift of 125 in the last
// phase.
TEST_P(ObstacleLift, WhirlwindLiftsTheStruckBodyInFourPhasesWithoutGravity)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Float();
    Seconds(GetParam().At);
    const float lift = 10.0f * GetParam().Factor;
    EXPECT_NEAR(m_obstacle->UpForce(), lift, 1e-4f);
    EXPECT_FALSE(m_a->GetUseGravity());
    // The velocity is set every frame, whatever the mass: up at the lift times gravity.
    EXPECT_NEAR(m_a->GetVelocity().y, 9.81f * lift, 0.05f * lift + 0.2f);
    EXPECT_NEAR(m_a->GetVelocity().x, 0.0f, 0.05f);
}

// gtest allows no decimal point in a test name, so the time is written in hundredths: 0.5 s
// becomes At50.
INSTANTIATE_TEST_SUITE_P(Phases, ObstacleLift,
                         ::testing::Values(LiftPhase{0.5f, 1.0f}, LiftPhase{1.24f, 0.5f}, LiftPhase{1.74f, 0.25f},
                                           LiftPhase{3.5f, 12.5f}),
                         [](const auto& info) { return "At" + std::to_string(static_cast<int>(info.param.At * 100)); });

// By 5.1 s all four phases are over. The second Hit and Float repeat the first pair exactly, so
// the unchanged height shows that a body is lifted by a whirlwind once.
TEST_F(ObstacleTest, AfterTheLiftEndsTheBodyHoversAndASecondWhirlwindLeavesItStill)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Float();
    Seconds(5.1f);
    EXPECT_EQ(m_obstacle->UpForce(), 0.0f);
    const float height = m_a->GetTransform().GetPosition().y;
    EXPECT_GT(height, 3.0f);
    m_obstacle->Hit(m_a);
    m_obstacle->Float();
    Seconds(2.0f);
    EXPECT_EQ(m_obstacle->UpForce(), 0.0f);
    EXPECT_NEAR(m_a->GetTransform().GetPosition().y, height, 1e-3f);
}

TEST_F(ObstacleTest, PlainHitOnALiftedBodyStopsTheLiftAndLeavesItDriftingWithoutGravity)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Float();
    Seconds(0.5f);
    m_obstacle->Hit(m_a);
    // Read after the second hit, so only the drift that follows is judged. Gravity would take 9.81
    // off the speed within the second, far more than the 0.05 allowed.
    const engine::Vector3 velocity = m_a->GetVelocity();
    Seconds(1.0f);
    EXPECT_FALSE(m_a->GetUseGravity());
    // No lift resets it and no gravity pulls: it keeps the speed it had.
    EXPECT_NEAR(m_a->GetVelocity().y, velocity.y, 0.05f);
}

TEST_F(ObstacleTest, IceFreezesALiftedBodyInMidAirAndShattersItHalfASecondLaterLeavingTheRest)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Float();
    Seconds(0.5f);
    m_obstacle->Petrify(true);
    const engine::Vector3 frozenAt = m_a->GetTransform().GetPosition();
    EXPECT_TRUE(m_a->IsKinematic());
    EXPECT_EQ(MaterialOf(*m_a), MaterialAsset("materials/freeze"));
    // Frost on the frozen body alone, which goes with it.
    EXPECT_EQ(Effects("frost"), 1);
    const auto& onBody = m_a->GetTransform().Children();
    EXPECT_EQ(std::count_if(onBody.begin(), onBody.end(),
                            [](const engine::Transform* t) { return t->GetGameObject().GetName() == "frost"; }),
              1);
    // The shatter destroys the body, so from here on it is followed through a Ref. The two waits
    // bracket the half-second delay: after 0.46 s it is still whole, after 0.52 s it is gone.
    engine::Ref<engine::Rigidbody> a = m_a;
    Seconds(0.46f);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetTransform().GetPosition(), frozenAt);
    EXPECT_EQ(Effects("ice-explosion"), 0);
    Seconds(0.06f);
    EXPECT_FALSE(a);
    EXPECT_EQ(Effects("ice-explosion"), 1);
    ASSERT_NE(m_b, nullptr);
    EXPECT_EQ(m_b->GetGameObject().GetTransform().GetParent(), &m_prop->GetTransform());
}

// The ice is cast on A, but B is hit 0.2 s later, before the shatter falls due at 0.5 s. The
// shatter looks up the hit zone at that moment, so B is destroyed and A survives.
TEST_F(ObstacleTest, ShatterTakesTheBodyRecordedWhenItComesDue)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Petrify(true);
    Seconds(0.2f);
    m_obstacle->Hit(m_b);
    engine::Ref<engine::Rigidbody> a = m_a;
    engine::Ref<engine::Rigidbody> b = m_b;
    Seconds(0.4f);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}

// Two shatters are pending for the same body. The first destroys it and leaves the hit zone null,
// so the second adds no explosion, and the later whirlwind and fire find nothing to act on.
TEST_F(ObstacleTest, SecondShatterOfABodyAlreadyGoneDoesNothing)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Petrify(true);
    m_obstacle->Petrify(true);
    Seconds(0.6f);
    EXPECT_EQ(Effects("ice-explosion"), 1);
    EXPECT_EQ(m_obstacle->CurrentHitZone(), nullptr);
    m_obstacle->Float();
    m_obstacle->Incinerate();
    EXPECT_EQ(Effects("whirlwind") + Effects("death-fire"), 0);
}

// Stone has no timed shatter, so A is still there a full second later. Hitting B frees A as well
// because a hit frees every body of the obstacle.
TEST_F(ObstacleTest, LaterHitFreesABodyFrozenByStoneWhichKeepsItsStoneMaterial)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Petrify(false);
    EXPECT_EQ(Effects("frost"), 0) << "stone is not ice";
    Seconds(0.5f);
    EXPECT_TRUE(m_a->IsKinematic());
    const float frozenHeight = m_a->GetTransform().GetPosition().y;
    m_obstacle->Hit(m_b);
    EXPECT_FALSE(m_a->IsKinematic());
    Seconds(0.5f);
    EXPECT_LT(m_a->GetTransform().GetPosition().y, frozenHeight - 0.5f);
    EXPECT_EQ(MaterialOf(*m_a), MaterialAsset("materials/petrify"));
}

// B is the box without a renderer, so there is nothing to put a material on. A's material staying
// null shows that the spells do not fall back on the neighbour.
TEST_F(ObstacleTest, StoneAndFireOnABodyWithoutARendererStillFreezeAndBurnIt)
{
    Build(true);
    m_obstacle->Hit(m_b);
    m_obstacle->Petrify(false);
    EXPECT_TRUE(m_b->IsKinematic());
    m_obstacle->Incinerate();
    EXPECT_EQ(Effects("death-fire"), 1);
    EXPECT_EQ(MaterialOf(*m_a), nullptr);
}

TEST_F(ObstacleTest, FireSpawnsTheBurningEffectUnattachedAndPutsTheBurnMaterialOn)
{
    Build(true);
    m_obstacle->Hit(m_a);
    m_obstacle->Incinerate();
    EXPECT_EQ(MaterialOf(*m_a), MaterialAsset("materials/burn"));
    EXPECT_EQ(Effects("death-fire"), 1);
    // With no child under the body, the fire must have been placed elsewhere in the scene, unlike
    // frost, which hangs on the body it covers.
    EXPECT_EQ(m_a->GetGameObject().GetTransform().GetChildCount(), 0);
    EXPECT_FALSE(m_a->IsKinematic());
}

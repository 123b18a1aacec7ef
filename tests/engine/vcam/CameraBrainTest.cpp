/*
 * Checks which virtual camera the brain picks and how its view reaches the rendering camera. Tests
 * place virtual cameras with the fixture's helper, change priorities, flags or targets, and run
 * frames; the brain then writes the chosen position, rotation and field of view to the real
 * camera, where they are read back. The first pick cuts and later changes blend, so tests about
 * poses set the blend time to zero or rely on that first cut. Follow, look-at and noise are
 * checked through the same path.
 */
#include "VcamTestSupport.h"

#include "engine/scene/Transform.h"

#include <vector>

using vcamtest::ExpectNear;
using vcamtest::VcamTest;

namespace
{
    struct CameraSetup
    {
        int Priority;
        // Active switches the whole object and Enabled just the component; either one being off
        // takes the camera out of the choice.
        bool Active;
        bool Enabled;
    };

    struct PickCase
    {
        const char* Name;
        std::vector<CameraSetup> Cameras;
        int Expected; // index of the camera shown, -1 for none
    };

    // Indexed by a camera's place in its row, so a row can hold at most three cameras.
    const char* const c_Names[] = {"V0", "V1", "V2"};

    // VcamTest derives from the plain Test class, so the parameter is mixed in through
    // WithParamInterface instead of TestWithParam.
    class BrainPick : public VcamTest, public ::testing::WithParamInterface<PickCase>
    {
    };
}

TEST_P(BrainPick, ShowsTheActiveEnabledCameraOfHighestPriority)
{
    const PickCase& c = GetParam();
    std::vector<engine::VirtualCamera*> cameras;
    for (size_t i = 0; i < c.Cameras.size(); ++i)
    {
        const CameraSetup& s = c.Cameras[i];
        // Position and field of view differ for each index: x is 1, 6, 11 and the angle 40, 50,
        // 60. The pose shown thus identifies a single camera.
        engine::VirtualCamera* vcam =
            AddVirtualCamera(c_Names[i], {static_cast<float>(i) * 5.0f + 1.0f, 2.0f, 0.0f}, s.Priority,
                             40.0f + static_cast<float>(i) * 10.0f);
        // Flags are applied after creation, so the cameras first come up in index order. The tie
        // row depends on this: V0 and V1 share priority 10, and V1 came later.
        vcam->SetEnabled(s.Enabled);
        vcam->GetGameObject().SetActive(s.Active);
        cameras.push_back(vcam);
    }
    // No virtual camera stands here, so finding the camera at this spot later means the brain left
    // it alone.
    m_camera->GetTransform().SetPosition({-7.0f, -7.0f, -7.0f});
    // One frame is enough, because the first pick is not blended.
    m_engine.RunFrames(1);

    if (c.Expected < 0)
    {
        EXPECT_EQ(m_brain->ActiveVirtualCamera(), nullptr);
        ExpectNear(CameraPosition(), {-7.0f, -7.0f, -7.0f});
        return;
    }
    const engine::VirtualCamera* expected = cameras[static_cast<size_t>(c.Expected)];
    EXPECT_EQ(m_brain->ActiveVirtualCamera(), expected);
    ExpectNear(CameraPosition(), expected->GetTransform().GetPosition());
    EXPECT_FLOAT_EQ(m_camera->GetFieldOfView(), expected->GetFieldOfView());
}

// Negative priorities compete like any others, so -1 beats -3 and zero is no threshold. In the
// last row one camera has its object off and the other its component, so both ways of being out
// are covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrainPick,
    ::testing::Values(PickCase{"HighestWins", {{0, true, true}, {10, true, true}, {5, true, true}}, 1},
                      PickCase{"InactiveObjectIsSkipped", {{0, true, true}, {10, false, true}, {5, true, true}}, 2},
                      PickCase{"DisabledCameraIsSkipped", {{0, true, true}, {10, true, false}, {5, true, true}}, 2},
                      PickCase{"TieGoesToTheLastActivated", {{10, true, true}, {10, true, true}, {0, true, true}}, 1},
                      PickCase{"NegativePrioritiesStillShow", {{-3, true, true}, {-1, true, true}}, 1},
                      PickCase{"NothingToShowLeavesTheCamera", {{10, false, true}, {10, true, false}}, -1}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.Name); });

TEST_F(VcamTest, ReactivatedCameraWinsATieAgain)
{
    engine::VirtualCamera* a = AddVirtualCamera("A", {0, 0, 0}, 10);
    engine::VirtualCamera* b = AddVirtualCamera("B", {4, 0, 0}, 10);
    // With no blend, the new camera's full pose is on screen after a single frame.
    m_brain->SetBlendTime(0.0f);
    m_engine.RunFrames(1);
    EXPECT_EQ(m_brain->ActiveVirtualCamera(), b);
    // Off and on again makes A the latest to be activated while priorities stay equal. No frame
    // runs in between, so the order has to be noted at activation and can't be found by comparing
    // one frame with the next.
    a->GetGameObject().SetActive(false);
    a->GetGameObject().SetActive(true);
    m_engine.RunFrames(1);
    EXPECT_EQ(m_brain->ActiveVirtualCamera(), a);
    ExpectNear(CameraPosition(), {0, 0, 0});
}

TEST_F(VcamTest, FirstPickCutsThenAChangeBlendsOverTheBlendTime)
{
    AddVirtualCamera("A", {0, 1, 0}, 10, 60.0f);
    engine::VirtualCamera* b = AddVirtualCamera("B", {12, 1, 0}, 0, 90.0f);
    b->GetTransform().SetRotation(engine::math::Euler(0, 90, 0));
    m_brain->SetBlendTime(0.5f);
    // There is no earlier view to blend from, so the first frame lands on A exactly.
    m_engine.RunFrames(1);
    EXPECT_FALSE(m_brain->IsBlending());
    ExpectNear(CameraPosition(), {0, 1, 0});

    // Raising the priority above A's 10 is enough to start the switch; B is not activated anew.
    b->SetPriority(20);
    m_engine.RunFrames(1);
    EXPECT_EQ(m_brain->ActiveVirtualCamera(), b);
    EXPECT_TRUE(m_brain->IsBlending());
    // Halfway through the blend (15 frames of 1/60 s) the camera is between the two.
    m_engine.RunFrames(15);
    const engine::Vector3 mid = CameraPosition();
    // The bounds are wide on purpose: they show that position, angle and yaw are all under way
    // without fixing the shape of the blend curve.
    EXPECT_GT(mid.x, 1.0f);
    EXPECT_LT(mid.x, 11.0f);
    EXPECT_GT(m_camera->GetFieldOfView(), 61.0f);
    EXPECT_LT(m_camera->GetFieldOfView(), 89.0f);
    const float yaw = engine::math::ToEuler(m_camera->GetTransform().GetRotation()).y;
    EXPECT_GT(yaw, 5.0f);
    EXPECT_LT(yaw, 85.0f);

    // The blend lasts 30 frames. With the 1 and 15 already run this makes 32, so a rounding error
    // in the summed time can't leave it unfinished.
    m_engine.RunFrames(16);
    EXPECT_FALSE(m_brain->IsBlending());
    ExpectNear(CameraPosition(), {12, 1, 0});
    EXPECT_FLOAT_EQ(m_camera->GetFieldOfView(), 90.0f);
}

TEST_F(VcamTest, BlendStandsStillAtTimeScaleZeroUnlessItIgnoresTimeScale)
{
    AddVirtualCamera("A", {0, 0, 0}, 10);
    engine::VirtualCamera* b = AddVirtualCamera("B", {10, 0, 0}, 0);
    // Lets the brain settle on A first; otherwise B would be the first pick and cut in without a
    // blend.
    m_engine.RunFrames(1);
    b->SetPriority(20);
    engine::Time::SetTimeScale(0.0f);
    // A full second of real frames passes while scaled time stands still, so the blend must not
    // advance at all.
    m_engine.RunFrames(60);
    EXPECT_TRUE(m_brain->IsBlending());
    EXPECT_NEAR(CameraPosition().x, 0.0f, 1e-4f);

    m_brain->SetIgnoreTimeScale(true);
    // Slightly more than half a second of unscaled time, enough to finish the default blend from
    // its start.
    m_engine.RunFrames(31);
    // Set through a static call and not on the fixture's engine, so the scale is put back before
    // the test ends.
    engine::Time::SetTimeScale(1.0f);
    EXPECT_FALSE(m_brain->IsBlending());
    EXPECT_NEAR(CameraPosition().x, 10.0f, 1e-4f);
}

TEST_F(VcamTest, DisabledBrainLeavesTheCameraWhereItIs)
{
    engine::VirtualCamera* a = AddVirtualCamera("A", {3, 3, 3}, 10);
    // Switched off before any frame has run, so the brain has picked nothing yet and its first
    // pick after being enabled is a cut.
    m_brain->SetEnabled(false);
    m_camera->GetTransform().SetPosition({-1, -1, -1});
    m_engine.RunFrames(3);
    ExpectNear(CameraPosition(), {-1, -1, -1});
    m_brain->SetEnabled(true);
    m_engine.RunFrames(1);
    EXPECT_EQ(m_brain->ActiveVirtualCamera(), a);
    ExpectNear(CameraPosition(), {3, 3, 3});
}

TEST_F(VcamTest, FollowingCameraGoesWhereItsTargetTravels)
{
    engine::GameObject* player = m_engine.GetScene().CreateGameObject("Player");
    engine::VirtualCamera* vcam = AddVirtualCamera("Menu", {0, 0, 0}, 10);
    vcam->SetFollow(&player->GetTransform());
    vcam->SetFollowOffset({0, 4, -6});
    vcam->SetFollowRotation({20, 0, 0});
    m_brain->SetBlendTime(0.0f);

    // A yaw of 90 degrees turns the offset (0, 4, -6) into (-6, 4, 0); added to (5, 0, 30) that
    // gives (-1, 4, 30).
    player->GetTransform().SetPositionAndRotation({5, 0, 30}, engine::math::Euler(0, 90, 0));
    m_engine.RunFrames(1);
    // Behind the player is -x once it faces +x.
    ExpectNear(CameraPosition(), {-1, 4, 30});
    const engine::Vector3 forward = m_camera->GetTransform().Forward();
    // The follow rotation pitches the view 20 degrees down, so x is about cos 20 = 0.94 and y
    // about -sin 20 = -0.34.
    EXPECT_GT(forward.x, 0.9f);
    EXPECT_LT(forward.y, -0.3f);

    // With no rotation the offset is added as it stands: (0, 0, 50) plus (0, 4, -6) is (0, 4, 44).
    player->GetTransform().SetPositionAndRotation({0, 0, 50}, engine::math::Identity());
    m_engine.RunFrames(1);
    ExpectNear(CameraPosition(), {0, 4, 44});
}

TEST_F(VcamTest, LookTargetTurnsTheCameraTowardsIt)
{
    engine::GameObject* target = m_engine.GetScene().CreateGameObject("Target");
    target->GetTransform().SetPosition({0, 0, 10});
    engine::VirtualCamera* vcam = AddVirtualCamera("Watch", {10, 0, 10}, 10);
    vcam->SetLookAt(&target->GetTransform());
    m_engine.RunFrames(1);
    // From (10, 0, 10) the target at (0, 0, 10) lies straight along -x. A look target turns the
    // camera but, as the next check shows, doesn't move it.
    ExpectNear(m_camera->GetTransform().Forward(), {-1, 0, 0});
    ExpectNear(CameraPosition(), {10, 0, 10});
}

TEST_F(VcamTest, NoiseShakesTheShownViewOnlyWhileItsGainsAreUp)
{
    engine::VirtualCamera* vcam = AddVirtualCamera("A", {0, 2, 0}, 10);
    auto* noise = vcam->GetGameObject().AddComponent<engine::VirtualCameraNoise>();
    noise->SetAmplitudeGain(0.0f);
    noise->SetFrequencyGain(0.0f);
    m_engine.RunFrames(30);
    ExpectNear(CameraPosition(), {0, 2, 0});

    noise->SetAmplitudeGain(1.0f);
    noise->SetFrequencyGain(3.0f);
    float largest = 0.0f;
    // The noise can pass near zero in any one frame, so the largest distance over a second is
    // taken.
    for (int i = 0; i < 60; ++i)
    {
        m_engine.RunFrames(1);
        largest = std::max(largest, engine::math::Distance(CameraPosition(), {0, 2, 0}));
    }
    // The upper bound checked next is the diagonal of 5 cm on two axes, about 0.0707, rounded up a
    // little.
    EXPECT_GT(largest, 0.005f);
    // The default profile moves at most 5 cm on x and y.
    EXPECT_LE(largest, 0.0708f);
    // The virtual camera's own object never moves; only the shown pose shakes.
    ExpectNear(vcam->GetTransform().GetPosition(), {0, 2, 0});
}

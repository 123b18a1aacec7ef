/*
 * Checks how the camera manager picks a virtual camera, by name or through a state change, and how
 * it shakes the view. Switching works through priorities, which the brain reads when a frame runs
 * to choose its camera. A shake takes one of two roads: with an enabled brain it drives the noise
 * on the virtual cameras, otherwise a routine moves the rendering camera itself. Build must be
 * called first in a test, since it creates the cameras and the manager that the fixture's pointers
 * and checks refer to.
 */
#include "fx/CameraManager.h"

#include "FxTestSupport.h"

#include "core/StateManager.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "engine/vcam/VirtualCameraNoise.h"

#include <array>
#include <string>
#include <vector>

using engine::Vector3;
using engine::VirtualCamera;
using Vexa::FX::CameraManager;

namespace
{
    // None leaves the component out, Disabled adds it and switches it off. The two must behave
    // alike, which is why both run through the position shake tests.
    enum class BrainSetup
    {
        None,
        Enabled,
        Disabled,
    };

    /// A state manager, the rendering camera (with or without a brain) and a manager whose
    /// container holds four cameras: "Menu", "Game" (inactive), "Dup" and "Dup" (inactive, no noise).
    class CameraManagerTest : public fxtest::FxTest
    {
    protected:
        // Made before Build adds the manager, so the state manager is already in the scene when
        // the manager becomes active.
        CameraManagerTest() { m_states = GetScene().CreateGameObject("StateManager")->AddComponent<Vexa::Core::StateManager>(); }

        // The links are the text of a JSON array and go into the manager's fields as they stand.
        // Without the container the four cameras are still created and links can still name them
        // by path; just the manager's own reference to their root is left out.
        CameraManager* Build(BrainSetup brain, const std::string& links, bool container = true)
        {
            engine::GameObject* cam = GetScene().CreateGameObject("MainCamera");
            // Away from the origin, so a shake that put the camera back to zero would not pass for
            // one that returned it to its start.
            cam->GetTransform().SetLocalPosition(m_start);
            m_camera = cam->AddComponent<engine::Camera>();
            if (brain != BrainSetup::None)
            {
                m_brain = cam->AddComponent<engine::CameraBrain>();
                m_brain->SetEnabled(brain == BrainSetup::Enabled);
            }

            engine::GameObject* go = GetScene().CreateGameObject("CameraManager");
            // The object stays off until the cameras and fields are in place, so whatever the
            // manager does on activation finds them. Switching it on earlier would start it with
            // no links and no container.
            go->SetActive(false);
            auto* manager = go->AddComponent<CameraManager>();
            engine::GameObject* root = GetScene().CreateGameObject("VirtualCameras", &go->GetTransform());
            const std::array<const char*, 4> names = {"Menu", "Game", "Dup", "Dup"};
            for (size_t i = 0; i < names.size(); ++i)
            {
                engine::GameObject* v = GetScene().CreateGameObject(names[i], &root->GetTransform());
                v->GetTransform().SetPosition({static_cast<float>(i), 1.0f, 0.0f});
                auto* vcam = v->AddComponent<VirtualCamera>();
                // Neither 10 nor 0, the two values a switch writes, so a camera that no switch has
                // touched can be told apart.
                vcam->SetPriority(5);
                if (i != 3)
                    v->AddComponent<engine::VirtualCameraNoise>();
                v->SetActive(i == 0 || i == 2);
                m_vcams.push_back(vcam);
            }
            std::string json = "{\"m_autolinkedCameras\": " + links;
            if (container)
                json += ", \"m_virtualCameras\": {\"path\": \"VirtualCameras\"}";
            json += "}";
            // SetFields returns the text of what went wrong, so an empty result means that every
            // field was accepted.
            EXPECT_EQ(coretest::SetFields(*manager, json), "");
            go->SetActive(true);
            return manager;
        }

        // The whole text must match, not a part of it, and lines of other levels do not count.
        int Warnings(const std::string& text) const
        {
            int n = 0;
            for (const engine::LogLine& line : m_log.Lines())
                n += line.Level == engine::LogLevel::Warning && line.Text == text;
            return n;
        }

        float Distance() const { return engine::math::Distance(m_camera->GetTransform().GetLocalPosition(), m_start); }

        Vexa::Core::StateManager* m_states = nullptr;
        engine::Camera* m_camera = nullptr;
        engine::CameraBrain* m_brain = nullptr;
        std::vector<VirtualCamera*> m_vcams;
        const Vector3 m_start{0.5f, 1.5f, -3.0f};
    };

    struct SwitchCase
    {
        const char* Name;
        const char* Target;
        // Expected priorities in creation order: Menu, Game, first Dup, second Dup.
        std::array<int, 4> Priorities;
        int Current; // index into the cameras, -1 for none
    };

    class SwitchByName : public CameraManagerTest, public ::testing::WithParamInterface<SwitchCase>
    {
    };
}

TEST_P(SwitchByName, GivesTheNamedCameraTenAndEveryOtherZero)
{
    const SwitchCase& c = GetParam();
    CameraManager* manager = Build(BrainSetup::Enabled, "[]");
    manager->SwitchToVirtualCamera(c.Target);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_vcams[i]->GetPriority(), c.Priorities[i]) << "camera " << i;
    EXPECT_EQ(manager->GetCurrentCamera(), c.Current < 0 ? nullptr : m_vcams[static_cast<size_t>(c.Current)]);
    // A switch activates what it picks and deactivates nothing.
    for (size_t i = 0; i < 4; ++i)
    {
        // Picked follows from the expected priority. For "Game", camera 1 is picked and gets
        // switched on, 0 and 2 stay on because they were, and 3 stays off.
        const bool picked = c.Priorities[i] == CameraManager::c_ActivePriority;
        const bool wasActive = i == 0 || i == 2;
        EXPECT_EQ(m_vcams[i]->GetGameObject().ActiveSelf(), picked || wasActive) << "camera " << i;
    }
}

// With a shared name both cameras get 10 and the later one, index 3, becomes current. An unknown
// name still takes every camera down to 0, so a failed switch is not without effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchByName,
    ::testing::Values(SwitchCase{"InactiveSecondCamera", "Game", {0, 10, 0, 0}, 1},
                      SwitchCase{"FirstCamera", "Menu", {10, 0, 0, 0}, 0},
                      SwitchCase{"SameNameTwiceLastIsCurrent", "Dup", {0, 0, 10, 10}, 3},
                      SwitchCase{"UnknownNameLeavesNoneCurrent", "Cinematic", {0, 0, 0, 0}, -1},
                      SwitchCase{"NamesAreCaseSensitive", "game", {0, 0, 0, 0}, -1}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.Name); });

TEST_F(CameraManagerTest, CollectsInactiveCamerasInHierarchyOrderAndFindsTheFirstByName)
{
    CameraManager* manager = Build(BrainSetup::Enabled, "[]");
    EXPECT_EQ(manager->VirtualCameras(), m_vcams);
    EXPECT_EQ(manager->GetVirtualCamera("Game"), m_vcams[1]);
    // A lookup gives the first of two equal names, while a switch to that name makes the last one
    // current.
    EXPECT_EQ(manager->GetVirtualCamera("Dup"), m_vcams[2]);
    EXPECT_EQ(manager->GetVirtualCamera("Nope"), nullptr);
    EXPECT_EQ(manager->GetBrain(), m_brain);
    EXPECT_EQ(manager->GetTargetCamera(), m_camera);
    EXPECT_EQ(manager->GetCurrentCamera(), nullptr);
}

TEST_F(CameraManagerTest, UnknownNameAfterASwitchKeepsTheCurrentCamera)
{
    CameraManager* manager = Build(BrainSetup::Enabled, "[]");
    manager->SwitchToVirtualCamera("Game");
    manager->SwitchToVirtualCamera("Cinematic");
    EXPECT_EQ(manager->GetCurrentCamera(), m_vcams[1]);
    // The current camera and the priorities can disagree: the failed switch sets all priorities to
    // 0 but leaves the remembered camera as it was.
    EXPECT_EQ(m_vcams[1]->GetPriority(), 0);
}

TEST_F(CameraManagerTest, StateChangesSwitchThroughTheLinksAndTheLastLinkWins)
{
    // Two links answer to "game". They are applied in list order, so Menu gets 10 first, then the
    // Game link sets it back to 0 and takes over.
    CameraManager* manager = Build(BrainSetup::Enabled, R"([
        {"StateId": "menu", "VirtualCamera": {"path": "VirtualCameras/Menu"}},
        {"StateId": "game", "VirtualCamera": {"path": "VirtualCameras/Menu"}},
        {"StateId": "game", "VirtualCamera": {"path": "VirtualCameras/Game"}}])");
    m_states->ChangeState("menu");
    EXPECT_EQ(manager->GetCurrentCamera(), m_vcams[0]);
    // The manager's own choice is visible at once, but the brain follows when a frame runs.
    m_engine.RunFrames(1);
    EXPECT_EQ(m_brain->ActiveVirtualCamera(), m_vcams[0]);

    m_states->ChangeState("game");
    EXPECT_EQ(manager->GetCurrentCamera(), m_vcams[1]);
    EXPECT_EQ(m_vcams[0]->GetPriority(), 0);
    EXPECT_EQ(m_vcams[1]->GetPriority(), 10);
    EXPECT_TRUE(m_vcams[1]->GetGameObject().ActiveSelf());
    m_engine.RunFrames(1);
    EXPECT_EQ(m_brain->ActiveVirtualCamera(), m_vcams[1]);

    // A state without a link changes nothing.
    m_states->ChangeState("success");
    EXPECT_EQ(manager->GetCurrentCamera(), m_vcams[1]);
    EXPECT_EQ(m_vcams[1]->GetPriority(), 10);
}

TEST_F(CameraManagerTest, WithoutAContainerEveryLinkedSwitchWarnsAndNothingIsFound)
{
    CameraManager* manager = Build(BrainSetup::Enabled, R"([
        {"StateId": "menu", "VirtualCamera": {"path": "VirtualCameras/Menu"}},
        {"StateId": "menu", "VirtualCamera": {"path": "VirtualCameras/Game"}}])",
                                   false);
    m_states->ChangeState("menu");
    // One warning for each matching link, not one for the state change, and the priorities keep
    // the 5 from Build.
    EXPECT_EQ(Warnings("No Virtual Cameras root defined"), 2);
    EXPECT_EQ(manager->GetVirtualCamera("Menu"), nullptr);
    EXPECT_EQ(manager->GetCurrentCamera(), nullptr);
    EXPECT_EQ(m_vcams[0]->GetPriority(), 5);
    manager->Noise(3.0f, 4.0f);
    // Noise finds its cameras through the container as well, so the gain keeps the value it had,
    // 1, and not the 3 passed in.
    EXPECT_FLOAT_EQ(m_vcams[0]->GetNoise()->GetAmplitudeGain(), 1.0f);
}

TEST_F(CameraManagerTest, ShakeWithABrainRunsTheNoiseForItsDurationThenStopsIt)
{
    CameraManager* manager = Build(BrainSetup::Enabled, "[]");
    ASSERT_TRUE(manager->UsesVirtualCameras());
    manager->Shake(0.5f, 2.0f);
    // Stops before index 3, whose GetNoise returns null. With a brain the second argument of Shake
    // arrives as the frequency gain, not as a distance.
    auto expectGains = [&](float amplitude, float frequency) {
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(m_vcams[i]->GetNoise()->GetAmplitudeGain(), amplitude) << "camera " << i;
            EXPECT_FLOAT_EQ(m_vcams[i]->GetNoise()->GetFrequencyGain(), frequency) << "camera " << i;
        }
    };
    expectGains(1.0f, 2.0f);
    // At 60 frames a second 28 frames are 0.47 s, just inside the half second. Four more make 0.53
    // s, when both gains must be 0.
    m_engine.RunFrames(28);
    expectGains(1.0f, 2.0f);
    m_engine.RunFrames(4);
    expectGains(0.0f, 0.0f);
    // The camera without noise is skipped, and no position jitter ran on the side.
    EXPECT_EQ(m_vcams[3]->GetNoise(), nullptr);
    EXPECT_EQ(manager->RunningRoutineCount("ApplyShake"), 0);
}

class PositionShake : public CameraManagerTest, public ::testing::WithParamInterface<BrainSetup>
{
};

TEST_P(PositionShake, JittersTheCameraExactlyAmplitudeAwayEveryFrameThenPutsItBack)
{
    CameraManager* manager = Build(GetParam(), "[]");
    ASSERT_FALSE(manager->UsesVirtualCameras());
    manager->Shake(0.5f, 0.3f);
    EXPECT_EQ(manager->RunningRoutineCount("ApplyShake"), 1);
    std::vector<Vector3> seen;
    // The first reading comes before any frame has run, so Shake must move the camera at once. The
    // last comes after 28 frames, still within 0.5 s. The distance stays at 0.3 because each
    // offset is taken from the start; adding it to the previous position would let the camera
    // wander off.
    for (int frame = 0; frame < 29; ++frame)
    {
        const float d = Distance();
        // The direction may be degenerate (then the camera sits at the start), never anything else.
        EXPECT_TRUE(std::abs(d - 0.3f) < 1e-5f || d < 1e-6f) << "frame " << frame << ": " << d;
        seen.push_back(m_camera->GetTransform().GetLocalPosition());
        m_engine.RunFrames(1);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    // The loop has run 29 frames, so these three bring it to 32, or 0.53 s, past the end of the
    // shake.
    m_engine.RunFrames(3);
    EXPECT_EQ(manager->RunningRoutineCount("ApplyShake"), 0);
    EXPECT_EQ(m_camera->GetTransform().GetLocalPosition(), m_start);
}

INSTANTIATE_TEST_SUITE_P(WithoutAWorkingBrain, PositionShake, ::testing::Values(BrainSetup::None, BrainSetup::Disabled));

TEST_F(CameraManagerTest, PositionShakeDrawsThreeNumbersAFrameAndNoneForAZeroDuration)
{
    CameraManager* manager = Build(BrainSetup::None, "[]");
    // Random is one shared sequence, so a draw made for a shake of no length would shift the
    // numbers every later user gets.
    const uint64_t draws = engine::Random::DrawCount();
    manager->Shake(0.0f, 0.3f);
    EXPECT_EQ(engine::Random::DrawCount(), draws);
    EXPECT_EQ(m_camera->GetTransform().GetLocalPosition(), m_start);

    // The same seed gives the same first offset: three uniform draws in x, y, z order.
    engine::Random::InitState(99);
    // Separate declarators are evaluated from left to right, so r1, r2 and r3 are surely the draws
    // for x, y and z. Seeding again below replays the same three for Shake.
    const float r1 = engine::Random::Value(), r2 = engine::Random::Value(), r3 = engine::Random::Value();
    engine::Random::InitState(99);
    manager->Shake(1.0f, 0.3f);
    // 2r - 1 spreads a draw from 0..1 over -1..1, so 0.75 becomes 0.5. Normalising then keeps just
    // the direction, and 0.3 sets the length.
    const Vector3 expected = m_start + engine::math::Normalized({2 * r1 - 1, 2 * r2 - 1, 2 * r3 - 1}) * 0.3f;
    const Vector3 got = m_camera->GetTransform().GetLocalPosition();
    EXPECT_NEAR(got.x, expected.x, 1e-6f);
    EXPECT_NEAR(got.y, expected.y, 1e-6f);
    EXPECT_NEAR(got.z, expected.z, 1e-6f);
    // InitState also sets the count back to 0, so these three are the draws of the first offset
    // alone; no frame has run since.
    EXPECT_EQ(engine::Random::DrawCount(), 3u);
}

TEST_F(CameraManagerTest, DeactivatingTheManagerStopsAShakeWhereItIs)
{
    CameraManager* manager = Build(BrainSetup::None, "[]");
    manager->Shake(1.0f, 0.3f);
    m_engine.RunFrames(2);
    const Vector3 at = m_camera->GetTransform().GetLocalPosition();
    manager->GetGameObject().SetActive(false);
    // 90 frames are 1.5 s, longer than the shake was due to last. The camera stays at its last
    // offset, since a stopped routine does not reach the step that puts it back.
    m_engine.RunFrames(90);
    EXPECT_EQ(m_camera->GetTransform().GetLocalPosition(), at);
}

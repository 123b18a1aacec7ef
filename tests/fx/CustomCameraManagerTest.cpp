/*
 * Checks a temporary change to a virtual camera's field of view: the amount is added at once, held
 * for the given time, then eased away over 0.2 s. The camera counts as pending during the hold but
 * not during the ease, and that decides whether a new change is taken or ignored. Times are given
 * in frames at 60 a second.
 */
#include "fx/CustomCameraManager.h"

#include "FxTestSupport.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/vcam/VirtualCamera.h"
#include "fx/CameraManager.h"

namespace
{
    /// A camera manager with one virtual camera "Game" at 60 degrees, and the game's manager.
    class CustomCameraManagerTest : public fxtest::FxTest
    {
    protected:
        CustomCameraManagerTest()
        {
            engine::GameObject* go = GetScene().CreateGameObject("CameraManager");
            // Off until the container field is set, so the manager does not become active without
            // its camera.
            go->SetActive(false);
            auto* manager = go->AddComponent<Vexa::FX::CameraManager>();
            engine::GameObject* root = GetScene().CreateGameObject("VirtualCameras", &go->GetTransform());
            m_vcam = GetScene().CreateGameObject("Game", &root->GetTransform())->AddComponent<engine::VirtualCamera>();
            m_vcam->SetFieldOfView(60.0f);
            EXPECT_EQ(coretest::SetFields(*manager, R"({"m_virtualCameras": {"path": "VirtualCameras"}})"), "");
            go->SetActive(true);
            m_custom = GetScene().CreateGameObject("CustomCameraManager")->AddComponent<CustomCameraManager>();
        }

        float Fov() const { return m_vcam->GetFieldOfView(); }

        engine::VirtualCamera* m_vcam = nullptr;
        CustomCameraManager* m_custom = nullptr;
    };
}

TEST_F(CustomCameraManagerTest, AddsTheAmountHoldsItThenEasesBackWithinAFifthOfASecond)
{
    m_custom->ChangeFOV("Game", 10.0f, 1.0f);
    EXPECT_FLOAT_EQ(Fov(), 70.0f);
    EXPECT_TRUE(m_custom->IsPending("Game"));
    // 59 frames are 0.98 s, still in the hold. Seven more make 1.1 s, halfway through the ease,
    // and the last eight reach 1.23 s, past its end at 1.2 s.
    m_engine.RunFrames(59);
    EXPECT_FLOAT_EQ(Fov(), 70.0f);
    m_engine.RunFrames(7); // the hold ends at 1 s, then 0.1 s of the ease
    EXPECT_FALSE(m_custom->IsPending("Game"));
    EXPECT_LT(Fov(), 70.0f);
    EXPECT_GT(Fov(), 60.0f);
    m_engine.RunFrames(8);
    EXPECT_FLOAT_EQ(Fov(), 60.0f);
}

TEST_F(CustomCameraManagerTest, ASecondChangeWhileTheFirstHoldsDoesNothing)
{
    m_custom->ChangeFOV("Game", 10.0f, 1.0f);
    m_engine.RunFrames(30);
    m_custom->ChangeFOV("Game", 25.0f, 3.0f);
    EXPECT_FLOAT_EQ(Fov(), 70.0f);
    // The first change ends on its own schedule: 80 frames are 1.33 s, so the ignored call has not
    // prolonged it. The 200 frames after that would show a second change that had merely been
    // queued.
    m_engine.RunFrames(50);
    EXPECT_FLOAT_EQ(Fov(), 60.0f);
    m_engine.RunFrames(200);
    EXPECT_FLOAT_EQ(Fov(), 60.0f);
}

TEST_F(CustomCameraManagerTest, ANewChangeMayStartDuringTheEaseBack)
{
    m_custom->ChangeFOV("Game", 10.0f, 1.0f);
    // 63 frames are 1.05 s, a quarter of the way into the ease. The new amount is added to
    // whatever the field of view is at that moment, not to the original 60.
    m_engine.RunFrames(63);
    const float during = Fov();
    ASSERT_LT(during, 70.0f);
    ASSERT_GT(during, 60.0f);
    m_custom->ChangeFOV("Game", -20.0f, 1.0f);
    EXPECT_TRUE(m_custom->IsPending("Game"));
    EXPECT_FLOAT_EQ(Fov(), during - 20.0f);
}

TEST_F(CustomCameraManagerTest, AnUnknownCameraNameChangesNothing)
{
    m_custom->ChangeFOV("Menu", 10.0f, 1.0f);
    EXPECT_FALSE(m_custom->IsPending("Menu"));
    EXPECT_FLOAT_EQ(Fov(), 60.0f);
    m_engine.RunFrames(90);
    EXPECT_FLOAT_EQ(Fov(), 60.0f);
}

namespace
{
    struct CutShort
    {
        const char* Name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*Cut)(CustomCameraManager&);
    };

    class CutShortHoldTest : public CustomCameraManagerTest, public ::testing::WithParamInterface<CutShort>
    {
    };
}

// A hold that ends early once left its camera remembered as pending, and that camera ignored every
// later change for good.
TEST_P(CutShortHoldTest, LeavesTheCameraFreeForTheNextChange)
{
    m_custom->ChangeFOV("Game", 10.0f, 1.0f);
    m_engine.RunFrames(30);
    GetParam().Cut(*m_custom);
    m_engine.RunFrames(1);
    EXPECT_FALSE(m_custom->IsPending("Game"));
    // Read after the cut, because the test does not fix where an interrupted hold leaves the field
    // of view. The next change has to start from this value and return to it.
    const float before = Fov();

    m_custom->ChangeFOV("Game", 5.0f, 1.0f);
    EXPECT_FLOAT_EQ(Fov(), before + 5.0f);
    EXPECT_TRUE(m_custom->IsPending("Game"));
    // 80 frames are 1.33 s, enough for the 1 s hold and the 0.2 s ease.
    m_engine.RunFrames(80);
    EXPECT_FLOAT_EQ(Fov(), before) << "the new change eases back to the field of view it found";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CutShortHoldTest,
    ::testing::Values(CutShort{"StoppedByName", [](CustomCameraManager& m) { m.StopRoutine("ChangeFOVCoroutine"); }},
                      CutShort{"ObjectSwitchedOff",
                               [](CustomCameraManager& m) {
                                   // Switching the object off ends its running routines, and
                                   // switching it on again does not resume them.
                                   m.GetGameObject().SetActive(false);
                                   m.GetGameObject().SetActive(true);
                               }}),
    [](const auto& info) { return std::string(info.param.Name); });

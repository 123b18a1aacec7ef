/*
 * Checks how the haptic manager turns its calls into requests to the haptics library and into log
 * lines. Create builds the save manager, the recording device and the manager; a test then runs
 * frames for start-up, calls the manager, and reads the recorder and the log. The saved setting
 * reaches the library some frames after start, so the number of frames run before a call decides
 * which state the call meets.
 */
#include "fx/HapticManager.h"

#include "FxTestSupport.h"

#include "core/SaveManager.h"
#include "engine/haptics/HapticRequest.h"
#include "engine/haptics/Haptics.h"
#include "engine/haptics/RecordingHapticBackend.h"
#include "engine/scene/GameObject.h"

#include <string>

using engine::HapticPattern;
using engine::HapticRequestKind;
using engine::Haptics;
using Vexa::FX::HapticManager;

namespace
{
    /// A save manager and a haptic manager in the scene, with a recorder as the haptics device.
    class HapticManagerTest : public fxtest::FxTest
    {
    protected:
        // The library's state is static and outlives a fixture, so it is reset on both sides of
        // each test; otherwise an on/off switch or a recorder from one test would reach the next.
        HapticManagerTest() { Haptics::Reset(); }
        ~HapticManagerTest() override { Haptics::Reset(); }

        // The recorder is installed before the manager exists, so that requests made during
        // start-up are recorded too. The stored version must be written before the save manager is
        // added.
        HapticManager* Create(bool verbose, bool deviceVibrates = true, bool savedEnabled = true)
        {
            m_device = &Haptics::UseRecordingBackend(deviceVibrates);
            // An earlier run's store: the save version matches, so the setting survives start-up.
            m_store.SetString("v", "1.0");
            auto* save = GetScene().CreateGameObject("SaveManager")->AddComponent<Vexa::Core::SaveManager>();
            save->SetHapticsEnabled(savedEnabled);
            engine::GameObject* go = GetScene().CreateGameObject("HapticManager");
            // The object is off while the component is added, so that m_verbose is set before the
            // manager first runs on an active object.
            go->SetActive(false);
            auto* manager = go->AddComponent<HapticManager>();
            manager->m_verbose = verbose;
            go->SetActive(true);
            return manager;
        }

        // Each comparison adds 0 or 1, so only pattern requests of the given kind are counted.
        int Patterns(HapticPattern p) const
        {
            int n = 0;
            for (const auto& r : m_device->Requests())
                n += r.Kind == HapticRequestKind::Pattern && r.Pattern == p;
            return n;
        }

        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        int ManagerLines() const
        {
            int n = 0;
            for (const auto& line : m_log.Lines())
                n += line.Text.rfind("[Haptic Manager] ", 0) == 0;
            return n;
        }

        engine::RecordingHapticBackend* m_device = nullptr;
    };
}

TEST_F(HapticManagerTest, StartLogsTheDeviceStatusAndEachPatternPlaysWithoutOptions)
{
    HapticManager* manager = Create(true);
    m_engine.RunFrames(1);
    EXPECT_TRUE(m_log.Contains("[Haptic Manager] no Iphone device. Haptic vibration desactivated.", engine::LogLevel::Info));
    EXPECT_TRUE(m_log.Contains("[Haptic Manager] Haptics status on current device : True", engine::LogLevel::Info));
    manager->HapticSelection();
    manager->HapticSuccess();
    manager->HapticWarning();
    manager->HapticFailure();
    manager->HapticLightImpact();
    manager->HapticMediumImpact();
    manager->HapticHeavyImpact();
    const auto& r = m_device->Requests();
    // The size is asserted before the loop, so that a missing request stops the test here.
    ASSERT_EQ(r.size(), 7u);
    for (size_t i = 0; i < r.size(); ++i)
    {
        // The index is compared with the enum value, so the calls above must stay in enum order:
        // Selection is 0 and HeavyImpact is 6.
        EXPECT_EQ(static_cast<int>(r[i].Pattern), static_cast<int>(i));
        EXPECT_FALSE(r[i].FallBackToVibrate);
        EXPECT_FALSE(r[i].RumbleControllers);
    }
    for (const char* name :
         {"Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact", "HeavyImpact"})
    {
        EXPECT_TRUE(m_log.Contains(std::string("[Haptic Manager] Haptic vibration : ") + name, engine::LogLevel::Info))
            << name;
    }
}

TEST_F(HapticManagerTest, QuietWhenNotVerboseWhateverIsCalled)
{
    HapticManager* manager = Create(false);
    m_engine.RunFrames(20);
    manager->HapticLightImpact();
    manager->Vibrate();
    manager->StartContinuousHaptic(1.0f, 0.5f, 1.0f);
    manager->TransientHaptic(0.5f, 0.5f);
    manager->StopContinuousHaptic();
    EXPECT_EQ(ManagerLines(), 0);
    // Stricter than the line above: nothing else may have logged either, whatever its prefix.
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(HapticManagerTest, DeviceWithoutVibrationPlaysNoPatternButStillLogsAndPassesTheRest)
{
    HapticManager* manager = Create(true, false);
    m_engine.RunFrames(1);
    EXPECT_TRUE(m_log.Contains("[Haptic Manager] Haptics status on current device : False"));
    manager->HapticLightImpact();
    manager->Vibrate();
    EXPECT_EQ(m_device->Count(HapticRequestKind::Pattern), 0);
    EXPECT_EQ(m_device->Count(HapticRequestKind::Vibrate), 0);
    EXPECT_TRUE(m_log.Contains("[Haptic Manager] Haptic vibration : LightImpact"));
    EXPECT_TRUE(m_log.Contains("[Haptic Manager] Standard vibration"));
    // Transient and continuous requests are not held back by missing vibration support, unlike the
    // patterns and the plain vibration above.
    manager->TransientHaptic(0.3f, 0.9f);
    manager->StartContinuousHaptic(0.6f, 0.2f, 2.0f);
    EXPECT_EQ(m_device->Count(HapticRequestKind::Transient), 1);
    ASSERT_EQ(m_device->Count(HapticRequestKind::Continuous), 1);
    // The continuous request was the last call made, so it is the last one recorded.
    const auto& c = m_device->Requests().back();
    EXPECT_FLOAT_EQ(c.Intensity, 0.6f);
    EXPECT_FLOAT_EQ(c.Sharpness, 0.2f);
    EXPECT_FLOAT_EQ(c.Duration, 2.0f);
    EXPECT_EQ(c.Fallback, HapticPattern::None);
    EXPECT_FALSE(c.RumbleControllers);
    EXPECT_FALSE(c.Threaded);
    EXPECT_TRUE(c.FullIntensity);
}

TEST_F(HapticManagerTest, SavedSettingOffSilencesTheLibraryAFifteenthOfASecondAfterStart)
{
    HapticManager* manager = Create(true, true, false);
    m_engine.RunFrames(1);
    // Until the sync the library keeps its own initial state: on.
    manager->HapticLightImpact();
    EXPECT_EQ(Patterns(HapticPattern::LightImpact), 1);
    // Nine frames have now run and the library is still on; by the eleventh the saved setting has
    // been applied.
    m_engine.RunFrames(8);
    EXPECT_TRUE(Haptics::HapticsActive());
    m_engine.RunFrames(2);
    EXPECT_FALSE(Haptics::HapticsActive());
    // Cleared so that the log check at the end can match only the second LightImpact call, which
    // logs although the library is off.
    m_log.Clear();
    manager->HapticLightImpact();
    manager->TransientHaptic(1.0f, 1.0f);
    // Still the one request from before the sync.
    EXPECT_EQ(Patterns(HapticPattern::LightImpact), 1);
    EXPECT_EQ(m_device->Count(HapticRequestKind::Transient), 0);
    EXPECT_TRUE(m_log.Contains("[Haptic Manager] Haptic vibration : LightImpact"));
}

TEST_F(HapticManagerTest, CustomRepetitionOutlivesCancelVibrationAndEndsOnlyWithStop)
{
    HapticManager* manager = Create(false);
    // Runs past the start-up sync, then drops what was recorded, so that the counts below come
    // from this test's own calls.
    m_engine.RunFrames(12);
    m_device->Clear();
    manager->StartCustomContinuousHaptic(0.1f);
    manager->CancelVibration();
    // Thirty steps of 0.05 s make 1.5 s: one pattern at once plus fifteen repeats gives 16.
    // Rounding in the summed time can push the last repeat past the end, so 15 is accepted too.
    m_engine.RunFrames(30, 0.05f);
    // Once at once and then every 0.1 s over 1.5 s.
    EXPECT_GE(Patterns(HapticPattern::LightImpact), 15);
    EXPECT_LE(Patterns(HapticPattern::LightImpact), 16);
    // This stop came from CancelVibration, and the repetition went on regardless.
    EXPECT_EQ(m_device->Count(HapticRequestKind::Stop), 1);
    manager->StopContinuousHaptic();
    const int before = Patterns(HapticPattern::LightImpact);
    // Another second would have brought about ten more patterns if the repetition were still
    // running.
    m_engine.RunFrames(20, 0.05f);
    EXPECT_EQ(Patterns(HapticPattern::LightImpact), before);
    EXPECT_EQ(m_device->Count(HapticRequestKind::Stop), 2);
}

TEST_F(HapticManagerTest, SwitchingOffLeavesTheSavedSettingAndSyncAppliesItAgain)
{
    HapticManager* manager = Create(false);
    m_engine.RunFrames(12);
    ASSERT_TRUE(Haptics::HapticsActive());
    // This changes the library's switch and not the saved flag, which is why SyncHaptics can bring
    // the saved state back.
    manager->SetHapticsActive(false);
    EXPECT_FALSE(Haptics::HapticsActive());
    EXPECT_TRUE(Vexa::Core::SaveManager::Instance()->GetHapticsEnabled());
    manager->SyncHaptics();
    EXPECT_TRUE(Haptics::HapticsActive());
}

TEST_F(HapticManagerTest, ReportsTheDevicesVibrationSupport)
{
    HapticManager* manager = Create(false, false);
    EXPECT_FALSE(manager->ResolveAndroidDevice());
    // The answer changes without a new manager, so it must come from the device at the time of the
    // call and not from a kept value.
    m_device->SetSupportsVibration(true);
    EXPECT_TRUE(manager->ResolveAndroidDevice());
}

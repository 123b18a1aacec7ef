/*
 * Sends haptic requests through the static Haptics interface and reads them back from a recording
 * backend, which stands in for a device. The on/off switch and the chosen backend are shared by
 * the whole program, so the fixture resets them before and after every test. Further tests cover
 * the real controller backend, which may be absent, and the fixed numbers of the patterns.
 */
#include "engine/haptics/HapticPattern.h"
#include "engine/haptics/Haptics.h"
#include "engine/haptics/RecordingHapticBackend.h"

#include <gtest/gtest.h>

#include <string>

using engine::HapticPattern;
using engine::HapticRequestKind;
using engine::Haptics;

namespace
{
    /// The library with a recorder as its device, reset around every test.
    class HapticsTest : public ::testing::Test
    {
    protected:
        // Reset comes first because it also drops the backend; the other way round, the recorder
        // would be gone before the test began.
        void SetUp() override
        {
            Haptics::Reset();
            m_device = &Haptics::UseRecordingBackend();
        }
        void TearDown() override { Haptics::Reset(); }

        // Makes five play requests in a fixed order, which the index checks on the recorder rely
        // on. Stopping is left out, since the switch treats it differently.
        void PlayEverything()
        {
            Haptics::PlayPattern(HapticPattern::LightImpact);
            Haptics::PlayPattern(HapticPattern::Success, true, true);
            Haptics::Vibrate();
            Haptics::ContinuousHaptic(0.5f, 0.25f, 2.0f);
            Haptics::TransientHaptic(0.75f, 1.0f);
        }

        // Not owned here, and not to be used once the backend has been replaced or reset.
        engine::RecordingHapticBackend* m_device = nullptr;
    };
}

TEST_F(HapticsTest, RequestsReachTheDeviceWithTheirValues)
{
    PlayEverything();
    const auto& r = m_device->Requests();
    // Fatal on purpose: the checks below index up to 4.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].Kind, HapticRequestKind::Pattern);
    EXPECT_EQ(r[0].Pattern, HapticPattern::LightImpact);
    // The first request leaves both flags out, so this pins their default of false.
    EXPECT_FALSE(r[0].FallBackToVibrate);
    EXPECT_FALSE(r[0].RumbleControllers);
    EXPECT_TRUE(r[1].FallBackToVibrate);
    EXPECT_TRUE(r[1].RumbleControllers);
    EXPECT_EQ(r[2].Kind, HapticRequestKind::Vibrate);
    EXPECT_EQ(r[3].Kind, HapticRequestKind::Continuous);
    EXPECT_FLOAT_EQ(r[3].Intensity, 0.5f);
    EXPECT_FLOAT_EQ(r[3].Sharpness, 0.25f);
    EXPECT_FLOAT_EQ(r[3].Duration, 2.0f);
    EXPECT_EQ(r[4].Kind, HapticRequestKind::Transient);
    EXPECT_FLOAT_EQ(r[4].Intensity, 0.75f);
}

TEST_F(HapticsTest, SwitchOffSilencesEveryKindOfRequest)
{
    Haptics::SetHapticsActive(false);
    PlayEverything();
    EXPECT_TRUE(m_device->Requests().empty());
    Haptics::SetHapticsActive(true);
    Haptics::PlayPattern(HapticPattern::HeavyImpact);
    // Exactly one: the two patterns asked for while the switch was off were dropped, not kept back
    // for later.
    EXPECT_EQ(m_device->Count(HapticRequestKind::Pattern), 1);
}

// A stop must ignore the switch, or an effect already started, here one of 5 s, would run on after
// the user turned haptics off.
TEST_F(HapticsTest, StoppingGoesThroughWithTheSwitchOff)
{
    Haptics::ContinuousHaptic(1.0f, 1.0f, 5.0f);
    Haptics::SetHapticsActive(false);
    Haptics::StopContinuousHaptic();
    EXPECT_EQ(m_device->Count(HapticRequestKind::Stop), 1);
}

TEST_F(HapticsTest, PatternNoneIsNotPlayed)
{
    Haptics::PlayPattern(HapticPattern::None);
    EXPECT_TRUE(m_device->Requests().empty());
}

TEST_F(HapticsTest, SwitchStartsOnAndResetPutsItBack)
{
    EXPECT_TRUE(Haptics::HapticsActive());
    Haptics::SetHapticsActive(false);
    Haptics::Reset();
    EXPECT_TRUE(Haptics::HapticsActive());
    EXPECT_STREQ(Haptics::BackendName(), "none");
}

// The answer follows the current backend, even when it changes its mind, and is false when there
// is none.
TEST_F(HapticsTest, VibrationSupportIsTheDevicesOwn)
{
    EXPECT_TRUE(Haptics::DeviceSupportsVibration());
    m_device->SetSupportsVibration(false);
    EXPECT_FALSE(Haptics::DeviceSupportsVibration());
    Haptics::SetBackend(nullptr);
    EXPECT_FALSE(Haptics::DeviceSupportsVibration());
    // Without a device every request is a no-op.
    PlayEverything();
    Haptics::StopContinuousHaptic();
}

// The result depends on the machine, so either outcome passes as long as the name and the
// vibration support agree with it. The requests at the end only have to run without trouble in
// both cases.
TEST_F(HapticsTest, DeviceBackendIsAControllerOrNothing)
{
    const bool found = Haptics::UseDeviceBackend();
    EXPECT_STREQ(Haptics::BackendName(), found ? "sdl-rumble" : "none");
    EXPECT_EQ(Haptics::DeviceSupportsVibration(), found);
    PlayEverything();
    Haptics::StopContinuousHaptic();
}

namespace
{
    struct PatternCase
    {
        int Number;
        const char* Name;
    };
    class HapticPatternNumbers : public ::testing::TestWithParam<PatternCase>
    {
    };
}

// Renumbering the enum breaks this test, which goes from the plain number to the name. The
// std::string makes the comparison one of text, not of pointers.
TEST_P(HapticPatternNumbers, NumberAndNameAreFixed)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(engine::HapticPatternName(static_cast<HapticPattern>(c.Number)), std::string(c.Name));
}

INSTANTIATE_TEST_SUITE_P(Patterns, HapticPatternNumbers,
                         ::testing::Values(PatternCase{0, "Selection"}, PatternCase{1, "Success"},
                                           PatternCase{2, "Warning"}, PatternCase{3, "Failure"},
                                           PatternCase{4, "LightImpact"}, PatternCase{5, "MediumImpact"},
                                           PatternCase{6, "HeavyImpact"}, PatternCase{7, "RigidImpact"},
                                           PatternCase{8, "SoftImpact"}, PatternCase{9, "None"}),
                         [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.Name); });

/*
 * Checks the noise function by itself, then the noise component on a virtual camera: how its phase
 * advances with time and how its gains act on the sampled offsets.
 */
#include "VcamTestSupport.h"

#include <cmath>

using vcamtest::ExpectNear;
using vcamtest::VcamTest;

TEST(VirtualCameraNoise, SmoothNoiseIsRepeatableBoundedAndContinuous)
{
    float previous = engine::VirtualCameraNoise::Smooth(0.0, 7u);
    bool differsBySeed = false;
    for (int i = 1; i <= 4000; ++i)
    {
        // Runs from 0 to 4, so the steps cross several whole numbers as well as the stretches
        // between them.
        const double x = i * 0.001;
        const float v = engine::VirtualCameraNoise::Smooth(x, 7u);
        EXPECT_EQ(v, engine::VirtualCameraNoise::Smooth(x, 7u));
        EXPECT_LE(std::fabs(v), 1.0f);
        // A thousandth of a cycle never moves the noise by more than a few hundredths.
        EXPECT_LT(std::fabs(v - previous), 0.02f) << "at " << x;
        previous = v;
        // One difference anywhere is enough, as two seeds may agree at single points.
        differsBySeed |= v != engine::VirtualCameraNoise::Smooth(x, 8u);
    }
    EXPECT_TRUE(differsBySeed);
}

TEST_F(VcamTest, FrequencyGainSetsHowFastThePhaseRuns)
{
    auto* noise = AddVirtualCamera("A", {0, 0, 0}, 10)->GetGameObject().AddComponent<engine::VirtualCameraNoise>();
    noise->SetFrequencyGain(2.0f);
    m_engine.RunFrames(30);
    EXPECT_NEAR(noise->Phase(), 1.0, 1e-4); // 0.5 s at 1 Hz, doubled
    // A gain of zero halts the phase where it is; it doesn't set it back.
    noise->SetFrequencyGain(0.0f);
    m_engine.RunFrames(30);
    EXPECT_NEAR(noise->Phase(), 1.0, 1e-4);
}

TEST_F(VcamTest, AmplitudeGainScalesTheOffsetsLinearly)
{
    auto* noise = AddVirtualCamera("A", {0, 0, 0}, 10)->GetGameObject().AddComponent<engine::VirtualCameraNoise>();
    m_engine.RunFrames(20);
    engine::Vector3 p1, r1, p3, r3;
    noise->Sample(p1, r1);
    // No frame runs between the two samples, so the phase is the same and only the gain differs.
    noise->SetAmplitudeGain(3.0f);
    noise->Sample(p3, r3);
    ExpectNear(p3, p1 * 3.0f, 1e-6f);
    ExpectNear(r3, r1 * 3.0f, 1e-5f);
    // Without this, offsets of zero would pass the scaling checks above.
    EXPECT_GT(engine::math::Magnitude(r1), 0.0f);
}

#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /// Two rotations are the same when their quaternions agree up to sign.
    void ExpectSameRotation(const engine::Quaternion& a, const engine::Quaternion& b)
    {
        const float dot = std::fabs(glm::dot(a, b));
        EXPECT_NEAR(dot, 1.0f, 1e-5f);
    }

    void ExpectNear(const engine::Vector3& a, const engine::Vector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    class EulerRoundTrip : public ::testing::TestWithParam<engine::Vector3>
    {
    };
}

TEST_P(EulerRoundTrip, AnglesInTheirCanonicalRangeComeBackUnchanged)
{
    const engine::Vector3 degrees = GetParam();
    ExpectNear(engine::math::ToEuler(engine::math::Euler(degrees)), degrees);
}

TEST_P(EulerRoundTrip, RotationRebuiltFromItsAnglesIsTheSameRotation)
{
    const engine::Quaternion q = engine::math::Euler(GetParam());
    ExpectSameRotation(engine::math::Euler(engine::math::ToEuler(q)), q);
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(engine::Vector3(0, 0, 0), engine::Vector3(30, 0, 0), engine::Vector3(0, 45, 0),
                                           engine::Vector3(0, 0, 60), engine::Vector3(10, 20, 30),
                                           engine::Vector3(350, 200, 100), engine::Vector3(80, 270, 15),
                                           engine::Vector3(300, 10, 359)));

TEST(Euler, AnglesOutsideTheCanonicalRangeGiveTheSameRotation)
{
    // Pitch past 90 degrees and negative angles read back as an equivalent canonical triple.
    for (const engine::Vector3 degrees : {engine::Vector3(120, 30, 0), engine::Vector3(-30, -45, -10),
                                          engine::Vector3(90, 30, 0), engine::Vector3(720, 0, 0)})
    {
        const engine::Quaternion q = engine::math::Euler(degrees);
        ExpectSameRotation(engine::math::Euler(engine::math::ToEuler(q)), q);
    }
}

TEST(Euler, YawTurnsForwardTowardsRightAndPitchTowardsDown)
{
    ExpectNear(engine::math::Euler(0, 90, 0) * engine::math::c_Forward, {1, 0, 0});
    ExpectNear(engine::math::Euler(90, 0, 0) * engine::math::c_Forward, {0, -1, 0});
    ExpectNear(engine::math::Euler(0, 0, 90) * engine::math::c_Up, {-1, 0, 0});
}

TEST(Euler, AnglesApplyZThenXThenY)
{
    // Pitch before yaw: forward pitched straight down stays down whatever the yaw.
    ExpectNear(engine::math::Euler(90, 90, 0) * engine::math::c_Forward, {0, -1, 0});
    // Roll before yaw: up rolled to the left, then turned by the yaw to forward.
    ExpectNear(engine::math::Euler(0, 90, 90) * engine::math::c_Up, {0, 0, 1});
    // Roll before pitch: right rolled to up, then pitched to forward.
    ExpectNear(engine::math::Euler(-90, 0, 90) * engine::math::c_Right, {0, 0, -1});
}

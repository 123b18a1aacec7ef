/*
 * Checks how a camera maps between world space and screen pixels, and which camera counts as the
 * main one. The parameterized cases place a camera, push a point out along a world direction and
 * compare the side of the picture it lands on with the expected one. Further tests send pixels out
 * through a ray and back, then pin down the vertical field of view and the widening applied to
 * narrow pictures. Screen y grows upwards, and the last test depends on the order in which cameras
 * are created and switched.
 */
#include "RenderTestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

using engine::Camera;
using engine::Vector2;
using engine::Vector3;

namespace
{
    constexpr int c_W = 540;
    constexpr int c_H = 960;

    /// A camera placement and a world direction that should appear at a side of the picture.
    struct ProjectionCase
    {
        // Becomes the suffix of the test's name, so it must be unique among the cases and hold
        // only characters GoogleTest accepts, with no spaces or dashes.
        const char* Name;
        Vector3 Euler;
        Vector3 Direction;   // from the camera, in world space
        int ExpectX;         // -1 left of centre, 0 centre, 1 right
        int ExpectY;         // -1 below, 0 centre, 1 above
    };

    // Serves both TEST_P and TEST_F. GetParam() may be called only in the TEST_P body, because the
    // TEST_F tests run without a parameter.
    class CameraProjection : public rendertest::RenderTest, public ::testing::WithParamInterface<ProjectionCase>
    {
    };

    int Side(float v, float centre)
    {
        // Half a pixel either way counts as centred, which absorbs rounding: with a centre of 270,
        // a result of 270.3 gives 0 and 271 gives 1.
        if (std::fabs(v - centre) < 0.5f)
            return 0;
        return v > centre ? 1 : -1;
    }
}

TEST_P(CameraProjection, PutsWorldDirectionsOnTheExpectedSide)
{
    const ProjectionCase& c = GetParam();
    const Vector3 eye(1.0f, 2.0f, -3.0f);
    Camera& camera = AddCamera(eye, c.Euler);
    // The direction is not normalised, so {0.3, 0, 1} becomes a point 3 to the right and 10 ahead.
    // The eye lies away from the origin so that a projection ignoring the camera's position would
    // miss the expected side.
    const Vector3 p = camera.WorldToScreenPoint(eye + c.Direction * 10.0f, c_W, c_H);
    EXPECT_EQ(Side(p.x, c_W * 0.5f), c.ExpectX) << "x = " << p.x;
    EXPECT_EQ(Side(p.y, c_H * 0.5f), c.ExpectY) << "y = " << p.y;
    EXPECT_GT(p.z, 0.0f) << "in front of the camera";
}

// With a yaw of 90 the camera's forward turns from +z to +x and its right from +x to -z, which is
// why {1, 0, -0.3} is expected on the right. A right-handed convention would swap the sides.
INSTANTIATE_TEST_SUITE_P(
    LeftHanded, CameraProjection,
    ::testing::Values(ProjectionCase{"ForwardAtCentre", {0, 0, 0}, {0, 0, 1}, 0, 0},
                      ProjectionCase{"PlusXIsRight", {0, 0, 0}, {0.3f, 0, 1}, 1, 0},
                      ProjectionCase{"MinusXIsLeft", {0, 0, 0}, {-0.3f, 0, 1}, -1, 0},
                      ProjectionCase{"PlusYIsUp", {0, 0, 0}, {0, 0.3f, 1}, 0, 1},
                      ProjectionCase{"YawNinetyLooksAlongPlusX", {0, 90, 0}, {1, 0, 0}, 0, 0},
                      ProjectionCase{"YawNinetyHasMinusZOnTheRight", {0, 90, 0}, {1, 0, -0.3f}, 1, 0},
                      ProjectionCase{"PitchDownSeesTheGroundAtCentre", {90, 0, 0}, {0, -1, 0}, 0, 0}),
    [](const ::testing::TestParamInfo<ProjectionCase>& info) { return std::string(info.param.Name); });

TEST_F(CameraProjection, WorldToScreenAndBackThroughTheRayAgree)
{
    Camera& camera = AddCamera({0.5f, 1.5f, -2.0f}, {12.0f, 30.0f, 0.0f});
    camera.SetFieldOfView(50.0f);
    for (const Vector2 pixel : {Vector2(10, 20), Vector2(270, 480), Vector2(530, 900)})
    {
        const engine::Ray ray = camera.ScreenPointToRay(pixel, c_W, c_H);
        EXPECT_NEAR(glm::length(ray.Direction), 1.0f, 1e-5f);
        // Every point on the ray must project to the pixel it started from, so the distance of 7
        // does not affect the expected result.
        const Vector3 back = camera.WorldToScreenPoint(ray.GetPoint(7.0f), c_W, c_H);
        EXPECT_NEAR(back.x, pixel.x, 0.05f);
        EXPECT_NEAR(back.y, pixel.y, 0.05f);
    }
}

TEST_F(CameraProjection, FieldOfViewIsVerticalAndInDegrees)
{
    Camera& camera = AddCamera({0, 0, 0});
    camera.SetFieldOfView(60.0f);
    // A point 30 degrees above the axis sits exactly on the top edge.
    const float up = std::tan(30.0f * engine::math::c_Deg2Rad);
    // The point is about 2.89 up at depth 5. That fills the upper half of the view, so y should be
    // 480 + 480 = 960.
    const Vector3 p = camera.WorldToScreenPoint({0.0f, up * 5.0f, 5.0f}, c_W, c_H);
    EXPECT_NEAR(p.y, static_cast<float>(c_H), 0.5f);
    EXPECT_NEAR(p.x, c_W * 0.5f, 0.5f);
}

// A point on the right edge of a 9:16 picture at 60 degrees stays on the right edge of every
// narrower picture, and a wider picture keeps the 60 degrees (and shows more at the sides).
TEST_F(CameraProjection, MinimumAspectKeepsTheWidthOfTheViewOnNarrowerPictures)
{
    Camera& camera = AddCamera({0, 0, 0});
    camera.SetFieldOfView(60.0f);
    camera.SetMinimumAspect(9.0f / 16.0f);
    const float halfWidth = std::tan(30.0f * engine::math::c_Deg2Rad) * 9.0f / 16.0f;
    // About 1.62 to the side at depth 5, since 0.577 * 9 / 16 is roughly 0.325 per unit of depth.
    const Vector3 edge(halfWidth * 5.0f, 0.0f, 5.0f);
    // The aspects are 0.5625, about 0.462 and 0.3. The first equals the minimum and the other two
    // fall below it, so their vertical view has to widen to keep the edge in place.
    for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1170, 2532}, std::pair{600, 2000}})
    {
        const Vector3 p = camera.WorldToScreenPoint(edge, w, h);
        EXPECT_NEAR(p.x, static_cast<float>(w), 0.5f) << w << " x " << h;
        EXPECT_NEAR(p.y, h * 0.5f, 0.5f) << w << " x " << h;
    }
    EXPECT_FLOAT_EQ(camera.FieldOfViewFor(16.0f / 9.0f), 60.0f);
    EXPECT_FLOAT_EQ(camera.FieldOfViewFor(9.0f / 16.0f), 60.0f);
    EXPECT_GT(camera.FieldOfViewFor(1170.0f / 2532.0f), 60.0f);
    // Here the half width of the view is about 1.026 per unit of depth, so the edge lands near 960
    // + 960 * 0.316 = 1264, well under the limit of 1440.
    const Vector3 wide = camera.WorldToScreenPoint(edge, 1920, 1080);
    EXPECT_LT(wide.x, 1920.0f * 0.75f) << "a wide window sees past the phone's edge";

    // A minimum of zero turns the widening off, even for a picture that was widened just before.
    camera.SetMinimumAspect(0.0f);
    EXPECT_FLOAT_EQ(camera.FieldOfViewFor(1170.0f / 2532.0f), 60.0f) << "off, the vertical view is kept";
}

TEST_F(CameraProjection, MainIsTheFirstEnabledCameraFlaggedMain)
{
    EXPECT_EQ(Camera::Main(), nullptr);
    // Created before the others but not flagged, so returning it would mean that creation order
    // had won over the flag.
    Camera& helper = AddCamera({0, 0, 0});
    helper.SetMainCamera(false);
    Camera& first = AddCamera({0, 0, 0});
    Camera& second = AddCamera({0, 0, 0});
    EXPECT_EQ(Camera::Main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &second);
    // Deactivating the object must rule its camera out just as disabling the component does.
    second.GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    first.SetEnabled(true);
    EXPECT_EQ(Camera::Main(), &first);
    // The reference `first` must not be used after this. Main() has nothing left to return, as the
    // second camera's object is inactive and the helper is not flagged.
    engine::DestroyImmediate(&first.GetGameObject());
    EXPECT_EQ(Camera::Main(), nullptr);
}

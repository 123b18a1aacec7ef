/*
 * Emits 500 particles at once from one emitter shape and checks where each of them starts and
 * which way it flies. The parameter supplies shape, radius, angle and thickness; the test copies
 * them into a system that does not play by itself, wakes it and calls Emit, so no frame runs and
 * the buffer still holds the start values. Per-particle limits catch strays, and the mean
 * direction at the end catches a spread that keeps within the limits but leans the wrong way.
 */
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"

#include <cmath>

using engine::ParticleShapeType;
using engine::ParticleSystem;
using engine::Vector3;

namespace
{
    struct ShapeCase
    {
        const char* Name;
        ParticleShapeType Shape;
        float Radius;
        float Angle;
        /// Share of the radius, in from the surface or rim, where particles may start.
        float Thickness = 1.0f;
    };

    class ParticleShapeTest : public ParticleTest, public ::testing::WithParamInterface<ShapeCase>
    {
    };
}

TEST_P(ParticleShapeTest, NewParticlesStartInsideTheShapeAndLeaveAlongIt)
{
    const ShapeCase& c = GetParam();
    ParticleSystem* ps = MakeSystem("emitter", false);
    ps->Main().MaxParticles = 500;
    ps->Main().StartSpeed = {2.0f, 2.0f};
    ps->Shape().Shape = c.Shape;
    ps->Shape().Radius = c.Radius;
    ps->Shape().Angle = c.Angle;
    ps->Shape().RadiusThickness = c.Thickness;
    Wake(ps);
    ps->Emit(500);
    ASSERT_EQ(ps->ParticleCount(), 500);
    const auto& b = ps->Buffer();
    // The directions have length 1, so d.y is the cosine of the angle from +y: 25 degrees allows
    // nothing below about 0.906.
    const float cosLimit = std::cos(c.Angle * engine::math::c_Deg2Rad) - 1e-4f;
    // The shell case gives 1.5 * (1 - 0.2) = 1.2, and thickness 0 puts the inner limit at the rim
    // itself. Full thickness gives a limit just below zero, which every length passes.
    const float inner = c.Radius * (1.0f - c.Thickness) - 1e-4f;
    Vector3 meanDirection(0.0f);
    for (int i = 0; i < b.Count; ++i)
    {
        const Vector3 p(b.PositionX[i], b.PositionY[i], b.PositionZ[i]);
        const Vector3 v(b.VelocityX[i], b.VelocityY[i], b.VelocityZ[i]);
        ASSERT_NEAR(glm::length(v), 2.0f, 1e-4f);
        const Vector3 d = v / 2.0f;
        meanDirection += d;
        switch (c.Shape)
        {
        case ParticleShapeType::Point: ASSERT_FLOAT_EQ(glm::length(p), 0.0f); break;
        case ParticleShapeType::Sphere:
            ASSERT_LE(glm::length(p), c.Radius + 1e-4f);
            ASSERT_GE(glm::length(p), inner);
            // Outwards from the centre.
            if (glm::length(p) > 1e-3f)
            {
                ASSERT_GT(glm::dot(p, d), 0.0f);
            }
            break;
        case ParticleShapeType::Cone:
            ASSERT_FLOAT_EQ(p.y, 0.0f);
            ASSERT_LE(std::hypot(p.x, p.z), c.Radius + 1e-4f);
            ASSERT_GE(std::hypot(p.x, p.z), inner);
            ASSERT_GE(d.y, cosLimit);
            break;
        }
    }
    meanDirection /= static_cast<float>(b.Count);
    // A cone of 25 degrees keeps each y above 0.9, so the mean must too. For directions spread all
    // round, 500 samples average to a length near 1 / sqrt(500) = 0.045, well under 0.15.
    if (c.Shape == ParticleShapeType::Cone)
        EXPECT_GT(meanDirection.y, 0.8f);
    else
        EXPECT_LT(glm::length(meanDirection), 0.15f); // spread all round
}

INSTANTIATE_TEST_SUITE_P(Shapes, ParticleShapeTest,
                         ::testing::Values(ShapeCase{"Point", ParticleShapeType::Point, 0.0f, 0.0f},
                                           ShapeCase{"Sphere", ParticleShapeType::Sphere, 1.5f, 0.0f},
                                           ShapeCase{"Cone", ParticleShapeType::Cone, 0.5f, 25.0f},
                                           ShapeCase{"NarrowConeFromAPoint", ParticleShapeType::Cone, 0.0f, 10.0f},
                                           ShapeCase{"SphereShell", ParticleShapeType::Sphere, 1.5f, 0.0f, 0.2f},
                                           ShapeCase{"ConeRim", ParticleShapeType::Cone, 0.5f, 25.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.Name); });

/*
 * Checks that one component on a body draws a list of shapes hung on bones, and that it draws them
 * as separate renderers on those bones would. The fixture builds a skeleton and a part list, and
 * the tests hand that list, or an edited copy, to the skin. Results are judged in three ways: by
 * pictures written to a file and read back, by the matrix of a single part, and by the number of
 * meshes drawn in a frame. Parts are addressed by their index in the list, so its order matters to
 * the tests.
 */
#include "RenderTestSupport.h"

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Color;
using engine::PrimitiveType;
using engine::SkinnedMeshPart;
using engine::Vector3;

namespace
{
    /// A small turned skeleton ("Body", "Body/Hips", "Body/Hips/Arm") and the body's parts: the
    /// root's own sphere, a box on the hips and a capsule on the arm, each sized, offset and turned.
    class SkinnedMesh : public rendertest::RenderTest
    {
    protected:
        void SetUp() override
        {
            RenderTest::SetUp();
            engine::Scene& scene = m_engine->GetScene();
            m_body = scene.CreateGameObject("Body");
            m_body->GetTransform().SetPosition({0.1f, -0.2f, 0.0f});
            m_body->GetTransform().SetEulerAngles({0.0f, 25.0f, 0.0f});
            m_hips = &scene.CreateGameObject("Hips", &m_body->GetTransform())->GetTransform();
            m_hips->SetLocalPosition({0.0f, 0.4f, 0.0f});
            m_hips->SetLocalEulerAngles({10.0f, 0.0f, 5.0f});
            m_arm = &scene.CreateGameObject("Arm", m_hips)->GetTransform();
            m_arm->SetLocalPosition({0.45f, 0.3f, 0.0f});
            m_arm->SetLocalEulerAngles({0.0f, 0.0f, 40.0f});

            // Bone paths start below the body, and an empty path means the body itself. The tests
            // rely on this order: 0 is the sphere, 1 the box on the hips, 2 the capsule on the
            // arm.
            m_parts = {
                SkinnedMeshPart{"", PrimitiveType::Sphere, {0.3f, 0.3f, 0.3f}, {0.0f, -0.1f, 0.0f}, engine::math::Identity()},
                SkinnedMeshPart{"Hips", PrimitiveType::Box, {0.5f, 0.3f, 0.25f}, {0.0f, 0.1f, 0.0f}, engine::math::Euler(0.0f, 0.0f, 15.0f)},
                SkinnedMeshPart{"Hips/Arm", PrimitiveType::Capsule, {0.12f, 0.2f, 0.12f}, {0.0f, -0.2f, 0.0f},
                                engine::math::Euler(20.0f, 0.0f, 0.0f)},
            };
            m_material = std::make_shared<engine::Material>(Color{0.8f, 0.55f, 0.3f, 1.0f});
        }

        // Takes the list by value, so a test can pass a changed copy while m_parts stays as SetUp
        // left it.
        engine::SkinnedMeshRenderer& AddSkin(std::vector<SkinnedMeshPart> parts)
        {
            auto* skin = m_body->AddComponent<engine::SkinnedMeshRenderer>();
            skin->SetMaterial(m_material);
            skin->SetParts(std::move(parts));
            return *skin;
        }

        /// The same parts drawn the old way: one mesh renderer on each bone.
        std::vector<engine::MeshRenderer*> AddRenderersOnTheBones()
        {
            std::vector<engine::MeshRenderer*> renderers;
            for (const SkinnedMeshPart& part : m_parts)
            {
                // The empty path is resolved here because it stands for the body, not for a child
                // to look up. The result of Find is used unchecked, so each path in m_parts must
                // name an existing bone.
                engine::Transform* bone = part.Bone.empty() ? &m_body->GetTransform() : m_body->GetTransform().Find(part.Bone);
                auto* renderer = bone->GetGameObject().AddComponent<engine::MeshRenderer>();
                renderer->SetMesh(part.Mesh);
                renderer->SetSize(part.Size);
                renderer->SetOffset(part.Offset);
                renderer->SetRotation(part.Rotation);
                renderer->SetMaterial(m_material);
                renderers.push_back(renderer);
            }
            return renderers;
        }

        // Uses EXPECT rather than ASSERT because gtest's fatal checks cannot be used in a function
        // that returns a value. After a failure the test therefore goes on with whatever the
        // buffer holds.
        engine::PixelBuffer Shot(const std::string& name)
        {
            const std::string path = TempPath(name);
            std::string error;
            EXPECT_TRUE(Renderer().RenderToPng(path, 180, 320, error)) << error;
            engine::PixelBuffer pixels;
            EXPECT_TRUE(engine::Png::Read(path, pixels, error)) << error;
            return pixels;
        }

        // Runs one frame first, so the count reflects changes made just before the call.
        int MeshesDrawn()
        {
            m_engine->RunFrames(1);
            return Renderer().LastStats().MeshInstances;
        }

        engine::GameObject* m_body = nullptr;
        engine::Transform* m_hips = nullptr;
        engine::Transform* m_arm = nullptr;
        std::vector<SkinnedMeshPart> m_parts;
        std::shared_ptr<engine::Material> m_material;
    };

    // Walks the size of `a`, so `b` must be at least as large. A pixel counts once however small
    // its difference is.
    int DifferingPixels(const engine::PixelBuffer& a, const engine::PixelBuffer& b)
    {
        int count = 0;
        for (int y = 0; y < a.Height; ++y)
            for (int x = 0; x < a.Width; ++x)
                count += a.GetPixel(x, y) == b.GetPixel(x, y) ? 0 : 1;
        return count;
    }
}

TEST_F(SkinnedMesh, DrawsExactlyWhatMeshRenderersOnTheBonesDrew)
{
    REQUIRE_OFFSCREEN();
    SetDaySky();
    AddSun();
    AddCamera({0.0f, 0.3f, -2.2f});
    // Taken before the skin exists, as the baseline that shows how much of the picture the body
    // covers.
    const engine::PixelBuffer empty = Shot("empty.png");

    engine::SkinnedMeshRenderer& skin = AddSkin(m_parts);
    const engine::PixelBuffer skinned = Shot("skinned.png");
    // The skin must be off before the bones get their own renderers, or the second picture would
    // hold both and prove nothing about either.
    skin.SetEnabled(false);
    AddRenderersOnTheBones();
    const engine::PixelBuffer perBone = Shot("per-bone.png");

    ASSERT_EQ(skinned.Width, perBone.Width);
    // Guards the exact comparison below: two pictures without a body would also be equal. The
    // picture has 180 x 320 = 57600 pixels, so 2000 is about 3.5 percent of it.
    EXPECT_GT(DifferingPixels(empty, skinned), 2000) << "the body covers part of the picture";
    EXPECT_EQ(DifferingPixels(skinned, perBone), 0);
}

TEST_F(SkinnedMesh, OneMaterialChangeRepaintsEveryPart)
{
    REQUIRE_OFFSCREEN();
    AddCamera({0.0f, 0.3f, -2.2f});
    engine::SkinnedMeshRenderer& skin = AddSkin(m_parts);
    // Replaces the material AddSkin has set, after the parts were given. Unlit keeps the result
    // independent of light, as this test adds no sun. As plain shares of 255, blue 0.9 is about
    // 230 and red 0.1 about 26, well clear of the limits 200 and 60.
    skin.SetMaterial(std::make_shared<engine::Material>(Color{0.1f, 0.2f, 0.9f, 1.0f}, engine::MaterialShading::Unlit));
    const engine::PixelBuffer blue = Shot("blue.png");
    engine::Camera& camera = *engine::Camera::Main();
    Vector3 centres[3];
    for (int i = 0; i < 3; ++i)
    {
        engine::Matrix4 model;
        ASSERT_TRUE(skin.PartToWorld(i, model));
        // The fourth column of the matrix is its translation, here the centre of the part in the
        // world.
        centres[i] = Vector3(model[3]);
    }
    for (const Vector3& centre : centres)
    {
        // The picture's own size is passed so that the result is in its pixels. If another part
        // covers this centre the check still holds, since they all share the material.
        const Vector3 screen = camera.WorldToScreenPoint(centre, blue.Width, blue.Height);
        const engine::Color32 pixel = blue.GetPixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
        EXPECT_GT(pixel.b, 200) << "part at " << centre.x << ", " << centre.y;
        EXPECT_LT(pixel.r, 60);
    }
}

TEST_F(SkinnedMesh, PartsFollowTheirBonesAndHideWithThem)
{
    AddCamera({0.0f, 0.3f, -3.0f});
    engine::SkinnedMeshRenderer& skin = AddSkin(m_parts);
    EXPECT_EQ(MeshesDrawn(), 3);

    // The arm's part sits at the arm's offset, turned with the arm.
    m_arm->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    engine::Matrix4 model;
    ASSERT_TRUE(skin.PartToWorld(2, model));
    // Turned by 90 degrees about z, the offset (0, -0.2, 0) becomes (0.2, 0, 0) in the space of
    // the hips, which puts the centre at (0.65, 0.3, 0) there.
    EXPECT_LT(glm::length(Vector3(model[3]) - m_arm->TransformPoint({0.0f, -0.2f, 0.0f})), 1e-5f);

    m_arm->GetGameObject().SetActive(false);
    EXPECT_EQ(MeshesDrawn(), 2) << "an inactive bone hides its part only";
    m_arm->GetGameObject().SetActive(true);
    skin.SetEnabled(false);
    EXPECT_EQ(MeshesDrawn(), 0);
    skin.SetEnabled(true);
    // The arm is active and the skin enabled again by now, so the drop from three to two comes
    // from the destruction alone. m_arm must not be used after this line.
    engine::DestroyImmediate(&m_arm->GetGameObject());
    EXPECT_EQ(MeshesDrawn(), 2) << "a destroyed bone's part goes with it";
}

TEST_F(SkinnedMesh, APartWithoutItsBoneIsReportedAndTheRestIsDrawn)
{
    // Capturing starts before the skin is added, because the missing bone is expected to be
    // reported while the parts are set, before a frame runs.
    engine::LogCapture log;
    AddCamera({0.0f, 0.3f, -3.0f});
    std::vector<SkinnedMeshPart> parts = m_parts;
    parts[1].Bone = "Hips/Tail";
    engine::SkinnedMeshRenderer& skin = AddSkin(parts);

    EXPECT_TRUE(log.Contains("no bone \"Hips/Tail\"", engine::LogLevel::Error));
    EXPECT_TRUE(log.Contains("\"Body\"", engine::LogLevel::Error));
    // The part without a bone keeps its place in the list, so index 2 still means the arm's part.
    EXPECT_EQ(skin.PartBone(1), nullptr);
    EXPECT_EQ(skin.PartBone(2), m_arm);
    EXPECT_EQ(MeshesDrawn(), 2);
}

/*
 * Follows skinned models from the content folder to the screen: where their joints rest, how
 * damaged files are refused, where the skin goes when a bone turns, and how corners are shared
 * between triangles. The tests load a model by name through a ContentLibrary, and those that need
 * a skeleton pass it to a fixture helper that builds one bone per joint in the engine's scene and
 * hands back a map of them. Turning a bone through that map between two measurements shows what
 * the skin does. The damaged files are written to the test's temporary folder, which then serves
 * as the content folder.
 */
#include "RenderTestSupport.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Model.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using engine::Model;
using engine::Vector3;

namespace
{
    const std::string c_Content = SPELLSLING_CONTENT_DIR;

    // Null means either that the load failed or that the asset is of another type. The cast itself
    // writes nothing to `error`, so in the second case the message holds only what LoadAsset left
    // there.
    std::shared_ptr<Model> LoadModel(engine::ContentLibrary& library, const std::string& name, std::string& error)
    {
        return std::dynamic_pointer_cast<Model>(library.LoadAsset(name, error));
    }

    /// The rest places of the humanoid rig's bones, as the skin prefab lays them out.
    const std::map<std::string, Vector3> c_Rest{
        {"Hips", {0, 0.95f, 0}},          {"Chest", {0, 1.25f, 0}},         {"Head", {0, 1.49f, 0}},
        {"UpperArm.L", {-0.24f, 1.41f, 0}}, {"UpperArm.R", {0.24f, 1.41f, 0}}, {"LowerLeg.L", {-0.09f, 0.4f, 0}},
    };

    class ModelAsset : public rendertest::RenderTest
    {
    protected:
        /// A body with a rig of bare bones, one per joint of `model`, each at its rest place (flat
        /// below the body: the skin finds its bones by name), drawn by the model.
        engine::SkinnedMeshRenderer& Rig(const std::shared_ptr<Model>& model, const Vector3& at,
                                         std::map<std::string, engine::Transform*>& bones)
        {
            engine::GameObject* body = m_engine->GetScene().CreateGameObject("Body");
            body->GetTransform().SetPosition(at);
            for (size_t j = 0; j < model->JointNames().size(); ++j)
            {
                engine::GameObject* bone = m_engine->GetScene().CreateGameObject(model->JointNames()[j], &body->GetTransform());
                // Local to the body, so a bone stands at `at` plus its joint's rest position: with
                // the body at (5, 0, 0) the hips come to about (5, 0.95, 0).
                bone->GetTransform().SetLocalPosition(model->JointRestPositions()[j]);
                bones[model->JointNames()[j]] = &bone->GetTransform();
            }
            // The bones exist by now, so their names can be found whenever the renderer looks for
            // them.
            auto* renderer = body->AddComponent<engine::SkinnedMeshRenderer>();
            renderer->SetModel(model);
            return *renderer;
        }
    };
}

TEST_F(ModelAsset, TheCharacterModelsJointsRestWhereTheRigsBonesDo)
{
    engine::ContentLibrary library(c_Content);
    std::string error;
    const auto model = LoadModel(library, "models/humanoid", error);
    ASSERT_NE(model, nullptr) << error;
    EXPECT_GT(model->Vertices().size(), 300u);
    // The vertices are a flat list of triangles, three entries each, so a remainder would mean a
    // torn triangle.
    EXPECT_EQ(model->Vertices().size() % 3, 0u);
    EXPECT_EQ(model->JointNames().size(), 17u);
    for (const auto& [bone, rest] : c_Rest)
    {
        const auto it = std::find(model->JointNames().begin(), model->JointNames().end(), bone);
        // This has to stop the test: the index worked out below from end() would read past the
        // last rest position.
        ASSERT_NE(it, model->JointNames().end()) << bone;
        // Joint names and rest positions are parallel lists, so the place of a name in one is its
        // index in the other.
        const Vector3 at = model->JointRestPositions()[static_cast<size_t>(it - model->JointNames().begin())];
        EXPECT_NEAR(glm::distance(at, rest), 0.0f, 1e-3f) << bone << " rests at " << at.x << ", " << at.y << ", " << at.z;
    }
    // The left hand side of the body lies towards -x, as the rig's does.
    float leftmost = 0.0f;
    for (const Model::Vertex& v : model->Vertices())
        leftmost = std::min(leftmost, v.Position.x);
    // The shoulder joint sits at x = -0.24, so this asks for skin that reaches beyond it on the
    // negative side.
    EXPECT_LT(leftmost, -0.25f);
}

namespace
{
    // What is wrong with the binary file. The JSON that points to it is valid in each case, so the
    // refusal has to come from reading the model itself.
    enum class Damage
    {
        Missing,
        Garbage,
        Truncated,
    };

    class BrokenModel : public rendertest::RenderTest, public ::testing::WithParamInterface<Damage>
    {
    };
}

TEST_P(BrokenModel, IsRefusedWithTheFileAndTheFieldNamed)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(m_tempDir) / "models";
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the library opens it.
    std::ofstream(dir / "broken.json") << R"({"type": "Model", "File": "broken.glb"})";
    // Missing matches neither this test nor the next, which leaves the JSON pointing at a file
    // that does not exist.
    if (GetParam() == Damage::Garbage)
        std::ofstream(dir / "broken.glb", std::ios::binary) << "this is not a model";
    if (GetParam() == Damage::Truncated)
    {
        // The first half of a real model begins with genuine bytes, so recognising the start of
        // the file is not enough to refuse it.
        std::ifstream good(c_Content + "/models/humanoid.glb", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
        std::ofstream(dir / "broken.glb", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    engine::ContentLibrary library(m_tempDir);
    std::string error;
    EXPECT_EQ(LoadModel(library, "models/broken", error), nullptr);
    EXPECT_NE(error.find("models/broken.json"), std::string::npos) << error;
    EXPECT_NE(error.find("File"), std::string::npos) << error;
    EXPECT_NE(error.find("broken.glb"), std::string::npos) << error;
    // Checking the whole folder names it too.
    bool named = false;
    // Other problems may be listed too; one mention of the broken asset is enough.
    for (const std::string& problem : library.ValidateAll())
        named = named || problem.find("models/broken.json") != std::string::npos;
    EXPECT_TRUE(named);
}

INSTANTIATE_TEST_SUITE_P(Damages, BrokenModel, ::testing::Values(Damage::Missing, Damage::Garbage, Damage::Truncated));

TEST_F(ModelAsset, TheSkinFollowsItsBonesAndTurningOneMovesOnlyWhatItCarries)
{
    engine::ContentLibrary library(c_Content);
    std::string error;
    const auto model = LoadModel(library, "models/humanoid", error);
    ASSERT_NE(model, nullptr) << error;
    std::map<std::string, engine::Transform*> bones;
    // Standing the body away from the origin tells world positions from model positions; at the
    // origin both would be equal.
    engine::SkinnedMeshRenderer* renderer = &Rig(model, {5, 0, 0}, bones);
    ASSERT_TRUE(renderer->DrawsModel());

    std::vector<Vector3> rest;
    ASSERT_TRUE(renderer->SkinVertices(rest));
    // Each vertex yields two entries. Its position is the even one, i * 2; the odd one is not
    // looked at here.
    ASSERT_EQ(rest.size(), model->Vertices().size() * 2);
    for (size_t i = 0; i < model->Vertices().size(); ++i)
        ASSERT_NEAR(glm::distance(rest[i * 2], model->Vertices()[i].Position + Vector3(5, 0, 0)), 0.0f, 1e-4f);

    // The left upper arm swung out sideways: the arm's skin goes with it, the head stays.
    bones["UpperArm.L"]->SetLocalRotation(engine::math::Euler(0.0f, 0.0f, -80.0f));
    std::vector<Vector3> turned;
    ASSERT_TRUE(renderer->SkinVertices(turned));
    int armMoved = 0;
    int headMoved = 0;
    for (size_t i = 0; i < model->Vertices().size(); ++i)
    {
        // Vertices are chosen by where they rest in the model, not by where they are now, so the
        // same ones are compared before and after the turn.
        const Vector3& at = model->Vertices()[i].Position;
        const float moved = glm::distance(turned[i * 2], rest[i * 2]);
        // This box takes in skin of the hanging arm, below the shoulder joint at y = 1.41. Even a
        // point only 0.06 below the joint swings by 2 * 0.06 * sin(40°), about 0.08, when the bone
        // turns by 80 degrees, which clears the 0.05 limit.
        if (at.x < -0.2f && at.y > 1.15f && at.y < 1.35f)
            armMoved += moved > 0.05f ? 1 : 0;
        if (at.y > 1.55f)
            headMoved += moved > 1e-4f ? 1 : 0;
    }
    EXPECT_GT(armMoved, 20) << "the upper arm's skin moves with its bone";
    EXPECT_EQ(headMoved, 0) << "the head carries none of the arm's weight";

    // A bone that is not there: the parts draw instead.
    engine::GameObject* other = m_engine->GetScene().CreateGameObject("Bare");
    // Bones with the right names still stand in the scene under "Body", but this object has none
    // below it. The refusal shows that another body's bones are not borrowed.
    auto* bare = other->AddComponent<engine::SkinnedMeshRenderer>();
    bare->SetModel(model);
    EXPECT_FALSE(bare->DrawsModel());
    std::vector<Vector3> none;
    EXPECT_FALSE(bare->SkinVertices(none));
    EXPECT_TRUE(none.empty());
}

TEST_F(ModelAsset, TheGpuDrawsTheSkinWhereItsBonesHaveMovedIt)
{
    REQUIRE_OFFSCREEN();
    engine::ContentLibrary library(c_Content);
    std::string error;
    const auto model = LoadModel(library, "models/humanoid", error);
    ASSERT_NE(model, nullptr) << error;
    std::map<std::string, engine::Transform*> bones;
    engine::SkinnedMeshRenderer* renderer = &Rig(model, Vector3(0.0f), bones);
    // Unlit, so the scene needs no light: a red of 0.9 comes out near 230, far above the limit of
    // 100 used below, while the background stays at 0.
    renderer->SetMaterial(std::make_shared<engine::Material>(engine::Color(0.9f, 0.5f, 0.2f, 1.0f), engine::MaterialShading::Unlit));
    engine::Camera& camera = AddCamera({0, 1.0f, -4});
    camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(engine::Color::Black());
    auto target = std::make_shared<engine::RenderTexture>(128, 128);
    camera.SetTargetTexture(target);
    // Renders anew on each call, so a bone turned between two calls shows in the second. The world
    // point is projected at the texture's own size, 128 x 128, to find the pixel to read.
    auto covered = [&](const Vector3& world) {
        camera.Render();
        engine::PixelBuffer p;
        target->ReadPixels(p);
        const Vector3 s = camera.WorldToScreenPoint(world, 128, 128);
        return p.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)).r > 100;
    };
    // Beside the left shoulder, an upper arm's length out: empty while the arm hangs.
    const Vector3 out{-0.42f, 1.41f, 0};
    EXPECT_TRUE(covered({0, 1.25f, 0})) << "the chest is drawn";
    EXPECT_FALSE(covered(out));
    // Raised sideways to the horizontal, the arm's skin covers it.
    bones["UpperArm.L"]->SetLocalRotation(engine::math::Euler(0.0f, 0.0f, -90.0f));
    // The point lies 0.18 beyond the shoulder joint and level with it. Turning by -90 degrees
    // about z carries the hanging arm from -y to -x, right through it.
    EXPECT_TRUE(covered(out));
    EXPECT_EQ(Renderer().LastStats().MeshInstances, 1) << "one body, one mesh";
}

namespace
{
    struct SharingCase
    {
        // Serves both as the asset's name under models/ and as the suffix of the test's name, so
        // it must keep to characters GoogleTest accepts there.
        const char* Name;
        /// At least this many triangle corners per distinct corner.
        float Sharing;
    };

    class ModelCorners : public rendertest::RenderTest, public ::testing::WithParamInterface<SharingCase>
    {
    };
}

TEST_P(ModelCorners, SharedCornersRebuildEveryTriangleAndSmoothSurfacesShareThem)
{
    engine::ContentLibrary library(c_Content);
    std::string error;
    const auto model = LoadModel(library, std::string("models/") + GetParam().Name, error);
    ASSERT_NE(model, nullptr) << error;
    std::vector<Model::Vertex> corners;
    std::vector<uint32_t> indices;
    // Gives the distinct corners and, for each entry of the flat triangle list, the index of its
    // corner.
    model->IndexedCorners(corners, indices);
    const std::vector<Model::Vertex>& triangles = model->Vertices();
    ASSERT_EQ(indices.size(), triangles.size());
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // Checked before the index is used, since the next line would otherwise read outside the
        // list.
        ASSERT_LT(indices[i], corners.size());
        const Model::Vertex& a = corners[indices[i]];
        const Model::Vertex& b = triangles[i];
        // Exact equality without a tolerance: merging may only join identical corners, never move
        // or round one.
        ASSERT_TRUE(a.Position == b.Position && a.Normal == b.Normal && a.Joints == b.Joints && a.Weights == b.Weights)
            << "corner " << i;
    }
    // No two distinct corners are the same: each was merged with its equals.
    for (size_t i = 1; i < corners.size(); ++i)
        ASSERT_FALSE(corners[i].Position == corners[i - 1].Position && corners[i].Normal == corners[i - 1].Normal &&
                     corners[i].Joints == corners[i - 1].Joints && corners[i].Weights == corners[i - 1].Weights);
    // With a sharing of 4, for instance, 300 triangle corners may leave at most 75 distinct ones.
    EXPECT_GE(static_cast<float>(triangles.size()), GetParam().Sharing * static_cast<float>(corners.size()));
}

// A smooth body shares each corner among about six triangles; a faceted crate among a few (its
// faces' corners are split by their normals).
INSTANTIATE_TEST_SUITE_P(Models, ModelCorners,
                         ::testing::Values(SharingCase{"humanoid", 4.0f}, SharingCase{"hand", 3.0f}, SharingCase{"crate", 1.4f}),
                         [](const auto& info) { return std::string(info.param.Name); });

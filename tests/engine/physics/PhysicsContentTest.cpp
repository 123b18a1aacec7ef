/*
 * Checks that layers, masks, bodies and joints written in content JSON reach live objects, and
 * that mistakes in that JSON are reported with their place. Each test gets a temporary content
 * folder, makes its layer table the current one with LoadPhysicsLayers, then uses Write to add
 * prefabs or replace the table. Prefabs go through the content library, a changed table through a
 * second LoadPhysicsLayers. The current layer table is shared by the whole process, so a table
 * left behind by one test is what later code sees.
 */
#include "PhysicsSceneTest.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/LayerMaskField.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace engine::test
{
    namespace
    {
        /// A behaviour with a layer mask set in content, as the game's projectiles and enemies have.
        class MaskHolder final : public Behaviour
        {
        public:
            // Filled by the loader from a list of names, a single name or a plain number; the mask
            // test covers all three.
            LayerMask m_mask;
            // The string is the JSON key, so it has to match the prefab texts below and the path
            // expected in the error test.
            static void Reflect(TypeBuilder<MaskHolder>& b) { b.Field("m_mask", &MaskHolder::m_mask); }
        };

        /// A content folder of its own, with the shipped layer file.
        class PhysicsContentTest : public PhysicsSceneTest
        {
        protected:
            PhysicsContentTest()
            {
                // mkdtemp writes the final name over the X characters, so this has to be a
                // writable array and not a pointer to a literal.
                char pattern[] = "/tmp/spellsling-physics-XXXXXX";
                m_dir = mkdtemp(pattern);
                fs::create_directories(fs::path(m_dir) / "resources");
                fs::copy_file(ShippedLayerFile(), fs::path(m_dir) / "resources/layers.json");
                // The registered name is what the "type" entries in the prefabs refer to, so it
                // must be known before a prefab is loaded.
                TypeRegistry::Get().RegisterComponent<MaskHolder>("MaskHolder");
                m_library = std::make_unique<ContentLibrary>(m_dir);
            }

            ~PhysicsContentTest() override
            {
                // The library goes first, so it does not outlive the folder it was opened on.
                m_library.reset();
                fs::remove_all(m_dir);
            }

            // `rel` is relative to the content folder. Missing parent folders are made, and an
            // existing file is replaced, which is how tests swap the layer table.
            void Write(const std::string& rel, const std::string& text)
            {
                const fs::path p = fs::path(m_dir) / rel;
                fs::create_directories(p.parent_path());
                // The stream is a temporary that closes at the end of this statement, so the text
                // is on disk before the next load reads it.
                std::ofstream(p) << text;
            }

            std::string m_dir;
            std::unique_ptr<ContentLibrary> m_library;
        };
    }

    TEST_F(PhysicsContentTest, PrefabBodiesWithNamedLayersAndJointsLoadAndSimulate)
    {
        // The table has to be current before the prefab loads, because the prefab names its layer
        // instead of giving an index.
        ASSERT_TRUE(LoadPhysicsLayers(m_dir).Ok);
        // The link sits 1 m below the root and its anchor is 1 m above its own centre, so the
        // pivot falls on the root's origin. The capsule's top is at -1 + 0.4 = -0.6, clear of the
        // 0.1 m sphere.
        Write("prefabs/chain.json", R"({
          "name": "Chain", "layer": "Obstacle",
          "components": [{"type": "Rigidbody", "m_isKinematic": true}, {"type": "SphereCollider", "m_radius": 0.1}],
          "children": [
            {"name": "Link", "layer": "Obstacle", "position": [0, -1, 0],
             "components": [
               {"type": "Rigidbody", "m_mass": 2, "m_angularDrag": 0.5},
               {"type": "CapsuleCollider", "m_radius": 0.1, "m_height": 0.8},
               {"type": "CharacterJoint", "m_connectedBody": {"path": ""}, "m_anchor": [0, 1, 0],
                "m_axis": [0, -1, 0], "m_swing1Limit": 30, "m_swing2Limit": 30, "m_twistLimit": 10}]}
          ]})");
        std::string error;
        GameObject* prefab = m_library->LoadPrefab("chain", error);
        ASSERT_NE(prefab, nullptr) << error;
        GameObject* chain = Instantiate(*prefab, Vector3(0.0f, 5.0f, 0.0f), math::Identity());
        GameObject* link = &chain->GetTransform().Find("Link")->GetGameObject();
        EXPECT_EQ(link->GetLayer(), Layer("Obstacle"));
        EXPECT_EQ(link->GetComponent<Rigidbody>()->GetMass(), 2.0f);
        // Without this remapping the copy would hang from the prefab's own body, so the rest of
        // the test would mean nothing.
        ASSERT_EQ(link->GetComponent<CharacterJoint>()->GetConnectedBody(), chain->GetComponent<Rigidbody>())
            << "the copy's joint holds the copy's body";

        // A point on a 1 m arm at 3 m/s would rise about 0.46 m under normal gravity, some 57
        // degrees, so the push is strong enough to need the 30 degree limit.
        link->GetComponent<Rigidbody>()->SetVelocity({3.0f, 0.0f, 0.0f});
        Frames(120);
        EXPECT_TRUE(link->GetComponent<CharacterJoint>()->IsActiveInWorld());
        // The root is kinematic and stays at (0, 5, 0), so this is the vector from the pivot to
        // the link, and its length should stay 1 at whatever angle it swings.
        const Vector3 offset = link->GetTransform().GetPosition() - Vector3(0.0f, 5.0f, 0.0f);
        EXPECT_NEAR(glm::length(offset), 1.0f, 0.02f) << "hangs 1 m below the kinematic top";
        EXPECT_LT(math::Angle(offset, -math::c_Up), 31.0f) << "within its 30 degree cone";
    }

    TEST_F(PhysicsContentTest, LayerMaskFieldsReadNamesOneNameOrANumber)
    {
        ASSERT_TRUE(LoadPhysicsLayers(m_dir).Ok);
        Write("prefabs/masks.json", R"({"name": "Masks", "children": [
          {"name": "List", "components": [{"type": "MaskHolder", "m_mask": ["Ground", "Obstacle"]}]},
          {"name": "One", "components": [{"type": "MaskHolder", "m_mask": "Ragdoll"}]},
          {"name": "Bits", "components": [{"type": "MaskHolder", "m_mask": 6}]}]})");
        std::string error;
        GameObject* prefab = m_library->LoadPrefab("masks", error);
        ASSERT_NE(prefab, nullptr) << error;
        // Reads the masks from the loaded prefab itself; no instance is needed. Find and
        // GetComponent are used unchecked, so the child names must match the JSON.
        auto mask = [&](const char* child) { return prefab->GetTransform().Find(child)->GetGameObject().GetComponent<MaskHolder>()->m_mask; };
        EXPECT_EQ(mask("List"), LayerMask::GetMask("Ground", "Obstacle"));
        EXPECT_EQ(mask("One"), LayerMask::GetMask("Ragdoll"));
        // A number is taken as the bits themselves: 6 is binary 110, layers 1 and 2, not layer
        // number 6.
        EXPECT_EQ(mask("Bits").Value, 6u);
    }

    TEST_F(PhysicsContentTest, UnknownLayerNamesAreReportedWithFileLineAndPath)
    {
        ASSERT_TRUE(LoadPhysicsLayers(m_dir).Ok);
        // "Ground" is valid and "Lava" is element 1 of the mask on the third line, which gives
        // both the line and the last part of the path expected below.
        Write("prefabs/bad-mask.json", "{\"name\": \"Bad\",\n \"components\": [\n  {\"type\": \"MaskHolder\", \"m_mask\": [\"Ground\", \"Lava\"]}]}");
        Write("prefabs/bad-layer.json", "{\"name\": \"Bad\",\n\n \"layer\": \"Lava\"}");
        std::string error;
        EXPECT_EQ(m_library->LoadPrefab("bad-mask", error), nullptr);
        EXPECT_NE(error.find("prefabs/bad-mask.json:3 at /components/0/m_mask/1"), std::string::npos) << error;
        EXPECT_NE(error.find("unknown layer \"Lava\""), std::string::npos) << error;
        EXPECT_EQ(m_library->LoadPrefab("bad-layer", error), nullptr);
        EXPECT_NE(error.find("prefabs/bad-layer.json:3"), std::string::npos) << error;
    }

    TEST_F(PhysicsContentTest, BrokenLayerFileKeepsTheCurrentTableAndNamesTheLine)
    {
        ASSERT_TRUE(LoadPhysicsLayers(m_dir).Ok);
        // Remembered from the table in force, so the check below does not depend on which index
        // the shipped file uses.
        const int ragdoll = LayerMask::NameToLayer("Ragdoll");
        // The first entry is valid and the second has an index above 31. A loader that applied
        // entries while reading would already have lost "Ragdoll" when it met the fault.
        Write("resources/layers.json", "{\"layers\": [\n  {\"index\": 0, \"name\": \"Default\"},\n  {\"index\": 40, \"name\": \"Sky\"}]}");
        const PhysicsLayers::LoadResult result = LoadPhysicsLayers(m_dir);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("resources/layers.json:3 at /layers/1/index"), std::string::npos) << result.Message;
        EXPECT_EQ(LayerMask::NameToLayer("Ragdoll"), ragdoll);
        EXPECT_EQ(LayerMask::NameToLayer("Sky"), -1);
    }

    TEST_F(PhysicsContentTest, ReloadedLayersReachTheRunningWorld)
    {
        ASSERT_TRUE(LoadPhysicsLayers(m_dir).Ok);
        // Two bodies on "Obstacle" stacked: they collide, until a new table says they do not.
        BoxCollider* ground = Ground();
        // Both bodies go on one layer, so a single pair, the layer with itself, decides whether
        // they touch.
        ground->GetGameObject().SetLayer(Layer("Obstacle"));
        Rigidbody* crate = Box("Crate", {0.0f, 0.5f, 0.0f});
        crate->GetGameObject().SetLayer(Layer("Obstacle"));
        Frames(30);
        // Proves that the pair collides under the first table; otherwise the fall below could have
        // another cause.
        EXPECT_NEAR(crate->GetTransform().GetPosition().y, 0.5f, 0.02f);

        Write("resources/layers.json", R"({"layers": [{"index": 0, "name": "Default"}, {"index": 1, "name": "Ground"},
          {"index": 2, "name": "Ragdoll"}, {"index": 3, "name": "Obstacle"}],
          "ignoredPairs": [["Obstacle", "Obstacle"]]})");
        ASSERT_TRUE(LoadPhysicsLayers(m_dir).Ok);
        // A crate at rest may have gone to sleep, and a sleeping body would not start falling just
        // because its contacts are now ignored.
        crate->WakeUp();
        Frames(30);
        EXPECT_LT(crate->GetTransform().GetPosition().y, 0.0f) << "it falls through the ground now";
        // Leave the shipped table for the tests that follow.
        EXPECT_TRUE(LoadPhysicsLayers(SPELLSLING_CONTENT_DIR).Ok);
    }
}

/*
 * Tests the layer table, which maps names to the indices 0 to 31 and records which pairs collide.
 * Tables are filled from JSON or by setters and then questioned by name, index, pair and mask. The
 * parameterised test writes one broken file per case and checks that the message gives the line
 * and field and that the table stays as it was. The LayerMask helpers read a shared current table,
 * so the test that replaces it has to put the old one back.
 */
#include "PhysicsTest.h"

#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsLayers.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace engine::test
{
    namespace
    {
        struct BadLayerFile
        {
            // Used in the temporary file's name and as the test's name, so it must be unique and
            // made of letters, digits or underscores.
            const char* Label;
            // Line breaks in the text are deliberate: they put the fault on the line given below.
            const char* Text;
            /// The line the message must name right after the file.
            int Line;
            /// What the message must name after that: the field's JSON path and the fault.
            const char* Where;
        };

        // Shows the label in reports instead of the struct's raw bytes.
        void PrintTo(const BadLayerFile& file, std::ostream* out) { *out << file.Label; }

        class PhysicsLayersFileErrorTest : public ::testing::TestWithParam<BadLayerFile>
        {
        };
    }

    TEST(PhysicsLayers, ShippedFileNamesTheGameLayersAndSeparatesProjectiles)
    {
        PhysicsLayers layers;
        const PhysicsLayers::LoadResult result = layers.LoadFromFile(ShippedLayerFile());
        ASSERT_TRUE(result.Ok) << result.Message;

        // Only "Default" has a fixed index. The others just have to be present, since an unknown
        // name gives -1, so the file may renumber them.
        EXPECT_EQ(layers.NameToLayer("Default"), 0);
        for (const char* name : {"Ground", "Ragdoll", "Obstacle", "Player", "Projectile"})
            EXPECT_GT(layers.NameToLayer(name), 0) << name;
        const int projectile = layers.NameToLayer("Projectile");
        const int player = layers.NameToLayer("Player");
        const int ragdoll = layers.NameToLayer("Ragdoll");
        EXPECT_FALSE(layers.Collides(projectile, projectile));
        EXPECT_FALSE(layers.Collides(projectile, player));
        // Asked in both orders, because a pair must give the same answer whichever layer comes
        // first.
        EXPECT_FALSE(layers.Collides(player, projectile));
        // These two show that the file separates chosen pairs and does not cut the player or
        // projectiles off from everything.
        EXPECT_TRUE(layers.Collides(ragdoll, player));
        EXPECT_TRUE(layers.Collides(projectile, ragdoll));
        // Bit n of a collision mask stands for layer n, so the player's bit must be clear to agree
        // with Collides above.
        EXPECT_EQ(layers.CollisionMask(projectile) & LayerMask::FromLayer(player).Value, 0u);
    }

    TEST(PhysicsLayers, FreshTableHasOnlyDefaultAndEverythingCollides)
    {
        const PhysicsLayers layers;
        EXPECT_EQ(layers.NameToLayer("Default"), 0);
        EXPECT_EQ(layers.NameToLayer("Ground"), -1);
        // 7 is a valid index without a name and 32 is past the last layer; both give an empty
        // name.
        EXPECT_EQ(layers.LayerToName(7), "");
        EXPECT_EQ(layers.LayerToName(32), "");
        // Layers collide by default even when they have no name.
        EXPECT_TRUE(layers.Collides(3, 30));
        // -1 is what a failed name lookup returns. Its mask is empty, so passing it on matches no
        // layer.
        EXPECT_EQ(layers.CollisionMask(-1), 0u);
    }

    TEST(PhysicsLayers, SetCollidesChangesBothDirections)
    {
        PhysicsLayers layers;
        layers.SetCollides(2, 9, false);
        EXPECT_FALSE(layers.Collides(2, 9));
        EXPECT_FALSE(layers.Collides(9, 2));
        // Only the pair 2 and 9 was cleared; layer 2 still collides with itself.
        EXPECT_TRUE(layers.Collides(2, 2));
        // Restored with the arguments swapped, so the setter is checked in both orders as well.
        layers.SetCollides(9, 2, true);
        EXPECT_TRUE(layers.Collides(2, 9));
    }

    TEST(PhysicsLayers, GetMaskCombinesNamedLayersAndLogsUnknownNames)
    {
        // Must exist before GetMask runs, or the warning would be missed.
        LogCapture log;
        PhysicsLayers layers;
        ASSERT_TRUE(layers.LoadFromFile(ShippedLayerFile()).Ok);
        // The unknown name adds no bits and does not spoil the others; the result is exactly the
        // two known layers.
        const LayerMask mask = layers.GetMask({"Ground", "Obstacle", "Nowhere"});
        EXPECT_EQ(mask, LayerMask::FromLayer(layers.NameToLayer("Ground")) | LayerMask::FromLayer(layers.NameToLayer("Obstacle")));
        EXPECT_TRUE(log.Contains("Nowhere", LogLevel::Warning));
    }

    TEST(PhysicsLayers, LayerMaskHelpersReadTheCurrentTable)
    {
        // A full copy, taken before the shared table is replaced.
        const PhysicsLayers saved = PhysicsLayers::Current();
        PhysicsLayers layers;
        layers.SetLayerName(12, "Water");
        PhysicsLayers::SetCurrent(layers);

        EXPECT_EQ(LayerMask::NameToLayer("Water"), 12);
        EXPECT_EQ(LayerMask::LayerToName(12), "Water");
        // Bits 12 and 0 together, 4097. "Default" resolves because a fresh table already names
        // layer 0.
        EXPECT_EQ(LayerMask::GetMask("Water", "Default").Value, (1u << 12) | 1u);
        // Names are case-sensitive.
        EXPECT_EQ(LayerMask::NameToLayer("water"), -1);

        // This line is reached even after a failed check because the checks above are EXPECT. An
        // ASSERT would return early and leave the "Water" table for later tests.
        PhysicsLayers::SetCurrent(saved);
    }

    TEST(PhysicsLayers, MissingFileIsReportedWithItsPath)
    {
        PhysicsLayers layers;
        const PhysicsLayers::LoadResult result = layers.LoadFromFile("/nonexistent/layers.json");
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("/nonexistent/layers.json"), std::string::npos) << result.Message;
    }

    TEST_P(PhysicsLayersFileErrorTest, ErrorNamesTheFileAndTheFieldAndKeepsTheTable)
    {
        const BadLayerFile& bad = GetParam();
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / (std::string("spellsling_layers_") + bad.Label + ".json");
        {
            // The inner scope closes the file, so the whole text is written before LoadFromFile
            // opens it.
            std::ofstream file(path);
            file << bad.Text;
        }
        PhysicsLayers layers;
        // A marker set before the load: if a failed load cleared or partly filled the table, the
        // name would be gone.
        layers.SetLayerName(7, "Kept");

        const PhysicsLayers::LoadResult result = layers.LoadFromFile(path.string());
        // Removed before the checks, so a failing case leaves no file behind.
        std::filesystem::remove(path);

        EXPECT_FALSE(result.Ok);
        // rfind with position 0 tests whether the message starts with the text. Two forms are
        // accepted: "path:4:" where no field can be named, as for a syntax error, and "path:3 at
        // /layers/1/index" for a faulty field.
        EXPECT_EQ(result.Message.rfind(path.string() + ":" + std::to_string(bad.Line) + ":", 0) == 0
                || result.Message.rfind(path.string() + ":" + std::to_string(bad.Line) + " at ", 0) == 0,
            true)
            << result.Message;
        EXPECT_NE(result.Message.find(bad.Where), std::string::npos) << result.Message;
        EXPECT_EQ(layers.NameToLayer("Kept"), 7);
    }

    INSTANTIATE_TEST_SUITE_P(PhysicsLayers, PhysicsLayersFileErrorTest,
        ::testing::Values(
            BadLayerFile{"syntax", "{\n  \"layers\": [\n    { \"index\": 0, \"name\": \"Default\" }\n    { \"index\": 1 }]\n}", 4, ""},
            BadLayerFile{"notObject", "[1, 2]", 1, " at /: expected an object"},
            BadLayerFile{"unknownTopField", "{\"layers\": [],\n \"matrix\": []}", 2, " at /matrix: unknown field"},
            BadLayerFile{"missingLayers", "\n{\"ignoredPairs\": []}", 2, " at /layers: missing"},
            BadLayerFile{"layersNotArray", R"({"layers": {"0": "Default"}})", 1, " at /layers: expected an array"},
            BadLayerFile{"indexTooLarge", "{\"layers\": [\n  {\"index\": 0, \"name\": \"A\"},\n  {\"index\": 32, \"name\": \"B\"}]}",
                3, " at /layers/1/index: expected an integer from 0 to 31"},
            BadLayerFile{"indexNotInteger", R"({"layers": [{"index": "3", "name": "A"}]})", 1, " at /layers/0/index"},
            BadLayerFile{"missingName", "{\"layers\": [\n  {\"index\": 3}]}", 2, " at /layers/0/name: missing"},
            BadLayerFile{"emptyName", R"({"layers": [{"index": 3, "name": ""}]})", 1, " at /layers/0/name"},
            BadLayerFile{"unknownEntryField", R"({"layers": [{"index": 3, "name": "A", "colour": 1}]})", 1,
                " at /layers/0/colour: unknown field"},
            BadLayerFile{"indexTwice", "{\"layers\": [{\"index\": 3, \"name\": \"A\"},\n\n  {\"index\": 3, \"name\": \"B\"}]}", 3,
                " at /layers/1/index: layer 3 is named twice"},
            BadLayerFile{"nameTwice", R"({"layers": [{"index": 3, "name": "A"}, {"index": 4, "name": "A"}]})", 1,
                " at /layers/1/name"},
            BadLayerFile{"pairUnknownLayer",
                "{\"layers\": [{\"index\": 0, \"name\": \"A\"}],\n \"ignoredPairs\": [\n  [\"A\",\n   \"B\"]]}", 4,
                " at /ignoredPairs/0/1: unknown layer \"B\""},
            BadLayerFile{"pairOfThree",
                R"({"layers": [{"index": 0, "name": "A"}], "ignoredPairs": [["A", "A"], ["A", "A", "A"]]})", 1,
                " at /ignoredPairs/1: expected a pair"},
            BadLayerFile{"pairNotNames", R"({"layers": [{"index": 0, "name": "A"}], "ignoredPairs": [["A", 2]]})", 1,
                " at /ignoredPairs/0/1: expected a layer name"}),
        [](const ::testing::TestParamInfo<BadLayerFile>& info) { return std::string(info.param.Label); });

    TEST(PhysicsLayers, CommentsAreAllowedAndUnlistedPairsCollide)
    {
        PhysicsLayers layers;
        const PhysicsLayers::LoadResult result = layers.LoadFromString(
            "// layers\n{ \"layers\": [ {\"index\": 0, \"name\": \"A\"}, {\"index\": 5, \"name\": \"B\"} ],\n"
            "  /* pairs */ \"ignoredPairs\": [[\"B\", \"B\"]] }",
            "inline.json");
        ASSERT_TRUE(result.Ok) << result.Message;
        EXPECT_EQ(layers.NameToLayer("B"), 5);
        // Loading replaces the table instead of adding to it: layer 0 is now "A", and the built-in
        // name "Default" is gone.
        EXPECT_EQ(layers.NameToLayer("Default"), -1);
        // A pair naming one layer twice switches off collisions within that layer; the pair of 0
        // and 5 is not listed and stays on.
        EXPECT_FALSE(layers.Collides(5, 5));
        EXPECT_TRUE(layers.Collides(0, 5));
    }
}

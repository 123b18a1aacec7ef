/*
 * Checks how JSON content files turn into materials, skies and prefabs, and how the two sky colour
 * functions behave. Most tests write small files into a temporary folder, point a content library
 * at it and inspect the loaded object or the error text. One test instead loads every JSON
 * material in the game's content folder. The sky tests at the end set colours directly and need
 * neither files nor the engine fixture.
 */
#include "RenderTestSupport.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using engine::ContentLibrary;
using engine::Material;
using engine::SkyMaterial;

namespace
{
    class MaterialContent : public rendertest::RenderTest
    {
    protected:
        /// Writes `text` as a content file below the test's folder.
        void Write(const std::string& relative, const std::string& text)
        {
            const auto path = std::filesystem::path(m_tempDir) / relative;
            // An output stream does not create missing folders, so they have to exist before the
            // file is opened.
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before a library reads it.
            std::ofstream(path) << text;
        }
    };
}

TEST_F(MaterialContent, EveryMaterialOfTheGameSetLoads)
{
    const std::string dir = SPELLSLING_CONTENT_DIR;
    ContentLibrary library(dir);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/materials"))
    {
        if (entry.path().extension() != ".json")
            continue;
        std::string error;
        // Assets are named by their path below the content folder without the extension, so
        // glass.json is asked for as "materials/glass".
        const std::string name = "materials/" + entry.path().stem().string();
        // A non-fatal check, so one broken material does not hide errors in the files after it.
        EXPECT_NE(library.LoadAsset(name, error), nullptr) << name << ": " << error;
        ++count;
    }
    // Without this, a folder holding no JSON files would pass with nothing tested.
    EXPECT_GT(count, 0);
}

TEST_F(MaterialContent, ReadsEveryMaterialField)
{
    Write("materials/glass.json",
          R"({"type": "Material", "Color": "#33669980", "Emission": "#102030", "Transparent": true, "Shading": "Unlit"})");
    ContentLibrary library(m_tempDir);
    std::string error;
    // The cast gives null if the file loads as some other kind of asset, so the assertion below
    // covers both a failed load and a wrong type.
    auto material = std::dynamic_pointer_cast<Material>(library.LoadAsset("materials/glass", error));
    ASSERT_NE(material, nullptr) << error;
    // Each pair of hex digits is one channel divided by 255: 0x33 is 51 and gives 0.2. The fourth
    // pair is alpha, where 0x80 is 128 and gives about 0.502.
    EXPECT_NEAR(material->GetColor().r, 0x33 / 255.0f, 1e-4f);
    EXPECT_NEAR(material->GetColor().a, 0x80 / 255.0f, 1e-4f);
    EXPECT_NEAR(material->GetEmission().b, 0x30 / 255.0f, 1e-4f);
    EXPECT_TRUE(material->IsTransparent());
    EXPECT_EQ(material->GetShading(), engine::MaterialShading::Unlit);
}

TEST_F(MaterialContent, AMeshRendererInAPrefabReferencesItsMaterial)
{
    Write("materials/red.json", R"({"type": "Material", "Color": "#FF0000"})");
    // The material is given by asset name, so loading the prefab must also load the red material
    // from the same content folder.
    Write("prefabs/crate.json", R"({"name": "Crate", "components": [
        {"type": "MeshRenderer", "m_mesh": "Cylinder", "m_size": [2, 1, 2], "m_material": {"asset": "materials/red"}}]})");
    ContentLibrary library(m_tempDir);
    std::string error;
    // Prefabs are asked for without their folder, unlike the assets above: "crate" finds
    // prefabs/crate.json.
    engine::GameObject* prefab = library.LoadPrefab("crate", error);
    ASSERT_NE(prefab, nullptr) << error;
    auto* renderer = prefab->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMesh(), engine::PrimitiveType::Cylinder);
    EXPECT_EQ(renderer->GetSize(), engine::Vector3(2, 1, 2));
    ASSERT_NE(renderer->GetMaterial(), nullptr);
    // The file gives only six hex digits, so alpha has to default to 1.
    EXPECT_EQ(renderer->GetMaterial()->GetColor(), engine::Color(1, 0, 0, 1));
}

TEST_F(MaterialContent, ErrorsNameTheFileAndTheField)
{
    // Each of these four files has one mistake: an unknown shading name, an exponent of zero, a
    // misspelt key, and a glow shading without the transparency it requires.
    Write("materials/bad-shading.json", R"({"type": "Material", "Shading": "Shiny"})");
    Write("materials/bad-sky.json", R"({"type": "SkyMaterial", "Exponent": 0})");
    Write("materials/unknown.json", R"({"type": "Material", "Colour": "#FFFFFF"})");
    Write("materials/opaque-glow.json", R"({"type": "Material", "Shading": "Glow"})");
    ContentLibrary library(m_tempDir);
    std::string error;
    EXPECT_EQ(library.LoadAsset("materials/bad-shading", error), nullptr);
    EXPECT_NE(error.find("materials/bad-shading.json"), std::string::npos) << error;
    EXPECT_NE(error.find("Shiny"), std::string::npos) << error;
    // Cleared before each load so that text left from the previous failure cannot satisfy the next
    // search.
    error.clear();
    EXPECT_EQ(library.LoadAsset("materials/bad-sky", error), nullptr);
    EXPECT_NE(error.find("materials/bad-sky.json"), std::string::npos) << error;
    EXPECT_NE(error.find("Exponent"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(library.LoadAsset("materials/unknown", error), nullptr);
    EXPECT_NE(error.find("Colour"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(library.LoadAsset("materials/opaque-glow", error), nullptr);
    EXPECT_NE(error.find("materials/opaque-glow.json"), std::string::npos) << error;
    // The message has to name the field that is missing from the file, not just the shading that
    // needs it.
    EXPECT_NE(error.find("Transparent"), std::string::npos) << error;
}

TEST(SkyMaterial, GradientRunsFromBottomThroughHorizonToTop)
{
    SkyMaterial sky;
    sky.SetTopColor({0, 0, 1, 1});
    sky.SetHorizonColor({1, 1, 1, 1});
    sky.SetBottomColor({0, 0, 0, 1});
    // These three comparisons are exact, so the blend must reach its end colours fully when
    // looking straight up, level and straight down.
    EXPECT_EQ(sky.Evaluate({0, 1, 0}), engine::Color(0, 0, 1, 1));
    EXPECT_EQ(sky.Evaluate({1, 0, 0}), engine::Color(1, 1, 1, 1));
    EXPECT_EQ(sky.Evaluate({0, -1, 0}), engine::Color(0, 0, 0, 1));
    // Halfway up, at 45 degrees, and not of unit length. Red is 1 at the horizon and 0 at the top,
    // so a blend of the two lies strictly between.
    const engine::Color halfUp = sky.Evaluate({0, 1, 1});
    EXPECT_GT(halfUp.r, 0.0f);
    EXPECT_LT(halfUp.r, 1.0f);
    // Fog takes the horizon's colour, so the two must stay equal when either is changed.
    EXPECT_EQ(sky.FogColor(), sky.GetHorizonColor());
}

TEST(SkyMaterial, AmbientFollowsTheSkyAndItsIntensity)
{
    SkyMaterial sky;
    // All three colours are the same red, so the expected ambient is 1 * 0.5 however the sky's
    // parts are weighted against each other.
    sky.SetTopColor({1, 0, 0, 1});
    sky.SetHorizonColor({1, 0, 0, 1});
    sky.SetBottomColor({1, 0, 0, 1});
    sky.SetAmbientIntensity(0.5f);
    EXPECT_NEAR(sky.AmbientColor().r, 0.5f, 1e-5f);
    EXPECT_NEAR(sky.AmbientColor().g, 0.0f, 1e-5f);
    // Zero is a valid intensity and removes the ambient light altogether.
    sky.SetAmbientIntensity(0.0f);
    EXPECT_NEAR(sky.AmbientColor().r, 0.0f, 1e-5f);
}

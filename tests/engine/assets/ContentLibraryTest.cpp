/*
 * Checks that JSON files in a content folder become prefabs, scenes and assets, and that bad files
 * are refused with a message saying where the fault lies. Each test writes small files into a
 * temporary folder and loads them through a ContentLibrary made for that test, using the component
 * and asset types registered in SetUp. The fixture's Engine holds the scene that is inspected
 * after a failed load. Wake order is seen through a file-wide log pointer, which a test sets
 * before it loads a scene.
 */
#include "engine/assets/ContentLibrary.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace
{
    // Points at a vector owned by the running test; while it is null, Awake records nothing.
    std::vector<std::string>* s_awakeLog = nullptr;

    class Mover : public Behaviour
    {
    public:
        float m_speed = 1.0f;
        int m_count = 0;
        std::string m_label;
        Ref<GameObject> m_target;
        // Written in JSON with the same path form as m_target, but it resolves to the Mover on the
        // object found there, not to the object itself.
        Ref<Mover> m_peer;
        std::vector<Vector3> m_points;

        static void Reflect(TypeBuilder<Mover>& b)
        {
            // The strings are the keys accepted in JSON. A key that is not listed is refused, as
            // m_sped is in the error cases below.
            b.Field("m_speed", &Mover::m_speed)
                .Field("m_count", &Mover::m_count)
                .Field("m_label", &Mover::m_label)
                .Field("m_target", &Mover::m_target)
                .Field("m_peer", &Mover::m_peer)
                .Field("m_points", &Mover::m_points);
        }

        // The entry names the peer only if the reference is already resolved, so the log shows
        // both the wake order and whether references were set before waking.
        void Awake() override
        {
            // Every object of the scene exists when the first one wakes.
            if (s_awakeLog)
                s_awakeLog->push_back(GetName() + (m_peer ? " sees " + m_peer->GetName() : ""));
        }
    };

    /// A record with a check of its own, as ranges have.
    struct Span
    {
        int low = 0;
        int high = 0;
        // An empty string means the record is fine. Otherwise the text before the colon names the
        // field, which the loader appends to the record's own path: low inside m_span is reported
        // at /components/0/m_span/low.
        std::string ContentProblem() const { return low > high ? "low: is above high" : std::string(); }
        static void Reflect(TypeBuilder<Span>& b) { b.Field("low", &Span::low).Field("high", &Span::high); }
    };

    /// A component that checks a field it only has by default.
    class Gauge : public Behaviour
    {
    public:
        // These defaults pass both checks, and a file may override just one bound. With only high
        // given as -1, low is still 1, so Span's check fails on a field the file never mentions.
        Span m_span{1, 2};
        // The dotted name reaches into the nested record and comes out as m_span/low in the error
        // path. A low of 0 with the default high of 2 passes Span's check, so only this one
        // catches it.
        std::string ContentProblem() const { return m_span.low < 1 ? "m_span.low: must be at least 1" : std::string(); }
        static void Reflect(TypeBuilder<Gauge>& b) { b.Field("m_span", &Gauge::m_span); }
    };

    class Tags : public Asset
    {
    public:
        std::vector<std::string> Ids;
        static void Reflect(TypeBuilder<Tags>& b) { b.Field("Ids", &Tags::Ids); }
    };

    class ContentLibraryTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // mkdtemp writes the chosen name over the X characters, so this must be a writable
            // array and not a pointer to a literal.
            char pattern[] = "/tmp/spellsling-content-XXXXXX";
            m_dir = mkdtemp(pattern);
            TypeRegistry::Get().RegisterComponent<Mover>("Mover");
            TypeRegistry::Get().RegisterComponent<Gauge>("Gauge");
            TypeRegistry::Get().RegisterAsset<Tags>("Tags");
            m_library = std::make_unique<ContentLibrary>(m_dir);
            // Resources::Load takes no library argument, so the test's library has to be made the
            // current one before assets are asked for by name.
            ContentLibrary::SetCurrent(m_library.get());
        }

        void TearDown() override
        {
            // The current pointer is cleared before the library is destroyed, so it never refers
            // to a dead object.
            ContentLibrary::SetCurrent(nullptr);
            m_library.reset();
            fs::remove_all(m_dir);
        }

        void Write(const std::string& rel, const std::string& text)
        {
            // The stream does not create folders, so the parents are made first. The temporary
            // stream closes at the end of its statement, which puts the whole text on disk before
            // the test loads it.
            fs::path p = fs::path(m_dir) / rel;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }

        // Declared before the library, so it is built first and destroyed last.
        Engine m_engine;
        std::string m_dir;
        std::unique_ptr<ContentLibrary> m_library;
    };
}

TEST_F(ContentLibraryTest, PrefabLoadsFieldsAndInstantiateRemapsInternalReferences)
{
    // The text also covers what the reader tolerates: a comment inside the JSON, and a vector
    // written either as an array or as an object that gives only some of its axes.
    Write("prefabs/unit.json", R"({
        // a unit with a helper child
        "name": "Unit", "position": [1, 2, 3],
        "components": [{"type": "Mover", "m_speed": 2.5, "m_count": 4, "m_label": "a",
                        "m_target": {"path": "Helper"}, "m_peer": {"path": "Helper"},
                        "m_points": [[0, 1, 2], {"x": 3}]}],
        "children": [{"name": "Helper", "components": [{"type": "Mover", "enabled": false}]}]
    })");
    std::string error;
    GameObject* tpl = m_library->LoadPrefab("unit", error);
    ASSERT_NE(tpl, nullptr) << error;
    EXPECT_TRUE(tpl->IsTemplate());
    auto* mover = tpl->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->m_speed, 2.5f);
    EXPECT_EQ(mover->m_count, 4);
    ASSERT_EQ(mover->m_points.size(), 2u);
    EXPECT_FLOAT_EQ(mover->m_points[1].x, 3.0f);
    EXPECT_FLOAT_EQ(tpl->GetTransform().GetPosition().y, 2.0f);
    GameObject* helper = &tpl->GetTransform().Find("Helper")->GetGameObject();
    // The path is looked up from the object that carries the component, so "Helper" finds the
    // child of Unit.
    EXPECT_EQ(mover->m_target.Get(), helper);
    EXPECT_FALSE(helper->GetComponent<Mover>()->IsEnabled());

    GameObject* copy = Instantiate(*tpl);
    auto* copied = copy->GetComponent<Mover>();
    GameObject* copiedHelper = &copy->GetTransform().Find("Helper")->GetGameObject();
    // The references must lead to the copy's own child. If the template's pointers were merely
    // copied, these two checks would find the template's Helper instead.
    EXPECT_EQ(copied->m_target.Get(), copiedHelper);
    EXPECT_EQ(copied->m_peer.Get(), copiedHelper->GetComponent<Mover>());
    EXPECT_EQ(copied->m_label, "a");
    EXPECT_FALSE(copiedHelper->GetComponent<Mover>()->IsEnabled());
    // The cache hands out the same template again.
    EXPECT_EQ(m_library->LoadPrefab("unit", error), tpl);
}

struct BadContentCase
{
    std::string Text;
    // A part of the message, not all of it, so a case can pin the line and path or only the
    // wording.
    std::string Expected;
};

class ContentErrorTest : public ContentLibraryTest, public ::testing::WithParamInterface<BadContentCase>
{
};

// The length limit matters for the case with a type name of 5000 characters: the message must
// quote only the start of such a name to stay under 400.
TEST_P(ContentErrorTest, ErrorNamesFileLineAndPath)
{
    Write("prefabs/bad.json", GetParam().Text);
    std::string error;
    EXPECT_EQ(m_library->LoadPrefab("bad", error), nullptr);
    EXPECT_NE(error.find(GetParam().Expected), std::string::npos) << error;
    EXPECT_LT(error.size(), 400u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Content, ContentErrorTest,
    ::testing::Values(
        BadContentCase{"{\"name\": \"x\",\n \"components\": [\n {\"type\": \"Mover\", \"m_speed\": \"fast\"}]}",
                       "prefabs/bad.json:3 at /components/0/m_speed: expected number, got string"},
        BadContentCase{"{\"name\": \"x\",\n \"components\": [{\"type\": \"Nope\"}]}",
                       "prefabs/bad.json:2 at /components/0/type: unknown component type \"Nope\""},
        BadContentCase{"{\"components\": [{\"type\": \"Mover\",\n \"m_sped\": 1}]}",
                       "prefabs/bad.json:2 at /components/0/m_sped: unknown field \"m_sped\" of Mover"},
        BadContentCase{"{\"name\": \"x\",\n\n \"children\": [ {\"name\": 3} ]}", "prefabs/bad.json:3 at /children/0/name"},
        BadContentCase{"{\"name\": \"x\",\n \"oops\" }", "prefabs/bad.json:2:"},
        BadContentCase{"{\"components\": [{\"type\": \"Mover\", \"m_target\": {\"path\": \"Missing\"}}]}",
                       "no object at path \"Missing\""},
        BadContentCase{"{\"components\": [{\"type\": \"Mover\", \"m_count\": 1.5}]}", "expected integer"},
        BadContentCase{"{\"children\": [{\"prefab\": \"bad\"}]}", "contains itself"},
        // Numbers a level cannot use: a float beyond its range, an integer field given a real.
        BadContentCase{"{\"components\": [{\"type\": \"Mover\",\n \"m_speed\": 1e39}]}",
                       "prefabs/bad.json:2 at /components/0/m_speed: number out of range"},
        BadContentCase{"{\"position\": [0, -2e6, 0]}", "prefabs/bad.json:1 at /position/1: number out of range"},
        BadContentCase{"{\"components\": [{\"type\": \"Mover\", \"m_count\": 1e300}]}",
                       "at /components/0/m_count: expected integer"},
        BadContentCase{"{\"components\": [{\"type\": \"Mover\", \"m_count\": 9223372036854775808}]}",
                       "at /components/0/m_count: expected integer"},
        // A type's own checks are placed at the field they name, in the file or by default.
        BadContentCase{"{\"components\": [{\"type\": \"Gauge\",\n \"m_span\": {\"low\": 5,\n \"high\": 2}}]}",
                       "prefabs/bad.json:2 at /components/0/m_span/low: is above high"},
        BadContentCase{"{\"components\": [{\"type\": \"Gauge\",\n \"m_span\": {\"low\": 0}}]}",
                       "prefabs/bad.json:2 at /components/0/m_span/low: must be at least 1"},
        BadContentCase{"{\n\"components\": [{\"type\": \"Gauge\", \"m_span\": {\"high\": -1}}]}",
                       "prefabs/bad.json:2 at /components/0/m_span/low: is above high"},
        // A reference is a file name: one too long for the file system, or leaving the folder.
        BadContentCase{"{\"children\": [{\"prefab\": \"" + std::string(300, 'p') + "\"}]}",
                       "a name longer than 200 characters"},
        BadContentCase{"{\"children\": [{\"prefab\": \"../../etc/passwd\"}]}", "leaves the content folder"},
        BadContentCase{"{\"components\": [{\"type\": \"" + std::string(5000, 'T') + "\"}]}",
                       "unknown component type \"TTTTTTTTTT"}));

TEST_F(ContentLibraryTest, SceneWakesEveryObjectOnlyAfterAllExist)
{
    // First refers forward to Second, which comes later in the file, so the reference can only
    // resolve once both objects have been made.
    Write("scenes/main.json", R"({"objects": [
        {"name": "First", "components": [{"type": "Mover", "m_peer": {"path": "Second"}}]},
        {"name": "Second", "components": [{"type": "Mover"}]}
    ]})");
    std::vector<std::string> log;
    s_awakeLog = &log;
    std::string error;
    ASSERT_TRUE(m_library->LoadScene("main", error)) << error;
    s_awakeLog = nullptr;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "First sees Second");
    EXPECT_EQ(log[1], "Second");
}

TEST_F(ContentLibraryTest, BrokenSceneLeavesNothingBehindAndWakesNothing)
{
    // The first object is valid and the second is not, so a loader that woke or kept objects as it
    // went would leave Fine in the scene and an entry in the log.
    Write("scenes/main.json", R"({"objects": [
        {"name": "Fine", "components": [{"type": "Mover"}]},
        {"name": "Broken", "components": [{"type": "Mover", "m_speed": true}]}
    ]})");
    std::vector<std::string> log;
    s_awakeLog = &log;
    std::string error;
    EXPECT_FALSE(m_library->LoadScene("main", error));
    s_awakeLog = nullptr;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m_engine.GetScene().Roots().size(), 0u);
    EXPECT_NE(error.find("scenes/main.json:3 at /objects/1/components/0/m_speed"), std::string::npos) << error;
}

TEST_F(ContentLibraryTest, NestedPrefabInstanceKeepsOverrides)
{
    // The override replaces name and position on the instance, while m_count is set only in the
    // leaf file and must come through as 9.
    Write("prefabs/leaf.json", R"({"name": "Leaf", "components": [{"type": "Mover", "m_count": 9}]})");
    Write("prefabs/tree.json", R"({"name": "Tree", "children": [{"prefab": "leaf", "name": "Renamed", "position": [0, 5, 0]}]})");
    std::string error;
    GameObject* tree = m_library->LoadPrefab("tree", error);
    ASSERT_NE(tree, nullptr) << error;
    Transform* leaf = tree->GetTransform().Find("Renamed");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetGameObject().GetComponent<Mover>()->m_count, 9);
    EXPECT_FLOAT_EQ(leaf->GetLocalPosition().y, 5.0f);
}

TEST_F(ContentLibraryTest, ResourcesLoadByNameAndMissingGivesNone)
{
    Write("resources/Colours.json", R"({"type": "Tags", "Ids": ["red", "blue"]})");
    auto tags = Resources::Load<Tags>("Colours");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->Ids, (std::vector<std::string>{"red", "blue"}));
    // Equal pointers show that the second load returns the cached asset and does not read the file
    // into a new one.
    EXPECT_EQ(Resources::Load<Tags>("Colours"), tags);
    // Capturing starts here so that only the lookup of the missing name is counted; a missing
    // resource gives null and is not logged as an error.
    LogCapture capture;
    EXPECT_EQ(Resources::Load<Tags>("Nothing"), nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
}

TEST_F(ContentLibraryTest, ValidateReportsOneErrorPerBadFile)
{
    Write("prefabs/good.json", R"({"name": "Good"})");
    Write("prefabs/bad.json", R"({"name": 1})");
    Write("resources/Broken.json", R"({"type": "Tags", "Ids": [1]})");
    // The scene has to exist, because its absence is an error of its own and would make the count
    // three. The two valid files add nothing to the list.
    Write("scenes/main.json", R"({"objects": [{"prefab": "good"}]})");
    std::vector<std::string> errors = m_library->ValidateAll();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("prefabs/bad.json"), std::string::npos);
    EXPECT_NE(errors[1].find("resources/Broken.json:1 at /Ids/0"), std::string::npos) << errors[1];
}

TEST_F(ContentLibraryTest, ValidateNamesWhatTheWalkCannotReadAndGoesOn)
{
    Write("scenes/main.json", R"({"objects": []})");
    Write("prefabs/good.json", R"({"name": "Good"})");
    fs::create_directories(fs::path(m_dir) / "prefabs" / "loop");
    // A link that points at itself, and one whose target is gone.
    fs::create_symlink("self.json", fs::path(m_dir) / "prefabs" / "self.json");
    fs::create_symlink("gone.json", fs::path(m_dir) / "prefabs" / "dangling.json");
    // A link to a folder above: followed, it would walk for ever.
    fs::create_directory_symlink("..", fs::path(m_dir) / "prefabs" / "loop" / "up");
    std::vector<std::string> errors = m_library->ValidateAll();
    // Only the two broken file links count. The folder link adds no error and is not followed, and
    // the valid files are still checked.
    ASSERT_EQ(errors.size(), 2u) << (errors.empty() ? "" : errors[0]);
    EXPECT_NE(errors[0].find("prefabs/self.json: cannot be read"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("prefabs/dangling.json: cannot be read"), std::string::npos) << errors[1];
}

TEST_F(ContentLibraryTest, ValidateRefusesAFolderWithoutTheGamesScene)
{
    Write("prefabs/good.json", R"({"name": "Good"})");
    std::vector<std::string> errors = m_library->ValidateAll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "scenes/main.json: missing (the game's scene)");
}

TEST_F(ContentLibraryTest, ContentFileLargerThanTheLimitIsRefusedUnread)
{
    // Trailing spaces are legal JSON, so size is the only ground for refusal. The object takes 15
    // characters and the padding 16777216, which gives the 16777231 bytes in the message.
    Write("scenes/main.json", "{\"objects\": []}" + std::string(ContentLimits::c_MaxFileBytes, ' '));
    std::string error;
    EXPECT_FALSE(m_library->LoadScene("main", error));
    EXPECT_NE(error.find("scenes/main.json: 16777231 bytes, larger than the 16777216 such a file may have"), std::string::npos) << error;
}

// Bakes on a thread of their own: whoever asks the mesh anything after `BeginBake` gets the
// answer the same bake made in place would give, never the ground it replaces.

#include "NavTestWorld.h"

#include "engine/log/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine::test
{
    namespace
    {
        using World = NavTestWorld;

        // All three points lie at height 0, the top of the platforms: the third box is centred at
        // -0.25 and reaches 0.25 up.
        const glm::vec3 c_OnA{0.0f, 0.0f, 5.0f};
        const glm::vec3 c_OnB{0.0f, 0.0f, 40.0f};
        /// On a third platform that only the second bake has, 30 m beside A.
        const glm::vec3 c_OnC{30.0f, 0.0f, 5.0f};

        /// The two platforms, and with `third` a third one beside A.
        NavMeshGeometry Ground(bool third)
        {
            NavMeshGeometry geometry = World::TwoPlatforms();
            if (third)
                geometry.AddBox({30.0f, -0.25f, 10.0f}, {5.0f, 0.25f, 10.0f});
            return geometry;
        }

        // Hexadecimal floats lose no digits, so two texts match only if the coordinates are
        // exactly equal, with no rounding to hide a difference.
        std::string Exact(const glm::vec3& p)
        {
            char text[96];
            std::snprintf(text, sizeof text, "(%a %a %a)", static_cast<double>(p.x), static_cast<double>(p.y),
                          static_cast<double>(p.z));
            return text;
        }

        std::string Describe(const std::optional<glm::vec3>& p) { return p ? Exact(*p) : "none"; }

        // Holds the status as a number and then every corner, with an L after those where a link
        // starts, so two paths that differ only in their use of the link still read differently.
        std::string Describe(const NavPath& path)
        {
            std::string text = std::to_string(static_cast<int>(path.Status)) + ":";
            for (const NavPathCorner& corner : path.Corners)
                text += Exact(corner.Position) + (corner.StartsLink ? "L" : "");
            return text;
        }

        /// One thing asked of the mesh right after the second bake; the answer in words, exact.
        struct QueryCase
        {
            const char* Name;
            // A plain function pointer is enough because the lambdas below capture nothing.
            std::string (*Ask)(NavMesh& mesh);
        };

        // Lets GoogleTest print the case by name instead of as raw bytes.
        std::ostream& operator<<(std::ostream& out, const QueryCase& c) { return out << c.Name; }

        // Each entry is the first thing asked after BeginBake, so each call has to take the
        // pending bake in by itself. Most ask about platform C or settings and counters that the
        // second bake changes, so an answer from the old ground would show.
        const QueryCase c_Queries[] = {
            {"SamplePosition", [](NavMesh& mesh) { return Describe(mesh.SamplePosition(c_OnC, 0.5f)); }},
            {"FindPath",
             [](NavMesh& mesh) { return Describe(mesh.FindPath(c_OnC, {30.0f, 0.0f, 18.0f})); }},
            {"FindPathThroughTheLinkLaidAgain", [](NavMesh& mesh) { return Describe(mesh.FindPath(c_OnA, c_OnB)); }},
            {"IsBakedAndGeneration",
             [](NavMesh& mesh) { return std::to_string(mesh.IsBaked()) + " " + std::to_string(mesh.Generation()); }},
            {"Revision", [](NavMesh& mesh) { return std::to_string(mesh.Revision()); }},
            {"Stats",
             [](NavMesh& mesh) {
                 const NavMeshStats& s = mesh.Stats();
                 return std::to_string(s.Tiles) + " " + std::to_string(s.Polygons) + " " +
                        std::to_string(s.TilesVoxelised) + " " + std::to_string(s.TileBuilds);
             }},
            {"Settings", [](NavMesh& mesh) { return std::to_string(mesh.Settings().AgentRadius); }},
            {"TileAt",
             [](NavMesh& mesh) {
                 const NavTileCoord tile = mesh.TileAt(c_OnC);
                 return std::to_string(tile.X) + "," + std::to_string(tile.Z);
             }},
            {"AddLink",
             [](NavMesh& mesh) {
                 // Runs from C across to B, so it can only be laid once the new ground, the only
                 // one with C, is in use.
                 const NavLinkResult link = mesh.AddLink({{30.0f, 0.0f, 19.5f}, {0.0f, 0.0f, 24.5f}, 0.0f, true});
                 return std::to_string(link.Ok()) + " " + link.Message + " " + std::to_string(mesh.LinkCount());
             }},
            {"RemoveLink",
             [](NavMesh& mesh) {
                 const NavResult removed = mesh.RemoveLink(NavLinkId{1});
                 std::string text = std::to_string(removed.Ok) + " " + std::to_string(mesh.LinkCount());
                 // The rebuilt tiles belong to the answer too, so the removal must touch the same
                 // tiles in the same order as on the reference mesh.
                 for (const NavTileCoord tile : mesh.LastRebuiltTiles())
                     text += " " + std::to_string(tile.X) + "," + std::to_string(tile.Z);
                 return text;
             }},
        };

        /// The settings of the second bake differ from the first's, so that stale settings show.
        NavMeshBuildSettings SecondSettings()
        {
            NavMeshBuildSettings settings;
            settings.AgentRadius = 0.4f;
            return settings;
        }

        /// The first ground baked with a link from A to B, as a level that ran for a while.
        void FirstBake(NavMesh& mesh)
        {
            // The ASSERT macros return from the function they stand in, which is why this helper
            // returns void and takes the mesh by reference.
            ASSERT_TRUE(mesh.Bake(Ground(false)).Ok);
            ASSERT_TRUE(mesh.AddLink({World::c_LinkStart, World::c_LinkEnd, 0.0f, true}).Ok());
        }
    }

    class NavBakeAheadQueryTest : public testing::TestWithParam<QueryCase>
    {
    };

    // The reference mesh goes through the same two bakes, both in place, and its answer is the
    // expected one. Comparing with a second mesh avoids writing down tile counts or coordinates
    // that change with the baker.
    TEST_P(NavBakeAheadQueryTest, AnswersAsTheSameBakeMadeInPlace)
    {
        NavMesh reference;
        FirstBake(reference);
        ASSERT_TRUE(reference.Bake(Ground(true), SecondSettings()).Ok);
        const std::string expected = GetParam().Ask(reference);

        NavMesh mesh;
        FirstBake(mesh);
        mesh.BeginBake(Ground(true), SecondSettings());
        // Holds however fast the thread is, because a finished bake stays pending until someone
        // takes it in.
        ASSERT_TRUE(mesh.BakePending());
        EXPECT_EQ(GetParam().Ask(mesh), expected);
        EXPECT_FALSE(mesh.BakePending()) << "the bake was taken in";
    }

    INSTANTIATE_TEST_SUITE_P(Queries, NavBakeAheadQueryTest, testing::ValuesIn(c_Queries),
                             [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.Name); });

    TEST(NavBakeAhead, ANewerBakeCallsOffTheOneBefore)
    {
        NavMesh mesh;
        FirstBake(mesh);
        const std::uint64_t generation = mesh.Generation();
        mesh.BeginBake(Ground(true));
        mesh.BeginBake(Ground(false), SecondSettings());
        ASSERT_TRUE(mesh.FinishBake().Ok);
        // A generation counts bakes taken in, not bakes begun; had the first one got in as well,
        // this would be two higher.
        EXPECT_EQ(mesh.Generation(), generation + 1) << "only the newer bake was taken in";
        // Platform C belongs only to the bake that was called off.
        EXPECT_FALSE(mesh.SamplePosition(c_OnC, 0.5f).has_value());
        EXPECT_FLOAT_EQ(mesh.Settings().AgentRadius, 0.4f);
    }

    // Clearing drops both the bake under way and the mesh in use. A later FinishBake then has
    // nothing to take in and must say so instead of waiting or reporting success.
    TEST(NavBakeAhead, ClearCallsOffABakeUnderWay)
    {
        NavMesh mesh;
        FirstBake(mesh);
        mesh.BeginBake(Ground(true));
        mesh.Clear();
        EXPECT_FALSE(mesh.BakePending());
        EXPECT_FALSE(mesh.IsBaked());
        const NavResult result = mesh.FinishBake();
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("called off"), std::string::npos) << result.Message;
    }

    /// Bad input met on the bake's own thread.
    struct BadBakeCase
    {
        const char* Name;
        // A function instead of a finished geometry, so the input is built only when its test
        // runs.
        NavMeshGeometry (*Geometry)();
        NavMeshBuildSettings Settings;
        // A fragment that must turn up both in the returned result and in the error log.
        const char* Message;
    };

    std::ostream& operator<<(std::ostream& out, const BadBakeCase& c) { return out << c.Name; }

    /// Lines of the capture, of any level, that contain `fragment`.
    int LinesWith(const LogCapture& log, std::string_view fragment)
    {
        return static_cast<int>(std::count_if(log.Lines().begin(), log.Lines().end(),
                                              [fragment](const LogLine& line) { return line.Text.find(fragment) != std::string::npos; }));
    }

    NavMeshBuildSettings NoThreads()
    {
        NavMeshBuildSettings settings;
        settings.BakeThreads = 0;
        return settings;
    }

    // Each case fails for a different reason: empty ground, a broken mesh among good boxes, and a
    // setting that is refused.
    const BadBakeCase c_BadBakes[] = {
        {"NoTriangles", [] { return NavMeshGeometry{}; }, {}, "holds no triangles"},
        {"IndexOutOfRange",
         [] {
             NavMeshGeometry geometry = Ground(true);
             // The three boxes before it have 12 triangles each, numbered 0 to 35, so this one is
             // number 36. Its index 7 points past the three vertices given.
             geometry.AddMesh(std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, std::vector<std::int32_t>{0, 1, 7});
             return geometry;
         },
         {}, "triangle 36: vertex index out of range"},
        {"BadSetting", [] { return Ground(true); }, NoThreads(), "NavMeshBuildSettings.BakeThreads"},
    };

    class NavBakeAheadBadInputTest : public testing::TestWithParam<BadBakeCase>
    {
    };

    // A failed bake must change nothing: the generation, the old ground and the link all stay. The
    // error is both returned and logged.
    TEST_P(NavBakeAheadBadInputTest, FailsSayingWhyAndKeepsTheMesh)
    {
        LogCapture log;
        NavMesh mesh;
        FirstBake(mesh);
        const std::uint64_t generation = mesh.Generation();
        mesh.BeginBake(GetParam().Geometry(), GetParam().Settings);
        const NavResult result = mesh.FinishBake();
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(GetParam().Message), std::string::npos) << result.Message;
        EXPECT_TRUE(log.Contains("[NavMesh] bake failed", LogLevel::Error));
        EXPECT_TRUE(log.Contains(GetParam().Message, LogLevel::Error));
        EXPECT_FALSE(mesh.BakePending());
        EXPECT_EQ(mesh.Generation(), generation);
        EXPECT_TRUE(mesh.SamplePosition(c_OnA, 0.5f).has_value());
        EXPECT_EQ(mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete) << "the link stays laid";
        // Asked again with no bake pending, FinishBake repeats the last outcome and must not log
        // it a second time.
        EXPECT_FALSE(mesh.FinishBake().Ok) << "the outcome stays the last bake's";
        EXPECT_EQ(LinesWith(log, "[NavMesh] bake failed"), 1) << "one failure, one line";
    }

    // Taken in by a query instead: the failure is logged there, and the finish that follows tells
    // why without a second line.
    TEST_P(NavBakeAheadBadInputTest, TakenInByAQueryIsLoggedOnceAndTheFinishStillSaysWhy)
    {
        LogCapture log;
        NavMesh mesh;
        FirstBake(mesh);
        mesh.BeginBake(GetParam().Geometry(), GetParam().Settings);
        // This query takes in the failed bake, and so is what logs the error, but it is still
        // answered from the old mesh.
        EXPECT_TRUE(mesh.SamplePosition(c_OnA, 0.5f).has_value()) << "the mesh stays as it was";
        EXPECT_FALSE(mesh.BakePending());
        EXPECT_EQ(LinesWith(log, "[NavMesh] bake failed"), 1);
        const NavResult result = mesh.FinishBake();
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(GetParam().Message), std::string::npos) << result.Message;
        EXPECT_EQ(LinesWith(log, "[NavMesh] bake failed"), 1) << "one failure, one line";
    }

    INSTANTIATE_TEST_SUITE_P(Cases, NavBakeAheadBadInputTest, testing::ValuesIn(c_BadBakes),
                             [](const testing::TestParamInfo<BadBakeCase>& info) { return std::string(info.param.Name); });

    // The crowd's own steps must not take a bake in, not even a finished one. Only the explicit
    // FinishBake swaps the ground, and the crowd notices at its next step.
    TEST(NavBakeAhead, ACrowdWalksTheMeshInUseUntilTheBakeIsTakenIn)
    {
        // The second ground has no platform A: an agent there is off it once the bake is in.
        NavMeshGeometry onlyB;
        // Spans z from 24 to 44, so the agent standing near z = 5 has nothing under it after the
        // swap.
        onlyB.AddBox({0.0f, -0.25f, 34.0f}, {5.0f, 0.25f, 10.0f});
        NavTestWorld world;
        const NavAgentId agent = world.Crowd->AddAgent(c_OnA, {});
        world.Step();
        ASSERT_TRUE(world.Crowd->IsOnNavMesh(agent));

        world.Mesh.BeginBake(onlyB);
        // Waits until the thread is done, so the steps below run with a finished bake at hand.
        // BakeReady only looks and does not take it in.
        while (!world.Mesh.BakeReady())
            std::this_thread::yield();
        world.Step(3);
        EXPECT_TRUE(world.Mesh.BakePending()) << "a finished bake waits to be taken in";
        EXPECT_TRUE(world.Crowd->IsOnNavMesh(agent)) << "the crowd still walks the old ground";
        // The target is on platform A, which the new ground lacks, so accepting it shows that the
        // old ground still answers.
        EXPECT_TRUE(world.Crowd->SetDestination(agent, {0.0f, 0.0f, 15.0f}));

        ASSERT_TRUE(world.Mesh.FinishBake().Ok);
        // The agent's state is refreshed by a step, so one is needed between taking the bake in
        // and asking.
        world.Step();
        EXPECT_FALSE(world.Crowd->IsOnNavMesh(agent)) << "the crowd moved onto the new ground";
    }

    TEST(NavBakeAhead, AMeshGoneWithABakeUnderWayCallsItOffQuietly)
    {
        // Its thread is stopped and joined: a thread left running would end the program here.
        LogCapture log;
        {
            // The inner scope destroys the mesh while the log capture is still alive, so anything
            // logged during destruction would be caught.
            NavMesh mesh;
            mesh.BeginBake(Ground(true));
        }
        EXPECT_FALSE(log.Contains("bake failed")) << "calling a bake off is no failure to report";
    }
}

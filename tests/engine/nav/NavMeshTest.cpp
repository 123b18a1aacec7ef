/*
 * Bakes small levels built in code into a NavMesh and checks the answers it gives: tile counts,
 * refusals with their messages, nearest points, paths and links. Tests about a plain bake start
 * from a NavMesh of their own, while those about links mostly take a NavTestWorld, which bakes in
 * its constructor and offers AddLink. A bake comes first in both, since sampling, path finding and
 * links need a mesh to work on. The expected numbers follow from the two platforms: tops at y = 0,
 * a gap from z = 20 to 24, and a walkable surface set back 0.3 m from the edges.
 */
#include "NavTestWorld.h"

#include "engine/log/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshGeometry.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace engine::test
{
    namespace
    {
        using World = NavTestWorld;

        // Bakes into the caller's mesh and hands the same one back. The check is an EXPECT because
        // gtest's ASSERT macros need a function returning void, so after a failed bake the calling
        // test still runs on.
        NavMesh& BakedTwoPlatforms(NavMesh& mesh, const NavMeshBuildSettings& settings = {})
        {
            const NavResult result = mesh.Bake(World::TwoPlatforms(), settings);
            EXPECT_TRUE(result.Ok) << result.Message;
            return mesh;
        }

        // Both points lie on the platforms' middle line, one in each tile, so a path between them
        // has to cross the gap and also the tile border at z = 32.
        const glm::vec3 c_OnA{0.0f, 0.0f, 5.0f};
        const glm::vec3 c_OnB{0.0f, 0.0f, 40.0f};
    }

    // ---------------------------------------------------------------------------------------------
    // Baking

    TEST(NavMesh, BakesEveryTileThatHoldsGroundOnce)
    {
        NavMesh mesh;
        BakedTwoPlatforms(mesh);
        EXPECT_TRUE(mesh.IsBaked());
        // The ground runs from z = 0 to 44, so 32 m tiles cut it in two: A with the first 8 m of
        // B, and the remaining 12 m of B.
        EXPECT_EQ(mesh.Stats().Tiles, 2);
        // Voxelising and building are counted apart. They agree after a plain bake, and the link
        // tests below rely on builds rising while voxelisations stand still.
        EXPECT_EQ(mesh.Stats().TilesVoxelised, 2);
        EXPECT_EQ(mesh.Stats().TileBuilds, 2);
        EXPECT_GT(mesh.Stats().Polygons, 0);
        EXPECT_EQ(mesh.TileAt({0.0f, 0.0f, 10.0f}), (NavTileCoord{0, 0}));
        EXPECT_EQ(mesh.TileAt({0.0f, 0.0f, 40.0f}), (NavTileCoord{0, 1}));
    }

    TEST(NavMesh, RefusesEmptyGeometryWithAMessage)
    {
        // Made before the bake, so that the error logged during it is there to be searched.
        LogCapture log;
        NavMesh mesh;
        const NavResult result = mesh.Bake(NavMeshGeometry{});
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("no triangles"), std::string::npos) << result.Message;
        EXPECT_FALSE(mesh.IsBaked());
        EXPECT_TRUE(log.Contains("no triangles", LogLevel::Error));
    }

    TEST(NavMesh, RefusesAnIndexOutOfRangeNamingItsTriangle)
    {
        NavMeshGeometry geometry;
        // A sound triangle goes in first, so the broken one is number 1 counted from zero over the
        // whole geometry, not number 0 of the mesh that brought it.
        geometry.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        const std::vector<glm::vec3> vertices{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
        // AddMesh gets three vertices, so 0 to 2 are valid indices and 5 points past them.
        const std::vector<std::int32_t> indices{0, 1, 5};
        geometry.AddMesh(vertices, indices);
        NavMesh mesh;
        const NavResult result = mesh.Bake(geometry);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("triangle 1"), std::string::npos) << result.Message;
    }

    TEST(NavMesh, RefusesAVertexThatIsNotFinite)
    {
        // The level is sound apart from the one vertex added next, so a refusal can only be down
        // to that vertex.
        NavMeshGeometry geometry = World::TwoPlatforms();
        geometry.AddTriangle({0, 0, 0}, {0, std::numeric_limits<float>::quiet_NaN(), 1}, {1, 0, 0});
        NavMesh mesh;
        const NavResult result = mesh.Bake(geometry);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("not finite"), std::string::npos) << result.Message;
    }

    // One row of the table: the field's name as the message must spell it, and a function that
    // puts a bad value into that field of otherwise default settings.
    struct BadSetting
    {
        const char* Field;
        std::function<void(NavMeshBuildSettings&)> Spoil;
    };

    class NavMeshBadSettings : public testing::TestWithParam<BadSetting>
    {
    };

    TEST_P(NavMeshBadSettings, AreRefusedNamingTheField)
    {
        NavMeshBuildSettings settings;
        GetParam().Spoil(settings);
        NavMesh mesh;
        const NavResult result = mesh.Bake(World::TwoPlatforms(), settings);
        EXPECT_FALSE(result.Ok);
        // The message must name struct and field together, for example
        // "NavMeshBuildSettings.CellSize", so that whoever reads it knows which value to change.
        EXPECT_NE(result.Message.find(std::string("NavMeshBuildSettings.") + GetParam().Field), std::string::npos)
            << result.Message;
        EXPECT_FALSE(mesh.IsBaked());
    }

    // Not all bad values are zero, negative or infinite: an agent height of 0.1, a slope of 90 and
    // a tile size of 1 are positive and finite, yet refused. The field name doubles as the test's
    // suffix, which gtest wants unique, so a second row for the same field would need another
    // naming scheme.
    INSTANTIATE_TEST_SUITE_P(
        Fields, NavMeshBadSettings,
        testing::Values(BadSetting{"CellSize", [](NavMeshBuildSettings& s) { s.CellSize = 0.0f; }},
                        BadSetting{"CellHeight", [](NavMeshBuildSettings& s) { s.CellHeight = -0.1f; }},
                        BadSetting{"AgentHeight", [](NavMeshBuildSettings& s) { s.AgentHeight = 0.1f; }},
                        BadSetting{"AgentMaxSlope", [](NavMeshBuildSettings& s) { s.AgentMaxSlope = 90.0f; }},
                        BadSetting{"TileSize", [](NavMeshBuildSettings& s) { s.TileSize = 1.0f; }},
                        BadSetting{"AgentRadius",
                                   [](NavMeshBuildSettings& s) { s.AgentRadius = std::numeric_limits<float>::infinity(); }},
                        BadSetting{"QueryHalfExtents", [](NavMeshBuildSettings& s) { s.QueryHalfExtents.y = 0.0f; }},
                        BadSetting{"BakeThreads", [](NavMeshBuildSettings& s) { s.BakeThreads = 0; }}),
        [](const testing::TestParamInfo<BadSetting>& info) { return std::string(info.param.Field); });

    // Ground over 5 x 5 tiles of 32 m (8 x 8 steps, 20 m apart): steps of different heights with gaps between them, so that tiles
    // differ and meet at their borders.
    NavMeshGeometry SteppedField()
    {
        NavMeshGeometry geometry;
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
            {
                // The remainder runs from 0 to 3, which gives heights of 0, 0.3, 0.6 and 0.9 m.
                // For x = 1, z = 0 it is 3 and the step is 0.9 m high; for x = 1, z = 1 it is 8 %
                // 4 = 0 and the step lies at 0.
                const float height = 0.3f * static_cast<float>((x * 3 + z * 5) % 4);
                // The centre sits one half height below the wanted level, so the top ends up
                // exactly at `height`. Half widths of 9, 8.5 and 8 m leave gaps of 2.5 to 3.5 m
                // along x, and the half depth of 9.5 m leaves 1 m along z.
                geometry.AddBox({20.0f * static_cast<float>(x), height - 0.25f, 20.0f * static_cast<float>(z)},
                                {9.0f - 0.5f * static_cast<float>(x % 3), 0.25f, 9.5f});
            }
        return geometry;
    }

    // Takes a bake on one thread as the reference and holds the others to it by exact equality. A
    // tolerance would hide results that depend on which thread finished first.
    TEST(NavMesh, BakesTheSameMeshWithAnyNumberOfThreads)
    {
        const NavMeshGeometry geometry = SteppedField();
        NavMeshBuildSettings one;
        one.BakeThreads = 1;
        NavMesh reference;
        ASSERT_TRUE(reference.Bake(geometry, one).Ok);
        // Guards the test itself: with more than 16 tiles there is work for all of the threads,
        // even at the largest count of 7.
        ASSERT_GT(reference.Stats().Tiles, 16);
        for (const int threads : {2, 4, 7})
        {
            NavMeshBuildSettings settings;
            settings.BakeThreads = threads;
            NavMesh mesh;
            ASSERT_TRUE(mesh.Bake(geometry, settings).Ok);
            EXPECT_EQ(mesh.Stats().Tiles, reference.Stats().Tiles) << threads << " threads";
            EXPECT_EQ(mesh.Stats().Polygons, reference.Stats().Polygons) << threads << " threads";
            // The same ground everywhere: every probe lands on the same point, every path turns
            // at the same corners.
            for (float z = -8.0f; z < 150.0f; z += 3.7f)
            {
                for (float x = -8.0f; x < 150.0f; x += 3.7f)
                {
                    const std::optional<glm::vec3> a = reference.SamplePosition({x, 1.0f, z}, 2.0f);
                    const std::optional<glm::vec3> b = mesh.SamplePosition({x, 1.0f, z}, 2.0f);
                    // Must stop the test on a mismatch, because the comparison below reads both
                    // optionals once the first is known to hold a value.
                    ASSERT_EQ(a.has_value(), b.has_value()) << x << ", " << z;
                    if (a)
                    {
                        ASSERT_EQ(*a, *b) << x << ", " << z;
                    }
                }
            }
            // The reference's own answer is the expectation, whatever its status, so the test does
            // not depend on whether the steps connect all the way to the goal.
            const NavPath expected = reference.FindPath({0.0f, 0.0f, 0.0f}, {0.0f, 0.6f, 140.0f});
            const NavPath path = mesh.FindPath({0.0f, 0.0f, 0.0f}, {0.0f, 0.6f, 140.0f});
            EXPECT_EQ(path.Status, expected.Status) << threads << " threads";
            // The loop below indexes both corner lists by the length of one, so unequal lengths
            // have to end the test here.
            ASSERT_EQ(path.Corners.size(), expected.Corners.size()) << threads << " threads";
            for (std::size_t i = 0; i < path.Corners.size(); ++i)
                EXPECT_EQ(path.Corners[i].Position, expected.Corners[i].Position) << threads << " threads, corner " << i;
        }
    }

    TEST(NavMesh, RefusesALevelTooWideForItsTiles)
    {
        NavMeshGeometry geometry;
        geometry.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        // The two triangles cover one square metre between them but lie 200 km apart, which at 32
        // m a tile spans about 6250 tiles along x. It is the extent that gets refused, not the
        // amount of ground.
        geometry.AddTriangle({200000, 0, 0}, {200000, 0, 1}, {200001, 0, 0});
        NavMesh mesh;
        const NavResult result = mesh.Bake(geometry);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("NavMeshBuildSettings.TileSize"), std::string::npos) << result.Message;
    }

    TEST(NavMesh, FailedBakeKeepsThePreviousMesh)
    {
        LogCapture log;
        NavMesh mesh;
        BakedTwoPlatforms(mesh);
        // Kept to show that a failed bake does not pass for a new mesh: the generation must stay
        // the same, and the old ground must still answer queries.
        const std::uint64_t generation = mesh.Generation();
        EXPECT_FALSE(mesh.Bake(NavMeshGeometry{}).Ok);
        EXPECT_TRUE(mesh.IsBaked());
        EXPECT_EQ(mesh.Generation(), generation);
        EXPECT_TRUE(mesh.SamplePosition(c_OnA, 0.5f).has_value());
    }

    TEST(NavMesh, WalksOnlyTheSideATriangleFaces)
    {
        // Clockwise seen from above faces up in our left-handed world; the reverse faces down.
        const glm::vec3 a{-5, 0, -5}, b{-5, 0, 5}, c{5, 0, 5}, d{5, 0, -5};
        // For a, b, c the cross product (b − a) × (c − a) is (0, 0, 10) × (10, 0, 10) = (0, 100,
        // 0), which points up. Swapping the last two corners, as `down` does, turns it to (0,
        // −100, 0).
        NavMeshGeometry up;
        up.AddTriangle(a, b, c);
        up.AddTriangle(a, c, d);
        NavMeshGeometry down;
        down.AddTriangle(a, c, b);
        down.AddTriangle(a, d, c);

        NavMesh upMesh;
        ASSERT_TRUE(upMesh.Bake(up).Ok);
        EXPECT_TRUE(upMesh.SamplePosition({0, 0, 0}, 0.5f).has_value());
        NavMesh downMesh;
        // Ground that faces down is still valid input: the bake succeeds and yields no tiles,
        // unlike geometry without triangles, which is refused.
        ASSERT_TRUE(downMesh.Bake(down).Ok);
        EXPECT_EQ(downMesh.Stats().Tiles, 0);
        EXPECT_FALSE(downMesh.SamplePosition({0, 0, 0}, 0.5f).has_value());
    }

    TEST(NavMesh, RotatedBoxIsWalkableOnItsTop)
    {
        NavMeshGeometry geometry;
        const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
        // Turning about the vertical axis leaves the top flat at y = 0. The turned triangles must
        // also keep their winding, or the top would face down and the probe below would find
        // nothing.
        geometry.AddBox({0.0f, -0.25f, 0.0f}, {5.0f, 0.25f, 5.0f}, turned);
        NavMesh mesh;
        ASSERT_TRUE(mesh.Bake(geometry).Ok);
        const std::optional<glm::vec3> top = mesh.SamplePosition({0.0f, 1.0f, 0.0f}, 1.5f);
        ASSERT_TRUE(top.has_value());
        EXPECT_NEAR(top->y, 0.0f, 0.15f);
    }

    // ---------------------------------------------------------------------------------------------
    // Nearest point

    struct SampleCase
    {
        const char* Name;
        glm::vec3 Point;
        float MaxDistance;
        // Empty when nothing may be found, so a hit out of reach fails the case just as a missing
        // one does.
        std::optional<glm::vec3> Expected;
    };

    class NavMeshSamplePosition : public testing::TestWithParam<SampleCase>
    {
    };

    TEST_P(NavMeshSamplePosition, FindsTheNearestPointWithinReachOnly)
    {
        NavMesh mesh;
        BakedTwoPlatforms(mesh);
        const SampleCase& c = GetParam();
        const std::optional<glm::vec3> found = mesh.SamplePosition(c.Point, c.MaxDistance);
        // Ends the test on a mismatch, since the checks below read the expected point whenever one
        // was found.
        ASSERT_EQ(found.has_value(), c.Expected.has_value());
        if (found)
        {
            // The mesh stands back from the edges by the agent radius, to within a cell.
            EXPECT_NEAR(found->x, c.Expected->x, 0.21f);
            EXPECT_NEAR(found->y, c.Expected->y, 0.15f);
            EXPECT_NEAR(found->z, c.Expected->z, 0.21f);
            // Holds the point found, not the rounded expectation, to the reach: the tolerances
            // above must not excuse a hit beyond it.
            EXPECT_LE(glm::distance(*found, c.Point), c.MaxDistance);
        }
    }

    // The cases come in pairs around the true distance. From x = 6 the mesh edge at 4.7 is 1.3 m
    // away, so a reach of 1 misses and 2 hits. In the gap, z = 22 is 2.3 m from both edges, while
    // z = 21 is 1.3 m from A's at 19.7 and 3.3 m from B's at 24.3, so A's is the answer.
    INSTANTIATE_TEST_SUITE_P(
        Cases, NavMeshSamplePosition,
        testing::Values(SampleCase{"JustAbove", {0.0f, 0.5f, 10.0f}, 1.0f, glm::vec3{0.0f, 0.0f, 10.0f}},
                        SampleCase{"HighAboveOutOfReach", {0.0f, 3.0f, 10.0f}, 1.0f, std::nullopt},
                        SampleCase{"HighAboveWithinReach", {0.0f, 3.0f, 10.0f}, 5.0f, glm::vec3{0.0f, 0.0f, 10.0f}},
                        SampleCase{"BesideOutOfReach", {6.0f, 0.0f, 10.0f}, 1.0f, std::nullopt},
                        SampleCase{"BesideWithinReach", {6.0f, 0.0f, 10.0f}, 2.0f, glm::vec3{4.7f, 0.0f, 10.0f}},
                        SampleCase{"InTheGapOutOfReach", {0.0f, 0.0f, 22.0f}, 1.0f, std::nullopt},
                        SampleCase{"InTheGapWithinReach", {0.0f, 0.0f, 21.0f}, 2.0f, glm::vec3{0.0f, 0.0f, 19.7f}}),
        [](const testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.Name); });

    TEST(NavMesh, SamplesNothingBeforeABake)
    {
        NavMesh mesh;
        // The reach of 100 m would cover the whole level, so an empty answer comes from the
        // missing mesh and not from the distance.
        EXPECT_FALSE(mesh.SamplePosition(c_OnA, 100.0f).has_value());
        EXPECT_EQ(mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Failed);
    }

    // ---------------------------------------------------------------------------------------------
    // Paths

    TEST(NavMesh, PathBetweenUnlinkedPlatformsIsPartial)
    {
        NavMesh mesh;
        BakedTwoPlatforms(mesh);
        const NavPath path = mesh.FindPath(c_OnA, c_OnB);
        // Partial is a usable answer, not a failure: the path has corners and leads as near to the
        // goal as the ground allows.
        EXPECT_EQ(path.Status, NavPathStatus::Partial);
        ASSERT_FALSE(path.Corners.empty());
        EXPECT_FALSE(path.UsesLink());
        // It stops at A's far edge, the reachable point closest to the goal.
        EXPECT_NEAR(path.Corners.back().Position.z, 19.7f, 0.25f);
    }

    TEST(NavMesh, LinkedPlatformsGiveACompletePathThroughTheLink)
    {
        NavTestWorld world;
        world.AddLink();
        const NavPath path = world.Mesh.FindPath(c_OnA, c_OnB);
        ASSERT_EQ(path.Status, NavPathStatus::Complete) << path.Message;
        // Has to hold before the search below, whose result is dereferenced without comparing it
        // to the end of the list.
        ASSERT_TRUE(path.UsesLink());
        const auto linkCorner = std::find_if(path.Corners.begin(), path.Corners.end(),
                                             [](const NavPathCorner& corner) { return corner.StartsLink; });
        // Compared across the ground because the mesh may lie up to a cell height above the link's
        // given points.
        EXPECT_LT(World::Across(linkCorner->Position, World::c_LinkStart), 0.05f);
        EXPECT_LT(World::Across(path.Corners.back().Position, c_OnB), 0.05f);
        EXPECT_NEAR(path.Corners.back().Position.y, 0.0f, 0.15f);
    }

    TEST(NavMesh, OneWayLinkIsNotTakenBackwards)
    {
        NavTestWorld world;
        world.AddLink(World::c_LinkStart, World::c_LinkEnd, false);
        EXPECT_EQ(world.Mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);
        // The way back has a valid start and goal but no crossing, so it ends at B's near edge as
        // Partial instead of failing.
        EXPECT_EQ(world.Mesh.FindPath(c_OnB, c_OnA).Status, NavPathStatus::Partial);
    }

    TEST(NavMesh, PathFromOffTheMeshFailsSayingWhich)
    {
        NavMesh mesh;
        BakedTwoPlatforms(mesh);
        // The start is 45 m beside the platforms while the goal is on A, so the message has to
        // blame the start.
        const NavPath path = mesh.FindPath({50.0f, 0.0f, 0.0f}, c_OnA);
        EXPECT_EQ(path.Status, NavPathStatus::Failed);
        EXPECT_TRUE(path.Corners.empty());
        EXPECT_NE(path.Message.find("start"), std::string::npos) << path.Message;
    }

    // ---------------------------------------------------------------------------------------------
    // Links and tile rebuilds

    TEST(NavMesh, LinkWithinOneTileRebuildsOnlyThatTileFromItsCache)
    {
        NavTestWorld world;
        // A copy taken after the bake, so the differences below are the work of the link alone.
        const NavMeshStats before = world.Mesh.Stats();
        world.AddLink();
        EXPECT_EQ(world.Mesh.Stats().TilesVoxelised, before.TilesVoxelised);
        EXPECT_EQ(world.Mesh.Stats().TileBuilds, before.TileBuilds + 1);
        // Both ends, at z = 19.5 and 24.5, lie before the tile border at 32, so the second tile is
        // left as it was.
        EXPECT_EQ(world.Mesh.LastRebuiltTiles(), (std::vector<NavTileCoord>{{0, 0}}));
    }

    TEST(NavMesh, LinkAcrossTwoTilesRebuildsBothAndIsWalkable)
    {
        NavTestWorld world;
        const NavMeshStats before = world.Mesh.Stats();
        // The end at z = 38 lies past the border at 32, which draws the second tile into the
        // rebuild.
        world.AddLink(World::c_LinkStart, {0.0f, 0.0f, 38.0f});
        EXPECT_EQ(world.Mesh.Stats().TilesVoxelised, before.TilesVoxelised);
        EXPECT_EQ(world.Mesh.Stats().TileBuilds, before.TileBuilds + 2);
        EXPECT_EQ(world.Mesh.LastRebuiltTiles(), (std::vector<NavTileCoord>{{0, 0}, {0, 1}}));
        // Both directions connect, so the end tile made room for its side of the link.
        EXPECT_EQ(world.Mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);
        EXPECT_EQ(world.Mesh.FindPath(c_OnB, c_OnA).Status, NavPathStatus::Complete);
    }

    TEST(NavMesh, RemovingALinkRebuildsItsTilesAndCutsThePath)
    {
        NavTestWorld world;
        const NavLinkId link = world.AddLink();
        const NavMeshStats before = world.Mesh.Stats();
        const std::uint64_t revision = world.Mesh.Revision();
        EXPECT_TRUE(world.Mesh.RemoveLink(link).Ok);
        EXPECT_EQ(world.Mesh.LinkCount(), 0);
        EXPECT_EQ(world.Mesh.Stats().TilesVoxelised, before.TilesVoxelised);
        // Taking a link out costs the same as laying it: one more build of its single tile, with
        // the voxels left alone.
        EXPECT_EQ(world.Mesh.Stats().TileBuilds, before.TileBuilds + 1);
        EXPECT_NE(world.Mesh.Revision(), revision);
        EXPECT_EQ(world.Mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Partial);
        // The id is spent after the first removal, and a second one reports failure.
        EXPECT_FALSE(world.Mesh.RemoveLink(link).Ok);
    }

    // Links that take entries made ahead, or given back by removed links, are laid, found and
    // walked as fresh ones, whatever room was made.
    class NavMeshLinkRoom : public ::testing::TestWithParam<int>
    {
    };

    TEST_P(NavMeshLinkRoom, LinksInTheRoomMadeAheadAreLaidAsFreshOnes)
    {
        NavTestWorld world;
        world.Mesh.ReserveLinks(GetParam());
        const NavLinkId first = world.AddLink();
        ASSERT_TRUE(world.Mesh.RemoveLink(first).Ok);
        EXPECT_EQ(world.Mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Partial);
        // A one-way link in the entry the first gave back, and a second one beside it.
        const NavLinkId oneWay = world.AddLink(World::c_LinkStart, World::c_LinkEnd, false);
        // Shares its start with the one-way link but runs both ways, so it is the one that can
        // carry a path from B back to A.
        const NavLinkId across = world.AddLink(World::c_LinkStart, {0.0f, 0.0f, 38.0f});
        EXPECT_EQ(world.Mesh.LinkCount(), 2);
        // Ids must differ even where an entry is used again, or the id of a removed link would
        // find the one that took its place.
        EXPECT_NE(oneWay.Value, first.Value);
        EXPECT_NE(across.Value, oneWay.Value);
        EXPECT_FALSE(world.Mesh.FindLink(first).has_value());
        const std::optional<NavLinkDesc> found = world.Mesh.FindLink(oneWay);
        ASSERT_TRUE(found.has_value());
        EXPECT_FALSE(found->Bidirectional);
        ASSERT_TRUE(world.Mesh.FindLink(across).has_value());
        EXPECT_TRUE(world.Mesh.FindLink(across)->Bidirectional);
        EXPECT_EQ(world.Mesh.FindPath(c_OnB, c_OnA).Status, NavPathStatus::Complete);
        // Removing one of two links that share a start must leave the other in force: the way out
        // stays complete, and the way back is cut again.
        ASSERT_TRUE(world.Mesh.RemoveLink(across).Ok);
        EXPECT_EQ(world.Mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);
        EXPECT_EQ(world.Mesh.FindPath(c_OnB, c_OnA).Status, NavPathStatus::Partial);
    }

    // Two links exist at once at most, so the values cover no room made ahead, too little, exactly
    // enough, and more than is used.
    INSTANTIATE_TEST_SUITE_P(Room, NavMeshLinkRoom, ::testing::Values(0, 1, 2, 8));

    TEST(NavMesh, RefusesALinkWithAnEndOffTheMesh)
    {
        LogCapture log;
        NavTestWorld world;
        const NavMeshStats before = world.Mesh.Stats();
        // The start is good and the end lies 15 m beside the platforms, so the message has to name
        // the end. The unchanged build count below shows that a refused link touches no tile.
        const NavLinkResult link = world.Mesh.AddLink({World::c_LinkStart, {20.0f, 0.0f, 30.0f}});
        EXPECT_FALSE(link.Ok());
        EXPECT_NE(link.Message.find("link end"), std::string::npos) << link.Message;
        EXPECT_EQ(world.Mesh.LinkCount(), 0);
        EXPECT_EQ(world.Mesh.Stats().TileBuilds, before.TileBuilds);
    }

    TEST(NavMesh, RefusesALinkWhoseTilesDoNotTouch)
    {
        NavMeshBuildSettings settings;
        // With 16 m tiles z = 5 falls in the first tile and z = 40 in the third, leaving one
        // between them. At 32 m the two would be neighbours and the link would be accepted.
        settings.TileSize = 16.0f;
        NavTestWorld world(World::TwoPlatforms(), settings);
        const NavLinkResult link = world.Mesh.AddLink({{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 40.0f}});
        EXPECT_FALSE(link.Ok());
        EXPECT_NE(link.Message.find("do not touch"), std::string::npos) << link.Message;
    }

    TEST(NavMesh, RefusesALinkBeforeABake)
    {
        NavMesh mesh;
        const NavLinkResult link = mesh.AddLink({World::c_LinkStart, World::c_LinkEnd});
        EXPECT_FALSE(link.Ok());
        EXPECT_NE(link.Message.find("no navigation mesh"), std::string::npos) << link.Message;
    }

    // The walkable edges are at z = 19.7 and 24.3, so both ends start 0.3 m outside the mesh and
    // 0.3 m above it. A complete path shows that they were moved onto it.
    TEST(NavMesh, SnapsLinkEndsBesideTheMeshOntoIt)
    {
        NavTestWorld world;
        // Both ends on the platforms' physical edges, outside the eroded mesh and a little high.
        world.AddLink({0.0f, 0.3f, 20.0f}, {0.0f, 0.3f, 24.0f});
        EXPECT_EQ(world.Mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);
    }

    TEST(NavMesh, LinksAreLaidAgainOnANewBake)
    {
        NavTestWorld world;
        const NavLinkId link = world.AddLink();
        // The second bake replaces the tiles while the link stays registered under its old id. The
        // path check at the end shows that it was also built into the new ground and not just
        // remembered.
        ASSERT_TRUE(world.Mesh.Bake(World::TwoPlatforms()).Ok);
        EXPECT_EQ(world.Mesh.LinkCount(), 1);
        EXPECT_TRUE(world.Mesh.FindLink(link).has_value());
        EXPECT_EQ(world.Mesh.FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);
    }
}

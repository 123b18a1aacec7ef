/*
 * Checks how the game manager turns state changes into built levels, zone starts, saved progress
 * and analytics calls. The fixture installs an observer that keeps a record of each hub call
 * together with the level saved at that moment, and adds a player and a level manager over two
 * assets. Start stores a level, creates the manager and runs one frame, which enters "menu" and
 * builds that level, so the save has to be set before that frame. The tests then change state or
 * call CompleteLevel and compare the records, the save and the zones.
 */
#include "support/GameplayTestSupport.h"

#include "analytics/Analytics.h"
#include "core/BaseGameManager.h"
#include "gameplay/GameManager.h"

#include <optional>

using gameplaytest::GameplayTest;

namespace
{
    /// One hub call as the analytics observer saw it, copied out of its views.
    struct Call
    {
        std::string Name, World, Level, Sublevel;
        std::optional<bool> Success;
        std::optional<int> Score;
        // Read from the save inside the observer, so it shows whether the save was written before
        // the report; reading it after CompleteLevel returns could not tell the two orders apart.
        int SavedLevelAtCall = 0;
    };

    /// The game manager in a scene with the player and a level manager of two assets, the hub's
    /// calls recorded. The first frame runs its start-up, which enters "menu".
    class GameManagerTest : public GameplayTest
    {
    protected:
        GameManagerTest()
        {
            Torvel::Analytics::Analytics::SetObserver([this](const Torvel::Analytics::HubCall& call) {
                m_calls.push_back({std::string(call.Call), std::string(call.World), std::string(call.Level),
                                   std::string(call.Sublevel), call.Success, call.Score, m_save->GetLevel()});
            });
            m_levels = {MakeLevel(), MakeLevel()};
            m_player = AddPlayer();
            m_levelManager = AddLevelManager(m_levels);
        }
        // The observer is held statically and captures this fixture, so an empty one replaces it
        // here; left in place, a later hub call would write to a destroyed object.
        ~GameManagerTest() override { Torvel::Analytics::Analytics::SetObserver({}); }

        GameManager* Start(int savedLevel)
        {
            m_save->SetLevel(savedLevel);
            m_game = Scene().CreateGameObject("GameManager")->AddComponent<GameManager>();
            Frames(1);
            return m_game;
        }

        std::vector<std::shared_ptr<Level>> m_levels;
        std::vector<Call> m_calls;
        Player* m_player = nullptr;
        LevelManager* m_levelManager = nullptr;
        GameManager* m_game = nullptr;
    };
}

TEST_F(GameManagerTest, InstanceIsTheRegisteredGameManager)
{
    Start(1);
    EXPECT_EQ(GameManager::Instance(), m_game);
}

// Uses a bare engine instead of the fixture, because the registered object must be of the base
// class. The base Instance returns it, while the derived Instance gives null for a manager that is
// not a GameManager.
TEST(GameManagerInstance, IsNoneWhenTheRegisteredManagerIsPlain)
{
    engine::LogCapture log;
    engine::Engine engine;
    RegisterCoreTypes();
    auto* plain = engine.GetScene().CreateGameObject("GameManager")->AddComponent<Vexa::Core::BaseGameManager>();

    EXPECT_EQ(Vexa::Core::BaseGameManager::Instance(), plain);
    EXPECT_EQ(GameManager::Instance(), nullptr);
}

TEST_F(GameManagerTest, MenuBuildsTheLevelAndPlacesThePlayer)
{
    Start(2);

    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"menu"}));
    // Levels count from 1 and assets from 0: saved level 2 over two assets gives (2 - 1) % 2 = 1,
    // the second asset.
    EXPECT_EQ(m_levelManager->CurrentLevel(), m_levels[1]);
    ASSERT_EQ(m_levelManager->Zones().size(), 3u);
    EXPECT_EQ(m_player->GetTransform().GetPosition(), m_levelManager->Zones()[0]->ShootPoint()->GetPosition());
    EXPECT_TRUE(m_calls.empty()) << "nothing is reported before play";
}

TEST_F(GameManagerTest, GameStartsTheFirstZoneAndReportsTheLevelStart)
{
    Start(7);
    Frames(12); // the enemies' agents arrive a moment after placement

    m_states->ChangeState("game");

    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].Name, "LogLevelStart");
    EXPECT_EQ(m_calls[0].World, "level");
    // The report carries the saved level number and not the asset index: level 7 over two assets
    // plays asset (7 - 1) % 2 = 0 and is still named level7.
    EXPECT_EQ(m_calls[0].Level, "level7");
    EXPECT_EQ(m_calls[0].Sublevel, "") << "no sublevel";
    for (const auto& enemy : m_levelManager->Zones()[0]->Enemies())
        EXPECT_TRUE(enemy->Agent()->HasPath()) << "zone 0 walks";
    for (const auto& enemy : m_levelManager->Zones()[1]->Enemies())
        EXPECT_FALSE(enemy->Agent()->HasPath()) << "zone 1 waits";
}

namespace
{
    struct Completion
    {
        bool HasWon;
        int SavedAfter;
    };

    class CompleteLevelTest : public GameManagerTest, public ::testing::WithParamInterface<Completion>
    {
    };
}

TEST_P(CompleteLevelTest, EndIsReportedForTheLevelPlayedThenAWinAdvances)
{
    Start(7);

    // Called straight from the menu, so no start has been reported and the single record is the
    // end.
    m_game->CompleteLevel(GetParam().HasWon);

    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].Name, "LogLevelEnd");
    EXPECT_EQ(m_calls[0].Success, GetParam().HasWon);
    EXPECT_EQ(m_calls[0].World, "level");
    EXPECT_EQ(m_calls[0].Level, "level7");
    EXPECT_EQ(m_calls[0].Sublevel, "");
    EXPECT_EQ(m_calls[0].Score, std::nullopt);
    EXPECT_EQ(m_save->GetLevel(), GetParam().SavedAfter);
    // Saved before reported: a run killed between the two keeps the win and misses the report,
    // rather than reporting a win that the store never got.
    EXPECT_EQ(m_calls[0].SavedLevelAtCall, GetParam().SavedAfter);
}

INSTANTIATE_TEST_SUITE_P(WinAndLoss, CompleteLevelTest, ::testing::Values(Completion{true, 8}, Completion{false, 7}));

TEST_F(GameManagerTest, SuccessAndFailedChangeNothingByThemselves)
{
    Start(3);
    m_states->ChangeState("game");
    // Drops the start report, so that whatever is recorded from here on comes from the two end
    // states.
    m_calls.clear();
    const Zone* zone = m_levelManager->GetCurrentZone();

    m_states->ChangeState("failed");
    m_states->ChangeState("success");
    Frames(2);

    EXPECT_TRUE(m_calls.empty()) << "the end is reported when a screen completes the level";
    EXPECT_EQ(m_save->GetLevel(), 3);
    EXPECT_EQ(m_levelManager->GetCurrentZone(), zone);
}

TEST_F(GameManagerTest, RetryRebuildsTheSameLevelAfreshAndReportsItsStartAgain)
{
    Start(4);
    m_states->ChangeState("game");
    std::vector<float> firstLayout;
    for (const auto& zone : m_levelManager->Zones())
        firstLayout.push_back(zone->GetTransform().GetPosition().y);
    m_states->ChangeState("failed");
    m_game->CompleteLevel(false);

    m_states->ChangeState("menu");
    m_states->ChangeState("game");

    EXPECT_EQ(m_levelManager->CurrentLevel(), m_levels[1]) << "level 4 again: the second asset";
    std::vector<float> secondLayout;
    for (const auto& zone : m_levelManager->Zones())
        secondLayout.push_back(zone->GetTransform().GetPosition().y);
    EXPECT_NE(firstLayout, secondLayout) << "new random choices";
    // The records are the first start, the end from CompleteLevel(false) and the second start,
    // which is why the restart sits at index 2.
    ASSERT_EQ(m_calls.size(), 3u);
    EXPECT_EQ(m_calls[2].Name, "LogLevelStart");
    EXPECT_EQ(m_calls[2].Level, "level4");
}

TEST_F(GameManagerTest, MenuAfterAWinBuildsTheNextLevel)
{
    Start(1);
    m_states->ChangeState("game");
    m_states->ChangeState("success");
    m_game->CompleteLevel(true);
    m_states->ChangeState("menu");

    EXPECT_EQ(m_levelManager->CurrentLevel(), m_levels[1]);
    EXPECT_EQ(m_player->GetTransform().GetPosition(), m_levelManager->Zones()[0]->ShootPoint()->GetPosition());
}

#include "gameplay/support/GameplayTestSupport.h"

#include "engine/timescale/TimeScaleService.h"
#include "engine/ui/Image.h"
#include "gameplay/GameManager.h"
#include "ui/InGameView.h"

using gameplaytest::GameplayTest;

namespace
{
    /// The game's canvas over a level of exactly ten grunts (two arenas, each of whose five spawn
    /// points takes one), played from "menu" into "game" by the game manager.
    class LevelGaugeDeathsTest : public GameplayTest
    {
    protected:
        LevelGaugeDeathsTest()
        {
            auto level = MakeLevel();
            level->ZoneCount = Vexa::Types::MinMaxInt(2, 2);
            level->MinimumEnemiesPerZone = 5;
            level->Enemies = {Prefab("enemies/grunt")->GetComponent<Enemy>()};
            AddPlayer();
            m_levels = AddLevelManager({level});
            engine::Instantiate(*Prefab("ui/canvas"));
            m_view = FindInGameView();
            Scene().CreateGameObject("GameManager")->AddComponent<GameManager>();
            Frames(1);
            m_states->ChangeState("game");
            for (int i = 0; i < 120 && !(m_view && m_view->IsOpened()); ++i)
                Frames(1);
            m_fill = m_view->GetTransform().Find("SafeArea/LevelGauge/Fill")->GetGameObject().GetComponent<engine::Image>();
        }

        Vexa::UI::InGameView* FindInGameView()
        {
            for (engine::GameObject* root : Scene().Roots())
            {
                if (auto* view = root->GetComponentInChildren<Vexa::UI::InGameView>(true))
                    return view;
            }
            return nullptr;
        }

        Enemy& EnemyAt(size_t zone, size_t index) { return *m_levels->Zones()[zone]->Enemies()[index]; }

        LevelManager* m_levels = nullptr;
        Vexa::UI::InGameView* m_view = nullptr;
        engine::Image* m_fill = nullptr;
    };
}

namespace
{
    struct DeathsCase
    {
        int Deaths;
        float Fill;
    };

    class LevelGaugeDeathsPaceTest : public LevelGaugeDeathsTest, public ::testing::WithParamInterface<DeathsCase>
    {
    };
}

TEST_P(LevelGaugeDeathsPaceTest, BarMovesToTheShareKilledInAFifthOfASecondOfRealTimeDuringTheSlowMotion)
{
    ASSERT_TRUE(m_view->IsOpened());
    ASSERT_EQ(m_levels->RemainingEnemies(), 10);
    ASSERT_FLOAT_EQ(m_fill->GetFillAmount(), 0.0f);

    // Deaths in the zone in play and in the one not reached yet: every zone counts. They fall in
    // one frame, so every fill tween starts from an empty bar and the last one writes last.
    for (int k = 0; k < GetParam().Deaths; ++k)
        Kill(EnemyAt(static_cast<size_t>(k % 2), static_cast<size_t>(k / 2)));
    ASSERT_FLOAT_EQ(engine::Time::TimeScale(), 0.1f) << "a lethal hit slows the game down";
    ASSERT_EQ(m_levels->RemainingEnemies(), 10 - GetParam().Deaths);

    // Half-way through the fifth of a second of real time the out-quad tween is three quarters of
    // the way there (a little more, as the earlier tweens of the frame carry it); on game time it
    // would not have moved a fifth of the way.
    Frames(6);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.1f) << "still in slow motion";
    EXPECT_GT(m_fill->GetFillAmount(), 0.7f * GetParam().Fill);
    EXPECT_LT(m_fill->GetFillAmount(), GetParam().Fill - 0.01f);
    Frames(6);
    EXPECT_NEAR(m_fill->GetFillAmount(), GetParam().Fill, 1e-4f);
    Frames(30);
    EXPECT_NEAR(m_fill->GetFillAmount(), GetParam().Fill, 1e-4f) << "and stays there";
}

// The bar shows the share killed: 1 - remaining / total.
INSTANTIATE_TEST_SUITE_P(TenEnemies, LevelGaugeDeathsPaceTest,
                         ::testing::Values(DeathsCase{3, 0.3f}, DeathsCase{7, 0.7f}));

TEST_F(LevelGaugeDeathsTest, DeathsOnLaterFramesMoveTheBarOnFromWhereItIs)
{
    Kill(EnemyAt(0, 0));
    Frames(3);
    Kill(EnemyAt(1, 0));
    Frames(3);
    Kill(EnemyAt(1, 1));
    const float before = m_fill->GetFillAmount();
    EXPECT_GT(before, 0.0f);
    EXPECT_LT(before, 0.2f);

    Frames(12);

    EXPECT_NEAR(m_fill->GetFillAmount(), 0.3f, 1e-4f);
}

// The last death wins the level and the screen starts closing before the death is announced; the
// bar still fills up while the screen fades out.
TEST_F(LevelGaugeDeathsTest, LastDeathFillsTheBarWhileTheScreenFadesOut)
{
    for (size_t zone = 0; zone < 2; ++zone)
    {
        for (size_t k = 0; k < 5; ++k)
            Kill(EnemyAt(zone, k));
    }
    ASSERT_EQ(m_stateChanges.back(), "success");

    Frames(15);

    EXPECT_NEAR(m_fill->GetFillAmount(), 1.0f, 1e-4f);
}

#include "gameplay/support/EndToEndFixture.h"

#include "engine/ui/Label.h"
#include "ui/InGameView.h"
#include "ui/FailedView.h"
#include "ui/InstructionSign.h"

using e2etest::EndToEndTest;

namespace
{
    /// The screens as a player meets them in a level played headless from the menu.
    class FinishedScreensFlowTest : public EndToEndTest
    {
    protected:
        static Vexa::UI::InGameView* InGame()
        {
            for (engine::GameObject* root : engine::Engine::Get().GetScene().Roots())
            {
                if (auto* view = root->GetComponentInChildren<Vexa::UI::InGameView>(true))
                    return view;
            }
            return nullptr;
        }

        static float HintAlpha()
        {
            const Vexa::UI::InstructionSign* hint = InGame()->TapHint();
            return hint->GetGameObject().ActiveInHierarchy() ? hint->GetComponent<engine::UIGroup>()->GetAlpha() : 0.0f;
        }

        static int LevelEnemies()
        {
            int total = 0;
            for (const auto& zone : Levels().Zones())
                total += static_cast<int>(zone->Enemies().size());
            return total;
        }
    };
}

TEST_F(FinishedScreensFlowTest, FirstLevelShowsTheTapHintUntilTheFirstThrow)
{
    Boot(1);
    Launch();
    Frames(60);
    ASSERT_NE(InGame(), nullptr);
    ASSERT_NE(InGame()->TapHint(), nullptr);
    EXPECT_FLOAT_EQ(HintAlpha(), 1.0f) << "shown on the first level";

    Frames(120);
    EXPECT_FLOAT_EQ(HintAlpha(), 1.0f) << "it waits for the player";
    Tap(AimAt(*Target()));
    // The sign fades on game time, which a lethal hit slows down for a moment.
    for (int i = 0; i < 300 && InGame()->TapHint()->GetGameObject().ActiveSelf(); ++i)
        Frames(1);
    EXPECT_FALSE(InGame()->TapHint()->GetGameObject().ActiveSelf()) << "faded out and hidden after the throw";
}

TEST_F(FinishedScreensFlowTest, LaterLevelsShowNoTapHint)
{
    Boot(3);
    Launch();
    Frames(60);
    ASSERT_NE(InGame(), nullptr);
    EXPECT_FALSE(InGame()->TapHint()->GetGameObject().ActiveSelf());
}

TEST_F(FinishedScreensFlowTest, FailureSaysHowManyOfTheLevelsEnemiesFell)
{
    Boot(1);
    Launch();
    ASSERT_EQ(State(), "game");
    // Two of the first zone's enemies fall; the rest walk on and overrun the player.
    int killed = 0;
    for (const auto& enemy : Levels().Zones()[0]->Enemies())
    {
        if (killed < 2 && enemy && enemy->CurrentHealth() > 0)
        {
            enemy->Hit(false, nullptr, true, false);
            ++killed;
        }
    }
    for (int i = 0; i < 3600 && State() == "game"; ++i)
        Frames(1);
    ASSERT_EQ(State(), "failed");
    Frames(60);

    auto* details = engine::FindObjectOfType<Vexa::UI::FailedView>()
                        ->GetTransform()
                        .Find("TextBackground/Details")
                        ->GetGameObject()
                        .GetComponent<engine::Label>();
    EXPECT_EQ(details->GetText(), "Enemies defeated: 2 of " + std::to_string(LevelEnemies()));
}

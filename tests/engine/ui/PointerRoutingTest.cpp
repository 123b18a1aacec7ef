/*
 * Sends queued presses and releases through a ticking engine and checks which control, if any,
 * gets the click. The tests lay out controls on a canvas, turn canvas points into screen points
 * and let a frame consume the queued events. The outcome shows in the counters handed to
 * AddButton, which go up when a click arrives, or in the answers of UIInput. Press and release go
 * into separate frames where the state between them matters, and into one frame where the test is
 * about that very case.
 */
#include "CanvasTestSupport.h"

#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/UIInput.h"

using canvastest::CanvasTest;
using engine::Input;
using engine::UIInput;
using engine::Vector2;

namespace
{
    /// A control that takes clicks itself, as the settings toggle does.
    class ClickProbe : public engine::Behaviour, public engine::PointerClickHandler
    {
    public:
        void OnPointerClick(const engine::PointerEventData& data) override
        {
            // Counted rather than flagged, so a click delivered twice would show up as 2.
            ++Clicks;
            // Kept by value, so the test can read the positions after the call that passed the
            // reference has returned.
            Last = data;
        }
        int Clicks = 0;
        engine::PointerEventData Last;
    };

    class PointerRoutingTest : public CanvasTest
    {
    protected:
        // Events queued beforehand take effect within this one tick, so a test may check results
        // as soon as it returns.
        void Frame() { m_engine.Tick(1.0f / 60.0f); }
    };
}

TEST_F(PointerRoutingTest, PressAndReleaseOnTheSameButtonIsOneClick)
{
    int clicks = 0;
    AddButton("Play", nullptr, Vector2(300, 120), Vector2(0, -400), clicks);

    // The button spans y from -460 to -340 and x from -150 to 150, so this point is inside it but
    // off its centre.
    Click(ScreenPoint(Vector2(10, -390)));

    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, PressAndReleaseInOneFrameIsStillAClick)
{
    int clicks = 0;
    AddButton("Play", nullptr, Vector2(300, 120), Vector2(0.0f), clicks);
    // Both events wait in the queue before the only tick. The press has to be handled as an event
    // of its own; reading just the pointer's final state would find it up and lose the click.
    Input::QueuePress(ScreenPoint(Vector2(0.0f)));
    Input::QueueRelease(ScreenPoint(Vector2(0.0f)));
    Frame();

    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, ReleaseElsewhereOrOnAnotherButtonIsNoClick)
{
    int a = 0;
    int b = 0;
    AddButton("A", nullptr, Vector2(200, 100), Vector2(-200, 0), a);
    AddButton("B", nullptr, Vector2(200, 100), Vector2(200, 0), b);

    // A spans x from -300 to -100 and B from 100 to 300. This press starts on A and ends on B, so
    // neither button saw both halves of a click.
    Input::QueuePress(ScreenPoint(Vector2(-200, 0)));
    Frame();
    Input::QueueRelease(ScreenPoint(Vector2(200, 0)));
    Frame();
    Input::QueuePress(ScreenPoint(Vector2(-200, 0)));
    Frame();
    // The second round lets go over empty canvas, outside both buttons, which must drop the click
    // as well.
    Input::QueueRelease(ScreenPoint(Vector2(0, 500)));
    Frame();

    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(PointerRoutingTest, TopmostGraphicTakesThePress)
{
    int below = 0;
    int above = 0;
    AddButton("Below", nullptr, Vector2(400, 400), Vector2(0.0f), below);
    // Added after "Below" under the same parent, so it lies on top where the two overlap.
    AddButton("Above", nullptr, Vector2(100, 100), Vector2(0.0f), above);

    Click(ScreenPoint(Vector2(0.0f)));
    // At 150 the point is beyond the small button's edge at 50 but within the large one's edge at
    // 200.
    Click(ScreenPoint(Vector2(150, 150)));

    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1) << "only the press outside the top button reaches the one below";
}

TEST_F(PointerRoutingTest, ClickOnALabelInsideAButtonReachesTheButton)
{
    int clicks = 0;
    engine::Button* button = AddButton("Play", nullptr, Vector2(300, 120), Vector2(0.0f), clicks);
    engine::GameObject* text = AddRect("Text", &button->GetGameObject(), Vector2(300, 120));
    // Labels let presses through unless told otherwise, so the flag is set to put the label itself
    // in the way.
    text->AddComponent<engine::Label>()->SetRaycastTarget(true);
    engine::GameObject* icon = AddRect("Icon", &button->GetGameObject(), Vector2(50, 50));
    // This child comes after the text and lies over it at the centre. Whichever child is hit, the
    // click has to climb to the parent that handles it.
    icon->AddComponent<engine::Image>();

    Click(ScreenPoint(Vector2(0.0f)));

    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, NonInteractableButtonTakesThePressButNotTheClick)
{
    int clicks = 0;
    engine::Button* button = AddButton("Locked", nullptr, Vector2(300, 120), Vector2(0.0f), clicks);
    button->SetInteractable(false);

    // The frame with the press is checked on its own, before the release that could produce a
    // click. That separates being hit from being clicked.
    Input::QueuePress(ScreenPoint(Vector2(0.0f)));
    Frame();
    EXPECT_TRUE(UIInput::PressTakenByUI()) << "a locked button still covers the game behind it";
    Input::QueueRelease(ScreenPoint(Vector2(0.0f)));
    Frame();

    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRoutingTest, GroupThatIsNotInteractableStopsClicksBelowIt)
{
    int clicks = 0;
    engine::GameObject* panel = AddRect("Panel", nullptr, Vector2(600, 600));
    auto* group = panel->AddComponent<engine::UIGroup>();
    // The flag is set on the parent only. The button's own setting stays untouched, so the click
    // must be refused by looking up through its ancestors.
    group->SetInteractable(false);
    AddButton("Play", panel, Vector2(300, 120), Vector2(0.0f), clicks);

    Click(ScreenPoint(Vector2(0.0f)));
    EXPECT_EQ(clicks, 0);

    // The same button works again once the group allows it, so the refusal leaves no lasting mark
    // on the button.
    group->SetInteractable(true);
    Click(ScreenPoint(Vector2(0.0f)));
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, GroupThatDoesNotBlockRaysLetsThePressThrough)
{
    int below = 0;
    int above = 0;
    AddButton("Below", nullptr, Vector2(400, 400), Vector2(0.0f), below);
    engine::GameObject* fading = AddRect("FadingView", nullptr, Vector2(1080, 1920));
    // "Above" covers "Below" exactly, and comes later, so without this flag it would take the
    // press. Unlike a group that is not interactable, which stops the click, this one drops out of
    // the hit test and lets what lies behind be found.
    fading->AddComponent<engine::UIGroup>()->SetBlocksRaycasts(false);
    AddButton("Above", fading, Vector2(400, 400), Vector2(0.0f), above);

    Click(ScreenPoint(Vector2(0.0f)));

    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 1);
}

TEST_F(PointerRoutingTest, ButtonTurnedNonInteractableDuringThePressGivesNoClick)
{
    int clicks = 0;
    engine::Button* button = AddButton("Play", nullptr, Vector2(300, 120), Vector2(0.0f), clicks);

    Input::QueuePress(ScreenPoint(Vector2(0.0f)));
    Frame();
    // The press was accepted while the button was still active. The release must therefore check
    // again and not rely on what was true at the press.
    button->SetInteractable(false);
    Input::QueueRelease(ScreenPoint(Vector2(0.0f)));
    Frame();

    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRoutingTest, ClickThatClosesAScreenBlocksASecondClickInTheSameFrame)
{
    int clicks = 0;
    engine::GameObject* screen = AddRect("Screen", nullptr, Vector2(1080, 1920));
    auto* group = screen->AddComponent<engine::UIGroup>();
    engine::Button* button = AddButton("Next", screen, Vector2(300, 120), Vector2(0.0f), clicks);
    // As a view does when it starts to close: inert at once.
    button->AddListener([group] {
        group->SetInteractable(false);
        group->SetBlocksRaycasts(false);
    });

    // Two whole clicks are queued ahead of a single tick. The first one runs the listener above,
    // which turns both flags of the group off; the second must be routed against those new flags.
    // If targets for all queued events were chosen up front, the count would be 2.
    for (int i = 0; i < 2; ++i)
    {
        Input::QueuePress(ScreenPoint(Vector2(0.0f)));
        Input::QueueRelease(ScreenPoint(Vector2(0.0f)));
    }
    Frame();

    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, ComponentsThatTakeClicksThemselvesReceiveThem)
{
    engine::GameObject* toggle = AddRect("Toggle", nullptr, Vector2(220, 100));
    // The handler sits on the parent and the image on a child, so the click has to rise from the
    // graphic that was hit to a component that is no Button.
    auto* probe = toggle->AddComponent<ClickProbe>();
    AddImage("Background", toggle, Vector2(220, 100));

    // Press and release differ by 10 units on x, so the two positions in the event data can't be
    // mixed up unnoticed.
    Input::QueuePress(ScreenPoint(Vector2(-50, 10)));
    Frame();
    Input::QueueRelease(ScreenPoint(Vector2(-40, 10)));
    Frame();

    // Stops the test if no click came, since Last would then hold only its initial values.
    ASSERT_EQ(probe->Clicks, 1);
    EXPECT_EQ(probe->Last.PressPosition, ScreenPoint(Vector2(-50, 10)));
    EXPECT_EQ(probe->Last.Position, ScreenPoint(Vector2(-40, 10)));
}

TEST_F(PointerRoutingTest, PressOnTheUiIsTakenAndPressOnTheWorldIsNot)
{
    int clicks = 0;
    AddButton("Settings", nullptr, Vector2(120, 120), Vector2(400, 800), clicks);
    engine::Label* label = AddRect("LevelText", nullptr, Vector2(600, 100), Vector2(0, 700))->AddComponent<engine::Label>();
    label->SetText("Level 1");

    Input::QueuePress(ScreenPoint(Vector2(400, 800)));
    Frame();
    // The interface doesn't hide a press from the game: the pointer still reads as down, and game
    // code has to ask PressTakenByUI as well.
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(UIInput::PressTakenByUI());
    Input::QueueRelease(ScreenPoint(Vector2(400, 800)));
    Frame();
    EXPECT_TRUE(UIInput::PressTakenByUI()) << "the answer holds until the next press";

    // The point is the centre of the label. It also follows a press that was taken, so a new press
    // must replace the old answer.
    Input::QueuePress(ScreenPoint(Vector2(0, 700)));
    Frame();
    EXPECT_FALSE(UIInput::PressTakenByUI()) << "labels let presses through to the game";
    // Nothing lies at the centre of this canvas, so the press belongs to the world.
    Input::QueuePress(ScreenPoint(Vector2(0.0f)));
    Frame();
    EXPECT_FALSE(UIInput::PressTakenByUI());
}

TEST_F(PointerRoutingTest, PressTakenByUiIsKnownToUpdatesOfTheSameFrame)
{
    struct Reader : engine::Behaviour
    {
        void Update() override
        {
            // Frames without a new press add nothing, so the list holds one answer per press, not
            // one per frame.
            if (engine::Input::GetPointerDown())
                Taken.push_back(engine::UIInput::PressTakenByUI());
        }
        std::vector<bool> Taken;
    };
    int clicks = 0;
    AddButton("Play", nullptr, Vector2(300, 120), Vector2(0.0f), clicks);
    auto* reader = m_engine.GetScene().CreateGameObject("Player")->AddComponent<Reader>();

    Input::QueuePress(ScreenPoint(Vector2(0.0f)));
    Frame();
    Input::QueueRelease(ScreenPoint(Vector2(0.0f)));
    Frame();
    Input::QueuePress(ScreenPoint(Vector2(0, 600)));
    Frame();

    // Three frames ran, but the release frame was skipped. Routing must come before Update in a
    // tick: otherwise the first entry would miss the button's press, and the second would still
    // hold the answer to it.
    EXPECT_EQ(reader->Taken, (std::vector<bool>{true, false}));
}

TEST_F(PointerRoutingTest, PressedButtonShowsThePressedTintUntilRelease)
{
    int clicks = 0;
    engine::Button* button = AddButton("Play", nullptr, Vector2(300, 120), Vector2(0.0f), clicks);
    auto* image = button->GetGameObject().GetComponent<engine::Image>();
    Frame();

    Input::QueuePress(ScreenPoint(Vector2(0.0f)));
    Frame();
    EXPECT_TRUE(button->IsPressed());
    // Only the red channel is compared, so the exact pressed colour can change without breaking
    // the test.
    EXPECT_LT(image->GetTint().r, 1.0f);
    Input::QueueRelease(ScreenPoint(Vector2(0.0f)));
    Frame();
    EXPECT_FALSE(button->IsPressed());
    // Exact equality: full white is back in the very frame of the release, with no fade left over.
    EXPECT_EQ(image->GetTint(), engine::Color::White());

    // No frame runs between this call and the check, so the locked look has to apply at once. It
    // shows in alpha, whereas the pressed look shows in the colour.
    button->SetInteractable(false);
    EXPECT_LT(image->GetTint().a, 1.0f) << "a locked button looks locked";
}

TEST_F(PointerRoutingTest, CircleTakesOnlyPressesInsideItsRound)
{
    int clicks = 0;
    engine::Button* button = AddButton("Round", nullptr, Vector2(200, 200), Vector2(0.0f), clicks);
    button->GetGameObject().GetComponent<engine::Image>()->SetShape(engine::ImageShape::Circle);

    // The radius is 100. This point is about 134 from the centre, outside the circle though inside
    // the 200 by 200 square; (60, 60) is about 85 away and inside.
    Click(ScreenPoint(Vector2(95, 95)));
    EXPECT_EQ(clicks, 0) << "the square's corner lies outside the circle";
    Click(ScreenPoint(Vector2(60, 60)));
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, ScaledButtonIsHitWhereItIsDrawn)
{
    int clicks = 0;
    engine::Button* button = AddButton("Bouncing", nullptr, Vector2(200, 100), Vector2(0.0f), clicks);
    button->GetTransform().SetLocalScale(engine::Vector3(1.5f, 1.5f, 1.0f));

    // Unscaled, the right edge is at 100; scaled by 1.5 it is at 150. A hit at 140 therefore
    // proves the scale is counted.
    Click(ScreenPoint(Vector2(140, 0)));

    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, FindClickTargetNamesTheControlAClickWouldReach)
{
    int clicks = 0;
    engine::Button* button = AddButton("Play", nullptr, Vector2(300, 120), Vector2(0.0f), clicks);
    Frame();

    // No press is queued in this test: the queries take a point and answer without any pointer
    // event.
    EXPECT_EQ(UIInput::FindClickTarget(ScreenPoint(Vector2(0.0f))), button);
    EXPECT_EQ(UIInput::FindClickTarget(ScreenPoint(Vector2(0, 500))), nullptr);
    button->SetInteractable(false);
    // A locked button is no click target, yet the next line still finds the pointer over the
    // interface. Callers must pick the question they mean.
    EXPECT_EQ(UIInput::FindClickTarget(ScreenPoint(Vector2(0.0f))), nullptr);
    EXPECT_TRUE(UIInput::IsPointerOverUI(ScreenPoint(Vector2(0.0f))));
}

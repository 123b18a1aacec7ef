/*
 * Plays through the real canvas prefab as a player would, by clicking controls and changing the
 * game state, and checks what the views show and what gets saved. The fixture replaces the canvas
 * of its base with the one from content, adds a game manager and finds the UI manager. The first
 * frame brings up the menu, so tests set the saved level before it. Views fade and pop in over
 * several frames, so tests let them settle before clicking or measuring. The last part repeats the
 * walk at several screen shapes and measures the texts.
 */
#include "support/UiTestSupport.h"

#include "core/BaseGameManager.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/render/TextMeasure.h"
#include "testkit/ScreenShapes.h"
#include "ui/InGameView.h"
#include "ui/LevelGauge.h"
#include "ui/SettingsPopUp.h"
#include "ui/SettingsView.h"
#include "ui/ToggleButton.h"

using uitest::UiTest;
using namespace Vexa::UI;

namespace
{
    /// The game's canvas prefab (content/prefabs/ui/canvas.json) in a scene with the state, save
    /// and game managers, driven only through the pointer and the state.
    class CanvasContentTest : public UiTest
    {
    protected:
        // The order matters: the component types are registered before the prefab that uses them
        // is loaded, the old canvas goes before the new one arrives, and the UI manager is looked
        // up only once the canvas exists.
        CanvasContentTest()
        {
            engine::RegisterAnimationTypes();
            RegisterUiTypes();
            // The canvas comes from content; the one the fixture made would be a second.
            engine::DestroyImmediate(m_canvasObject);
            m_canvasObject = nullptr;
            GetScene().CreateGameObject("GameManager")->AddComponent<Vexa::Core::BaseGameManager>();
            std::string error;
            engine::GameObject* prefab = m_library->LoadPrefab("ui/canvas", error);
            EXPECT_NE(prefab, nullptr) << error;
            // EXPECT does not stop the constructor, and gtest's ASSERT macros cannot be used in
            // one, so a failed load has to be skipped here. The root then stays null, which the
            // first test checks for.
            if (prefab)
                m_root = engine::Instantiate(*prefab);
            m_manager = UIManager::Instance();
        }

        // The path is relative to the canvas root and must name an existing object with a
        // RectTransform. That component is enough to find the point to click.
        engine::Component& Control(const std::string& path)
        {
            engine::Transform* t = m_root->GetTransform().Find(path);
            EXPECT_NE(t, nullptr) << path;
            return *t->GetGameObject().GetComponent<engine::RectTransform>();
        }

        // Lets a running transition finish. Tests that change state before clicking call it twice,
        // for 80 frames.
        void Settle() { Frames(40); }

        engine::GameObject* m_root = nullptr;
        UIManager* m_manager = nullptr;
    };
}

// No frame is run here, so this is the state straight after instantiation: each view is inactive,
// in the prefab's order, and loading has logged neither errors nor warnings.
TEST_F(CanvasContentTest, CanvasPrefabHoldsEveryViewHidden)
{
    ASSERT_NE(m_root, nullptr);
    ASSERT_NE(m_manager, nullptr);
    std::vector<std::string> ids;
    for (const auto& view : m_manager->Views())
    {
        ids.push_back(view->Id());
        EXPECT_FALSE(view->GetGameObject().ActiveSelf()) << view->Id();
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"menu", "game", "success", "failed", "message", "settings"}));
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 0);
}

TEST_F(CanvasContentTest, EveryUiPrefabLoadsOnItsOwn)
{
    // However many screens there are: each file loads by itself, and the canvas is among them.
    std::vector<std::string> loaded;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(SPELLSLING_CONTENT_DIR) / "prefabs/ui"))
    {
        std::string error;
        // A new library for each file, so a prefab cannot lean on something an earlier load left
        // behind.
        engine::ContentLibrary fresh(SPELLSLING_CONTENT_DIR);
        const std::string name = entry.path().stem().string();
        EXPECT_NE(fresh.LoadPrefab("ui/" + name, error), nullptr) << error;
        loaded.push_back(name);
    }
    // Guards against an empty listing, with which the loop would check nothing and still pass.
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "canvas"), loaded.end());
}

TEST_F(CanvasContentTest, LaunchButtonOnTheMenuStartsTheLevelAndTheInGameScreenShowsTheLevel)
{
    // Set before the first frame, so the level is in place when the menu opens.
    m_save->SetLevel(4);
    Frames(1);
    Settle();
    ASSERT_EQ(m_manager->CurrentView()->Id(), "menu");

    ClickOn(Control("MenuView/SafeArea/LaunchButton"));
    Settle();

    EXPECT_EQ(m_states->CurrentState(), "game");
    auto* inGame = dynamic_cast<InGameView*>(m_manager->CurrentView());
    ASSERT_NE(inGame, nullptr);
    EXPECT_EQ(inGame->LevelText()->GetText(), "Level 4");
    ASSERT_NE(inGame->Gauge(), nullptr);
    EXPECT_EQ(inGame->Gauge()->FillAmount(), 0.0f);
}

TEST_F(CanvasContentTest, PressesOnTheInGameScreenGoToTheGameExceptOnTheSettingsButton)
{
    Frames(1);
    m_states->ChangeState("game");
    Settle();
    Settle();
    // Brings the rectangles up to date before the pointer queries below, which run outside a
    // frame.
    m_engine.GetSystem<engine::UISystem>().UpdateLayout();

    // Points on empty parts of the screen. A backdrop or label that caught the pointer would keep
    // these presses from the game.
    for (const engine::Vector2 point : {engine::Vector2(540, 960), engine::Vector2(540, 1760), engine::Vector2(100, 100)})
        EXPECT_FALSE(engine::UIInput::IsPointerOverUI(point)) << point.x << ", " << point.y;
    EXPECT_TRUE(engine::UIInput::IsPointerOverUI(CentreOf(Control("InGameView/SafeArea/SettingsButton"))));
}

TEST_F(CanvasContentTest, SettingsPauseTheGameAnimateTheirPopUpOnRealTimeAndStoreTheirSwitches)
{
    Frames(1);
    m_states->ChangeState("game");
    Settle();
    Settle();

    ClickOn(Control("InGameView/SafeArea/SettingsButton"));
    // Opening the settings stops scaled time at once. The pop-up still has to reach full alpha
    // below, so its animation must run on unscaled time.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    auto* settings = dynamic_cast<SettingsView*>(m_manager->GetView("settings"));
    ASSERT_NE(settings, nullptr);
    auto* popupGroup = settings->Popup()->GetComponent<engine::UIGroup>();
    EXPECT_LT(popupGroup->GetAlpha(), 1.0f) << "the appear animation is under way";
    Settle();
    EXPECT_FLOAT_EQ(popupGroup->GetAlpha(), 1.0f) << "and played to its end while paused";
    EXPECT_FALSE(settings->Popup()->GetTransform().Find("Content/ConsentButton")->GetGameObject().ActiveSelf());

    // The sound setting is read after the haptics click to show that each switch stores only its
    // own value.
    ClickOn(Control("SettingsView/PopUp/Content/HapticsToggle"));
    EXPECT_FALSE(m_save->GetHapticsEnabled());
    EXPECT_TRUE(m_save->GetSoundEnabled());
    ClickOn(Control("SettingsView/PopUp/Content/SoundToggle"));
    EXPECT_FALSE(m_save->GetSoundEnabled());
    // The game ships without a support page: its button stays hidden and a press there opens nothing.
    EXPECT_FALSE(settings->Popup()->GetTransform().Find("Content/SupportButton")->GetGameObject().ActiveSelf());
    ClickOn(Control("SettingsView/PopUp/Content/SupportButton"));
    EXPECT_TRUE(m_openedUrls.empty());

    ClickOn(Control("SettingsView/PopUp/CloseButton"));
    // Time resumes with the click itself, before the closing animation has ended; the view counts
    // as closed only after settling.
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    Settle();
    EXPECT_FALSE(settings->IsOpened());
    EXPECT_EQ(m_manager->CurrentView()->Id(), "game");
}

TEST_F(CanvasContentTest, SuccessAndFailureScreensLeadBackToTheMenu)
{
    Frames(1);
    m_states->ChangeState("success");
    Settle();
    Settle();
    ClickOn(Control("SuccessView/NextButton"));
    EXPECT_EQ(m_states->CurrentState(), "menu");
    // The level was completed as the success screen opened, from 1 to 2. The later loss must leave
    // it at 2.
    EXPECT_EQ(m_save->GetLevel(), 2);

    Settle();
    m_states->ChangeState("failed");
    Settle();
    Settle();
    EXPECT_TRUE(m_root->GetTransform().Find("FailedView/TextBackground")->GetGameObject().ActiveSelf());
    ClickOn(Control("FailedView/RetryButton"));
    EXPECT_EQ(m_states->CurrentState(), "menu");
    EXPECT_EQ(m_save->GetLevel(), 2);
}

TEST_F(CanvasContentTest, MessageViewShowsItsText)
{
    Frames(1);
    // Opened straight through the manager, with the text passed along as the view's argument; no
    // state change is involved.
    m_manager->OpenViewAdditive("message", std::string("Zone cleared"));
    Frames(2);

    auto* text = m_root->GetTransform().Find("MessageView/PopUp/Text")->GetGameObject().GetComponent<engine::Label>();
    EXPECT_EQ(text->GetText(), "Zone cleared");
}

// ---- The finished screens ---------------------------------------------------------------------

namespace
{
    class MenuLevelTest : public CanvasContentTest, public ::testing::WithParamInterface<int>
    {
    };
}

TEST_P(MenuLevelTest, MenuShowsTheLevelAboutToBePlayed)
{
    m_save->SetLevel(GetParam());
    Frames(1);
    Settle();
    ASSERT_EQ(m_manager->CurrentView()->Id(), "menu");
    const auto* label = m_root->GetTransform().Find("MenuView/SafeArea/LevelLabel")->GetGameObject().GetComponent<engine::Label>();
    EXPECT_EQ(label->GetText(), "Level " + std::to_string(GetParam()));
}

// One and two digits: the label must read "Level 1" without padding, and "Level 12".
INSTANTIATE_TEST_SUITE_P(Levels, MenuLevelTest, ::testing::Values(1, 12));

// The saved level already moves to 8 when the screen opens, yet the title must name 7, the level
// just won. Using the new saved value for both texts would be off by one in the title.
TEST_F(CanvasContentTest, SuccessNamesTheLevelClearedAndTheOneThatComesNext)
{
    m_save->SetLevel(7);
    Frames(1);
    m_states->ChangeState("game");
    Settle();
    m_states->ChangeState("success");
    Settle();

    auto text = [this](const char* path) {
        return m_root->GetTransform().Find(path)->GetGameObject().GetComponent<engine::Label>()->GetText();
    };
    EXPECT_EQ(text("SuccessView/Title"), "LEVEL 7 CLEARED!");
    EXPECT_EQ(text("SuccessView/Details"), "Next up: Level 8");
    EXPECT_EQ(m_save->GetLevel(), 8);
}

TEST_F(CanvasContentTest, TitlesAndButtonsPopInAsTheirScreenOpens)
{
    Frames(1);
    auto* button = &m_root->GetTransform().Find("MenuView/SafeArea/LaunchButton")->GetGameObject();
    const float start = button->GetTransform().GetLocalScale().x;
    EXPECT_LT(start, 0.7f) << "smaller as the menu opens";
    // The overshoot lasts only a few frames, so the largest scale over the whole pop-in is kept
    // instead of sampling one moment.
    float largest = start;
    for (int i = 0; i < 40; ++i)
    {
        Frames(1);
        largest = std::max(largest, button->GetTransform().GetLocalScale().x);
    }
    EXPECT_GT(largest, 1.0f) << "it overshoots a little as it pops";
    Frames(40);
    // Then the bounce takes over around the resting scale.
    EXPECT_GE(button->GetTransform().GetLocalScale().x, 1.0f - 1e-4f);
    EXPECT_LE(button->GetTransform().GetLocalScale().x, 1.1f + 1e-4f);
}

namespace
{
    /// Every screen at a screen size and safe area: each visible text lies inside the safe area
    /// and its letters fit the width of its rectangle.
    class ScreenTextLayoutTest : public CanvasContentTest, public ::testing::WithParamInterface<testkit::ScreenShape>
    {
    protected:
        // Checks the active, non-empty labels below one view. Call it once the view has come to
        // rest. Each limit has a tolerance of one pixel.
        void CheckVisibleTexts(const std::string& view)
        {
            m_engine.GetSystem<engine::UISystem>().UpdateLayout();
            const engine::Rect safe = engine::Screen::SafeArea();
            engine::GameObject& root = m_root->GetTransform().Find(view)->GetGameObject();
            int checked = 0;
            for (engine::Label* label : root.GetComponentsInChildren<engine::Label>())
            {
                if (!label->GetGameObject().ActiveInHierarchy() || label->GetText().empty())
                    continue;
                const engine::RectTransform& rt = *label->GetGameObject().GetComponent<engine::RectTransform>();
                const engine::Rect box = rt.GetScreenRect();
                // Turns layout units into screen pixels. A rectangle 100 units high that covers 50
                // pixels gives 0.5, so a font size of 60 is measured as 30.
                const float scale = box.height / rt.GetRect().height;
                // At rest: the pop-in and the bounce scale the rectangles for a moment.
                const float width = engine::TextMeasure::Width(label->GetText(), label->GetFontSize() * scale,
                                                               label->GetFont());
                // The text is taken as centred in its rectangle, so its letters reach half the
                // measured width to either side.
                const float cx = box.x + box.width * 0.5f;
                const std::string what = view + " \"" + label->GetText() + "\"";
                EXPECT_LE(width, box.width + 1.0f) << what << " overflows its rectangle";
                EXPECT_GE(cx - width * 0.5f, safe.x - 1.0f) << what;
                EXPECT_LE(cx + width * 0.5f, safe.x + safe.width + 1.0f) << what;
                EXPECT_GE(box.y, safe.y - 1.0f) << what;
                EXPECT_LE(box.y + box.height, safe.y + safe.height + 1.0f) << what;
                ++checked;
            }
            // Without this, a view with no visible text would pass unchecked.
            EXPECT_GT(checked, 0) << view;
        }
    };
}

TEST_P(ScreenTextLayoutTest, EveryScreensTextFitsInsideTheSafeArea)
{
    // The shape is applied before the first frame, so the menu is laid out for it from the start.
    GetParam().Apply();
    m_save->SetLevel(12); // the longest numbers the screens show
    Frames(1);
    Frames(80);
    CheckVisibleTexts("MenuView");
    m_states->ChangeState("game");
    Frames(80);
    CheckVisibleTexts("InGameView");
    ClickOn(Control("InGameView/SafeArea/SettingsButton"));
    Frames(80);
    CheckVisibleTexts("SettingsView");
    // The settings are closed before moving on: they hold the time scale at 0 and would cover the
    // next screens.
    ClickOn(Control("SettingsView/PopUp/CloseButton"));
    Frames(40);
    m_states->ChangeState("success");
    Frames(80);
    CheckVisibleTexts("SuccessView");
    m_states->ChangeState("game");
    Frames(80);
    m_states->ChangeState("failed");
    Frames(80);
    CheckVisibleTexts("FailedView");
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ScreenTextLayoutTest,
                         ::testing::Values(testkit::c_Phone, testkit::c_NotchedPhone, testkit::c_Desktop, testkit::c_Ultrawide,
                                           testkit::c_SmallestWindow, testkit::c_DefaultWindow),
                         [](const auto& info) { return std::string(info.param.Name); });

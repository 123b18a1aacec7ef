/*
 * Checks the settings button, the view it opens and the pop-up inside it, from a click through to
 * the stored value. The fixture builds both screens by hand; a test first sets whatever saved
 * values or pop-up fields it needs, then calls Start and presses the settings button. Opening sets
 * the time scale to 0, so the fades and toggle animations that follow are stepped while game time
 * stands still. The outcome is read from the toggles' look, the stored integers, the time scale
 * and the global haptics and audio state.
 */
#include "support/UiTestSupport.h"

#include "engine/audio/Audio.h"
#include "engine/haptics/Haptics.h"
#include "fx/HapticManager.h"
#include "fx/SoundManager.h"

#include "ui/PopUp.h"
#include "ui/SettingsButton.h"
#include "ui/SettingsPopUp.h"
#include "ui/SettingsView.h"
#include "ui/ToggleButton.h"

using uitest::ProbeView;
using uitest::SetFields;
using uitest::UiTest;
using namespace Vexa::UI;

namespace
{
    // These colours and the positions below repeat the values that AddToggle writes into the
    // toggle's fields as JSON. A change to one needs the same change to the other.
    constexpr engine::Color c_On{0.2f, 0.8f, 0.2f, 1.0f};
    constexpr engine::Color c_Off{0.5f, 0.5f, 0.5f, 1.0f};
    const engine::Vector2 c_OnPosition{-6.0f, 0.0f};
    const engine::Vector2 c_OffPosition{-124.0f, 0.0f};

    /// The in-game screen with a settings button, and the settings view with its pop-up:
    /// "Title", "Content/HapticsToggle" (a toggle with "Background/Cursor"), "Content/SoundToggle",
    /// "Content/SupportButton", "Content/ConsentButton" and a close button.
    class SettingsTest : public UiTest
    {
    protected:
        SettingsTest()
        {
            m_game = AddView("game");
            engine::GameObject* button = AddRect("SettingsButton", &m_game->GetGameObject(), engine::Vector2(120, 120),
                                                 engine::Vector2(450, 850));
            button->AddComponent<engine::Image>();
            button->AddComponent<SettingsButton>();
            m_settingsButton = button->AddComponent<engine::Button>();
            // The binding goes by method name, so the string has to match the handler on
            // SettingsButton exactly.
            m_settingsButton->AddBinding(*button, "OnSettingsButtonClicked");

            m_view = AddView<SettingsView>("settings");
            engine::GameObject* popup = AddRect("PopUp", &m_view->GetGameObject(), engine::Vector2(900, 1100));
            popup->AddComponent<engine::Image>();
            m_popup = popup->AddComponent<SettingsPopUp>();
            AddRect("Title", popup, engine::Vector2(600, 100), engine::Vector2(0, 450))->AddComponent<engine::Label>();
            engine::GameObject* content = AddRect("Content", popup, engine::Vector2(800, 800));
            AddToggle("HapticsToggle", content, engine::Vector2(0, 200));
            AddToggle("SoundToggle", content, engine::Vector2(0, 50));
            // The button sits under the content object, but its handler belongs to the pop-up, so
            // the two are passed separately.
            m_support = AddButton("SupportButton", content, *popup, "OnContactSupportClicked", engine::Vector2(0, -150));
            m_consent = AddButton("ConsentButton", content, *popup, "OnRemoveConsentClicked", engine::Vector2(0, -300));
            // The odd spelling is the method's own and has to stay, as the binding looks the
            // handler up by name.
            m_close = AddButton("CloseButton", popup, *popup, "OnCloseButtonCliked", engine::Vector2(380, 480));
        }

        /// A toggle row as the prefab has it: the toggle with its track and cursor.
        void AddToggle(const std::string& name, engine::GameObject* content, const engine::Vector2& position)
        {
            engine::GameObject* row = AddRect(name, content, engine::Vector2(220, 100), position);
            auto* toggle = row->AddComponent<ToggleButton>();
            // SetFields answers with an error text, so an empty string means that the fields were
            // accepted.
            EXPECT_EQ(SetFields(*toggle, R"({"m_colorEnabled": [0.2, 0.8, 0.2, 1], "m_colorDisabled": [0.5, 0.5, 0.5, 1],
                                             "m_selectedPosition": [-6, 0], "m_unselectedPosition": [-124, 0]})"),
                      "");
            engine::GameObject* track = AddRect("Background", row, engine::Vector2(220, 100));
            track->AddComponent<engine::Image>();
            engine::GameObject* cursor = AddRect("Cursor", track, engine::Vector2(90, 90));
            cursor->AddComponent<engine::Image>()->SetShape(engine::ImageShape::Circle);
            auto* rt = cursor->GetComponent<engine::RectTransform>();
            // Anchor and pivot both lie at the middle of the right edge, so x is the offset of the
            // cursor's right edge from the track's. On a track 220 wide with a cursor 90 wide, -6
            // leaves a gap of 6 on the right, and -124 leaves 220 - 124 - 90 = 6 on the left.
            rt->SetAnchorMin(engine::Vector2(1.0f, 0.5f));
            rt->SetAnchorMax(engine::Vector2(1.0f, 0.5f));
            rt->SetPivot(engine::Vector2(1.0f, 0.5f));
        }

        /// Wakes the screens and the manager and shows the in-game screen.
        void Start()
        {
            // Kept out of the constructor so that a test can set saved values and pop-up fields
            // before the screens wake.
            Wake(*m_game);
            Wake(*m_view);
            m_manager = AddManager();
            m_states->ChangeState("game");
            Frames(40);
        }

        ToggleButton* Haptics() { return m_popup->HapticsToggle(); }
        // Gives -1 when the key was never stored, which keeps "nothing written" apart from off (0)
        // and on (1).
        int StoredHaptics() { return m_store.GetInt("HapticsEnabled", -1); }

        ProbeView* m_game = nullptr;
        SettingsView* m_view = nullptr;
        SettingsPopUp* m_popup = nullptr;
        UIManager* m_manager = nullptr;
        engine::Button* m_settingsButton = nullptr;
        engine::Button* m_support = nullptr;
        engine::Button* m_consent = nullptr;
        engine::Button* m_close = nullptr;
    };
}

TEST_F(SettingsTest, SettingsButtonOpensTheViewOverTheCurrentOneAndPausesTheGame)
{
    Start();

    ClickOn(*m_settingsButton);

    EXPECT_TRUE(m_view->IsOpened());
    EXPECT_EQ(m_manager->CurrentView(), m_game) << "the settings view is additive";
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
}

TEST_F(SettingsTest, ViewFadesInWhileTheGameIsPaused)
{
    Start();
    ClickOn(*m_settingsButton);

    // Just over half a second of frames at time scale 0: a fade that ran on game time would not
    // have moved at all.
    Frames(32);

    EXPECT_FLOAT_EQ(m_view->GetComponent<engine::UIGroup>()->GetAlpha(), 1.0f);
    EXPECT_TRUE(m_view->GetComponent<engine::UIGroup>()->IsInteractable());
}

TEST_F(SettingsTest, ClosingThePopUpClosesTheViewAndSetsTheTimeScaleToOne)
{
    Start();
    engine::Time::SetTimeScale(0.1f); // a slow-motion moment when the player pressed settings
    ClickOn(*m_settingsButton);
    Frames(32);

    ClickOn(*m_close);

    // Read ahead of the 35 frames of fade-out below: the scale comes back when the closing begins,
    // not when the view has gone.
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << "back to normal speed, not to the slow motion";
    Frames(35);
    EXPECT_FALSE(m_view->IsOpened());
    EXPECT_FALSE(m_view->GetGameObject().ActiveSelf());
}

namespace
{
    /// Ways the settings view closes other than its close button.
    enum class OtherClose
    {
        ByTheViewManager,
        ByTheViewItself,
        WhileStillFadingIn,
    };

    class SettingsClosedAnotherWay : public SettingsTest, public ::testing::WithParamInterface<OtherClose>
    {
    };
}

TEST_P(SettingsClosedAnotherWay, ResumesTheGameAtNormalSpeed)
{
    Start();
    ClickOn(*m_settingsButton);
    // After 5 frames the view is still part-way through its fade-in; after 32 it is fully shown.
    Frames(GetParam() == OtherClose::WhileStillFadingIn ? 5 : 32);
    ASSERT_EQ(engine::Time::TimeScale(), 0.0f);

    // The case that closes during the fade-in goes through the manager as well, so the view's own
    // Close is used in one case alone.
    if (GetParam() == OtherClose::ByTheViewItself)
        m_view->Close();
    else
        m_manager->CloseView("settings");
    Frames(35);

    EXPECT_FALSE(m_view->IsOpened());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << "the game stayed paused";
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsClosedAnotherWay,
                         ::testing::Values(OtherClose::ByTheViewManager, OtherClose::ByTheViewItself,
                                           OtherClose::WhileStillFadingIn),
                         [](const auto& info) {
                             // Supplies the readable end of each test's name; the default branch
                             // serves WhileStillFadingIn.
                             switch (info.param)
                             {
                             case OtherClose::ByTheViewManager: return std::string("ByTheViewManager");
                             case OtherClose::ByTheViewItself: return std::string("ByTheViewItself");
                             default: return std::string("WhileStillFadingIn");
                             }
                         });

// A close that reaches a view already closed, or one that never paused, leaves the scale alone.
TEST_F(SettingsTest, ClosingAgainDoesNotUndoALaterSlowMotion)
{
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);
    ClickOn(*m_close);
    Frames(35);
    // Set after the close has already put the scale back to 1, so a second Close that did so again
    // would show up as a lost slow motion.
    engine::Time::SetTimeScale(0.1f);

    m_view->Close();

    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.1f);
}

TEST_F(SettingsTest, SecondPressOnTheSettingsButtonWhileOpenDoesNothing)
{
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);
    int opens = 0;
    // Subscribed after the first opening, so the counter sees repeated openings alone.
    m_view->OnViewOpened.Subscribe([&opens] { ++opens; });

    // Click is called on the button itself, so the press reaches it whatever the open view puts on
    // top.
    m_settingsButton->Click();
    Frames(35);

    EXPECT_EQ(opens, 0);
}

TEST_F(SettingsTest, SavedOffShowsTheToggleOffAtOnceAndStoresOffAgain)
{
    m_save->SetHapticsEnabled(false);
    Start();

    ClickOn(*m_settingsButton);

    ASSERT_NE(Haptics(), nullptr);
    EXPECT_FALSE(Haptics()->Selected());
    EXPECT_EQ(Haptics()->Background()->GetColor(), c_Off) << "no animation: the look is set at once";
    EXPECT_EQ(Haptics()->Cursor()->GetAnchoredPosition(), c_OffPosition);
    // Opening the pop-up must not turn the saved choice into "on": the value stays 0.
    EXPECT_EQ(StoredHaptics(), 0);
}

TEST_F(SettingsTest, TogglesCreationLeavesHapticsOffAndEachClickSwitchesThem)
{
    // Haptics state is global, so it is reset here and again at the end to keep it from carrying
    // over between tests.
    engine::Haptics::Reset();
    engine::Haptics::UseRecordingBackend();
    GetScene().CreateGameObject("HapticManager")->AddComponent<Vexa::FX::HapticManager>();
    m_save->SetHapticsEnabled(false);
    Start(); // the haptics manager applies the saved "off" shortly after its start
    ASSERT_FALSE(engine::Haptics::HapticsActive());

    ClickOn(*m_settingsButton); // the toggle is created here and raises "on" while it wakes
    // The "on" raised by the waking toggle has not got through: the saved "off" still rules until
    // the player clicks.
    EXPECT_FALSE(engine::Haptics::HapticsActive());
    Frames(32);
    Haptics()->Toggle();
    EXPECT_TRUE(engine::Haptics::HapticsActive());
    EXPECT_EQ(StoredHaptics(), 1);
    Haptics()->Toggle();
    EXPECT_FALSE(engine::Haptics::HapticsActive());
    engine::Haptics::Reset();
}

TEST_F(SettingsTest, EachOpeningShowsTheStoredSetting)
{
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);
    // Nothing was saved before, and the setting starts as on, so this first switch turns it off.
    Haptics()->Toggle();
    EXPECT_EQ(StoredHaptics(), 0);
    ClickOn(*m_close);
    Frames(35);

    // The setting changes while the view is closed. The next opening has to read the store again
    // instead of showing the "off" that the toggle was left with.
    m_save->SetHapticsEnabled(true);
    ClickOn(*m_settingsButton);

    EXPECT_TRUE(Haptics()->Selected());
    EXPECT_EQ(Haptics()->Background()->GetColor(), c_On);
    EXPECT_EQ(Haptics()->Cursor()->GetAnchoredPosition(), c_OnPosition);
}

TEST_F(SettingsTest, ClickOnTheToggleFlipsItAndStoresTheChoiceAtOnce)
{
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);
    ASSERT_TRUE(Haptics()->Selected());

    // CentreOf works from the laid-out rectangle, so the layout is brought up to date before the
    // point is taken.
    m_engine.GetSystem<engine::UISystem>().UpdateLayout();
    const engine::Vector2 point = CentreOf(*Haptics());
    // Press and release get a frame each, so the click travels through input and the UI system
    // instead of calling Toggle directly.
    engine::Input::QueuePress(point);
    Frames(1);
    engine::Input::QueueRelease(point);
    Frames(1);

    EXPECT_FALSE(Haptics()->Selected());
    EXPECT_EQ(StoredHaptics(), 0);
    // Changing a setting does not resume the game; closing the view does that.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
}

TEST_F(SettingsTest, ToggleAnimationPlaysAtTimeScaleZeroAndEndsAtTheNewState)
{
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);

    Haptics()->Toggle();
    // The animation lasts 0.15 s, which is 9 frames at 60 a second. After 4 the cursor is between
    // its two ends, and 6 more take it past the ninth frame.
    Frames(4);
    const engine::Vector2 midway = Haptics()->Cursor()->GetAnchoredPosition();
    EXPECT_LT(midway.x, c_OnPosition.x);
    EXPECT_GT(midway.x, c_OffPosition.x);
    Frames(6);

    EXPECT_EQ(Haptics()->Cursor()->GetAnchoredPosition(), c_OffPosition);
    EXPECT_EQ(Haptics()->Background()->GetColor(), c_Off);
}

TEST_F(SettingsTest, ClickDuringTheAnimationTurnsBackFromWhereTheLookStands)
{
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);
    Haptics()->Toggle();
    // A third of the way through the 9 frames, so the cursor is stopped well short of either end.
    Frames(3);
    const float stoppedAt = Haptics()->Cursor()->GetAnchoredPosition().x;

    Haptics()->Toggle();
    EXPECT_FLOAT_EQ(Haptics()->Cursor()->GetAnchoredPosition().x, stoppedAt) << "the old tweens stop where they are";
    Frames(1);
    const float firstStep = Haptics()->Cursor()->GetAnchoredPosition().x;
    EXPECT_GT(firstStep, stoppedAt) << "heading back towards the selected end";
    EXPECT_LT(firstStep, c_OnPosition.x);
    // With the single frame above this makes 8 of the new tween's 9 frames, so the cursor is not
    // there yet; the next frame brings it to the end. A tween that kept the old one's elapsed time
    // would have arrived sooner.
    Frames(7);
    EXPECT_LT(Haptics()->Cursor()->GetAnchoredPosition().x, c_OnPosition.x) << "the new tween lasts 0.15 s again";
    Frames(1);
    EXPECT_EQ(Haptics()->Cursor()->GetAnchoredPosition(), c_OnPosition);
    EXPECT_TRUE(Haptics()->Selected());
    EXPECT_EQ(StoredHaptics(), 1);
}

TEST_F(SettingsTest, SoundToggleIsShownAndTheConsentButtonNever)
{
    // The support button is shown when an address is set, so one is given here to have it among
    // the visible controls.
    ASSERT_EQ(SetFields(*m_popup, R"({"m_supportURL": "https://support.example.org"})"), "");
    Start();
    ClickOn(*m_settingsButton);

    engine::Transform& content = *m_popup->GetTransform().Find("Content");
    EXPECT_TRUE(content.Find("SoundToggle")->GetGameObject().ActiveSelf());
    EXPECT_FALSE(content.Find("ConsentButton")->GetGameObject().ActiveSelf());
    EXPECT_TRUE(content.Find("HapticsToggle")->GetGameObject().ActiveSelf());
    EXPECT_TRUE(content.Find("SupportButton")->GetGameObject().ActiveSelf());
    // The button is hidden, so its handler is called directly; it answers with a warning in the
    // log.
    m_popup->OnRemoveConsentClicked();
    EXPECT_TRUE(m_log.Contains("Consent removal not implemented", engine::LogLevel::Warning));
}

TEST_F(SettingsTest, SoundToggleCanBeLeftOutByContent)
{
    ASSERT_EQ(SetFields(*m_popup, R"({"m_hasSoundButton": false})"), "");
    Start();
    ClickOn(*m_settingsButton);

    EXPECT_FALSE(m_popup->GetTransform().Find("Content/SoundToggle")->GetGameObject().ActiveSelf());
}

TEST_F(SettingsTest, SoundToggleShowsTheStoredSettingAndEachClickSwitchesAndStoresTheSound)
{
    // Audio state is global like that of the haptics: it is opened here, and the end of the test
    // closes it and switches the sound back on for the tests that follow.
    engine::Audio::OpenOffline();
    auto* sounds = GetScene().CreateGameObject("SoundManager")->AddComponent<Vexa::FX::SoundManager>();
    // Sound is switched on first, so that the "off" found after Start can have come from the saved
    // setting alone.
    sounds->SetSoundActive(true);
    m_save->SetSoundEnabled(false);
    Start(); // the sound manager applies the saved "off" before its first frame
    ASSERT_FALSE(engine::Audio::SoundActive());

    ClickOn(*m_settingsButton); // the toggle is created here and raises "on" while it wakes
    ToggleButton* sound = m_popup->SoundToggle();
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->Selected());
    EXPECT_EQ(sound->Background()->GetColor(), c_Off);
    // As with haptics, the "on" raised while the toggle wakes does not override the saved "off".
    EXPECT_FALSE(engine::Audio::SoundActive());
    Frames(32);

    m_engine.GetSystem<engine::UISystem>().UpdateLayout();
    const engine::Vector2 point = CentreOf(*sound);
    engine::Input::QueuePress(point);
    Frames(1);
    engine::Input::QueueRelease(point);
    Frames(1);
    EXPECT_TRUE(sound->Selected());
    EXPECT_TRUE(engine::Audio::SoundActive());
    EXPECT_EQ(m_store.GetInt("SoundEnabled", -1), 1);

    sound->Toggle();
    EXPECT_FALSE(engine::Audio::SoundActive());
    EXPECT_EQ(m_store.GetInt("SoundEnabled", -1), 0);
    // The 1 comes from opening the pop-up with haptics on by default; the clicks on the sound
    // toggle have left it alone.
    EXPECT_EQ(m_store.GetInt("HapticsEnabled", -1), 1) << "the haptics setting is its own";
    engine::Audio::Close();
    engine::Audio::SetSoundActive(true);
}

TEST_F(SettingsTest, SupportButtonIsHiddenWithoutAnAddress)
{
    Start();
    ClickOn(*m_settingsButton);

    EXPECT_FALSE(m_support->GetGameObject().ActiveSelf());
}

TEST_F(SettingsTest, SupportButtonOpensTheSupportPage)
{
    ASSERT_EQ(SetFields(*m_popup, R"({"m_supportURL": "https://support.example.org/spellsling"})"), "");
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);

    ClickOn(*m_support);

    // Comparing the whole list proves both the address and that one click opens it once.
    EXPECT_EQ(m_openedUrls, (std::vector<std::string>{"https://support.example.org/spellsling"}));
}

TEST_F(SettingsTest, SupportAddressThatIsNotAWebAddressIsNotOpened)
{
    // An address of the wrong kind does not hide the button. The scheme is looked at when the
    // button is clicked, and anything other than http or https is refused with a warning.
    ASSERT_EQ(SetFields(*m_popup, R"({"m_supportURL": "file:///home"})"), "");
    Start();
    ClickOn(*m_settingsButton);
    Frames(32);

    ClickOn(*m_support);

    EXPECT_TRUE(m_openedUrls.empty());
    EXPECT_TRUE(m_log.Contains("not an http or https address", engine::LogLevel::Warning));
}

TEST_F(SettingsTest, HiddenHapticsToggleLeavesTheStoreUntouched)
{
    ASSERT_EQ(SetFields(*m_popup, R"({"m_hasHapticsButton": false})"), "");
    m_save->SetHapticsEnabled(false);
    Start();

    ClickOn(*m_settingsButton);

    EXPECT_FALSE(m_popup->GetTransform().Find("Content/HapticsToggle")->GetGameObject().ActiveSelf());
    // Had the hidden toggle's "on" at waking reached the store, this would read 1 instead of the
    // saved 0.
    EXPECT_EQ(StoredHaptics(), 0);
}

TEST_F(SettingsTest, WithoutASaveManagerTheToggleKeepsItsState)
{
    Start();
    // Removed after Start but ahead of the first opening, so the pop-up comes up with no saved
    // setting to fetch and nowhere to put one.
    engine::DestroyImmediate(&m_save->GetGameObject());

    ClickOn(*m_settingsButton);
    Haptics()->Toggle();

    // The toggle starts as on, and one switch turns it off: its own state works without a save
    // manager.
    EXPECT_FALSE(Haptics()->Selected());
    EXPECT_EQ(StoredHaptics(), -1) << "the first opening found no store to read or write";
}

/*
 * Plays the booted game through its offline audio output and checks which sounds start, which
 * voices pause and how they are pitched. The tests boot at a saved level, throw at an enemy
 * through queued input and then read start counts by sound id or a snapshot of the active voices.
 * World voices are expected to follow pause and slow motion, while the others keep playing at
 * normal pitch. ThrowAtAnEnemy leaves the pointer pressed, and ClickSettings releases it before
 * tapping, so the two are used in that order.
 */
#include "gameplay/support/EndToEndFixture.h"

#include "engine/audio/Audio.h"
#include "fx/SoundManager.h"
#include "gameplay/Bullet.h"
#include "ui/InGameView.h"

using e2etest::EndToEndTest;

namespace
{
    /// The game as the executable starts it, listened to through its offline mix.
    class GameSoundTest : public EndToEndTest
    {
    protected:
        static Vexa::FX::SoundManager& Sounds() { return *Vexa::FX::SoundManager::Instance(); }
        static int Starts(const char* id) { return engine::Audio::StartCount(Sounds().ClipOf(id)); }

        // Sums the starts of all five throw sounds, so a total of 1 together with one start of the
        // expected id also proves that no other throw sound played.
        static int ThrowStarts()
        {
            int n = 0;
            for (const char* id : {"throw-plain", "throw-leviosa", "throw-petrificus", "throw-glacius", "throw-incendio"})
                n += Starts(id);
            return n;
        }

        static std::vector<engine::VoiceInfo> Voices()
        {
            // The buffer is made as large as the voice limit, filled, and then cut to the count
            // that ActiveVoices returns, so no unused entries reach the caller.
            std::vector<engine::VoiceInfo> voices(engine::Audio::c_VoiceCount);
            voices.resize(static_cast<size_t>(engine::Audio::ActiveVoices(voices.data(), engine::Audio::c_VoiceCount)));
            return voices;
        }

        /// Launches the level and throws the spell in hand at the nearest enemy's head; returns the
        /// pool id of what was thrown.
        std::string ThrowAtAnEnemy()
        {
            Launch();
            Frames(12);
            Enemy* target = Target();
            EXPECT_NE(target, nullptr);
            Bullet* held = Player::Instance()->CurrentBullet();
            EXPECT_NE(held, nullptr);
            if (!target || !held)
                return "";
            // The id is copied before the press is queued, because the throw takes the bullet out
            // of the hand and the current one may differ afterwards.
            const std::string spell = held->GetPoolId();
            engine::Input::QueuePress(AimAt(*target));
            Frames(1);
            return spell;
        }

        void ClickSettings()
        {
            engine::Input::QueueRelease(engine::Vector2(0.0f));
            Frames(1);
            // The in-game screen takes presses once the menu has faded out and it has faded in.
            auto* view = engine::FindObjectOfType<Vexa::UI::InGameView>();
            // Waits at most 120 frames. The view is looked up again after each frame because it
            // may not exist yet when the wait begins.
            for (int i = 0; i < 120 && !(view && view->GetComponent<engine::UIGroup>()->IsInteractable()); ++i)
            {
                Frames(1);
                view = engine::FindObjectOfType<Vexa::UI::InGameView>();
            }
            ASSERT_NE(view, nullptr);
            // The layout is brought up to date first, so that the button's rectangle, and with it
            // the tap position, is the current one.
            m_engine->GetSystem<engine::UISystem>().UpdateLayout();
            const engine::Transform* button = view->GetTransform().Find("SafeArea/SettingsButton");
            ASSERT_NE(button, nullptr);
            Tap(button->GetGameObject().GetComponent<engine::RectTransform>()->GetScreenRect().Center());
        }
    };

    /// The sound id of a projectile's throw: its spell's, or the plain one.
    std::string ThrowSoundOf(const std::string& poolId)
    {
        // "bullet-glacius" loses its seven-character prefix and becomes "throw-glacius"; an id
        // without the prefix falls back to "throw-plain".
        const std::string prefix = "bullet-";
        return poolId.rfind(prefix, 0) == 0 ? "throw-" + poolId.substr(prefix.size()) : "throw-plain";
    }
}

TEST_F(GameSoundTest, MenuPlaysTheMusicLoopAndAThrowPlaysItsSpellsSoundOnce)
{
    Boot(2);
    ASSERT_STREQ(engine::Audio::OutputName(), "offline");
    EXPECT_EQ(Starts("music-loop"), 1);
    EXPECT_EQ(ThrowStarts(), 0);

    const std::string spell = ThrowAtAnEnemy();
    ASSERT_FALSE(spell.empty());

    EXPECT_EQ(ThrowStarts(), 1);
    EXPECT_EQ(Starts(ThrowSoundOf(spell).c_str()), 1) << spell;
    EXPECT_EQ(Starts("ui-press"), 1) << "the launch button's press";
    // Stops at the first strike or after 30 frames. The sum of both hit sounds must then be
    // exactly 1, as the strike may land on the head or the body.
    for (int i = 0; i < 30 && Starts("hit-head") + Starts("hit-body") == 0; ++i)
        Frames(1);
    EXPECT_EQ(Starts("hit-head") + Starts("hit-body"), 1) << "the strike on the enemy";
    EXPECT_EQ(ThrowStarts(), 1);
    EXPECT_GT(engine::Audio::LastPeak(), 0.0f) << "something is heard";
}

TEST_F(GameSoundTest, SettingsPauseSilencesTheWorldButNotTheInterface)
{
    Boot(1);
    ASSERT_FALSE(ThrowAtAnEnemy().empty());
    ClickSettings();
    ASSERT_EQ(engine::Time::TimeScale(), 0.0f);

    int world = 0;
    bool pressHeard = false;
    for (const engine::VoiceInfo& v : Voices())
    {
        if (v.Bus == engine::AudioBus::World)
        {
            ++world;
            EXPECT_TRUE(v.Paused) << engine::Audio::ClipName(v.Clip);
        }
        else
        {
            EXPECT_FALSE(v.Paused) << engine::Audio::ClipName(v.Clip);
            pressHeard = pressHeard || engine::Audio::ClipName(v.Clip) == "sounds/ui-press.ogg";
        }
    }
    // Without this check the loop would pass with no world voice at all, and the pause would be
    // left untested.
    EXPECT_GT(world, 0) << "the throw is still sounding when the pause comes";
    EXPECT_TRUE(pressHeard);
}

TEST_F(GameSoundTest, SwitchedOffTheGamePlaysNothing)
{
    // Stored before Boot, since the music loop has already started by the time Boot returns.
    m_store->SetInt("SoundEnabled", 0);
    Boot(2);
    ThrowAtAnEnemy();
    Frames(30);

    EXPECT_EQ(Starts("music-loop"), 0);
    EXPECT_EQ(ThrowStarts(), 0);
    EXPECT_TRUE(Voices().empty());
    EXPECT_FLOAT_EQ(engine::Audio::LastPeak(), 0.0f);
    bool asked = false;
    for (const auto& e : Events())
        asked = asked || (e["event"] == "sound" && e["played"] == false);
    EXPECT_TRUE(asked) << "the game still asks; the switch silences it";
}

TEST_F(GameSoundTest, LethalHitLowersThePitchOfTheWorldsSoundsAndNotTheMusic)
{
    Boot(2); // only spells, each of which kills
    ThrowAtAnEnemy();
    // Time runs at exactly 1 until the kill, so any other value ends the wait; the limit of 30
    // frames keeps a missed throw from hanging the test.
    for (int i = 0; i < 30 && engine::Time::TimeScale() == 1.0f; ++i)
        Frames(1);
    ASSERT_LT(engine::Time::TimeScale(), 1.0f) << "the kill slows the game down";
    Frames(1);

    bool sawWorld = false;
    for (const engine::VoiceInfo& v : Voices())
    {
        if (v.Bus == engine::AudioBus::World)
        {
            sawWorld = true;
            // The expected pitch is the lower limit for world sounds and not the time scale
            // itself, so the slow motion has to be strong enough to reach that limit.
            EXPECT_FLOAT_EQ(v.Pitch, engine::Audio::c_MinWorldPitch) << engine::Audio::ClipName(v.Clip);
        }
        else
        {
            EXPECT_FLOAT_EQ(v.Pitch, 1.0f) << engine::Audio::ClipName(v.Clip);
        }
    }
    EXPECT_TRUE(sawWorld);
}

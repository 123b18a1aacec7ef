/*
 * Tests the floating word by itself: its start position, its random draws, its rise and fade, and
 * its way back into the pool. The fixtures register a template with a pool; a test takes a copy,
 * sets it up and runs frames of 0.025 s until the animation hands the copy back. Taking a copy
 * does not start anything, since the setup call is what places the word and begins its animation.
 * The later fixtures vary how the copies are made and what words the template has.
 */
#include "fx/HeadshotText.h"

#include "FxTestSupport.h"

#include "core/Pool.h"
#include "engine/fx/TextLabel.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Vector3;
using Vexa::Tools::Pool::Pool;

namespace
{
    /// A pool holding the content's floating text under "headshot-text", one copy made.
    class HeadshotTextTest : public fxtest::FxTest
    {
    protected:
        HeadshotTextTest()
        {
            m_pool = GetScene().CreateGameObject("Pool")->AddComponent<Pool>();
            engine::GameObject* tpl = Prefab("fx/headshot-text");
            // With a single copy registered, a word has to be back in the pool before the same
            // object can be handed out again.
            m_pool->RegisterObject(tpl->GetComponent<HeadshotText>(), 1);
        }

        // The cast holds because a HeadshotText is what was registered under this id.
        HeadshotText* Take() { return static_cast<HeadshotText*>(m_pool->GetObject("headshot-text")); }
        static engine::TextLabel& Label(HeadshotText* t) { return *t->GetComponent<engine::TextLabel>(); }
        // Adding a half rounds to the nearest frame count, as the division may land just under a
        // whole number: 0.2 s must give 8 frames and not 7.
        void Advance(float seconds) { m_engine.RunFrames(static_cast<int>(seconds / 0.025f + 0.5f), 0.025f); }
        // Both parts are needed: a copy may be switched off without having been returned, so its
        // parent is checked as well.
        bool InPool(HeadshotText* t) const
        {
            return !t->GetGameObject().ActiveSelf() && t->GetTransform().GetParent() == &m_pool->GetTransform();
        }

        Pool* m_pool = nullptr;
    };

    // The order matters as well as the words, since the seeded test uses the drawn number as an
    // index into this list.
    const std::vector<std::string> c_Words = {"BOOM!", "POW!", "WHAM!", "ZAP!", "SMASH!", "NICE!"};
}

TEST_F(HeadshotTextTest, StartsAboveAndBeforeTheHitTiltedAndOffsetWithinItsRanges)
{
    const Vector3 hit(2.0f, 1.0f, 6.0f);
    // Repeated because tilt, offset and word are random; one round could pass by luck.
    for (int i = 0; i < 20; ++i)
    {
        HeadshotText* text = Take();
        ASSERT_NE(text, nullptr);
        text->Setup(hit);
        const Vector3 p = text->GetTransform().GetPosition();
        // The word starts half a unit above the hit and half a unit before it: y goes from 1 to
        // 1.5 and z from 6 to 5.5. Only x has a random part.
        EXPECT_NEAR(p.y, 1.5f, 1e-5f);
        EXPECT_NEAR(p.z, 5.5f, 1e-5f);
        EXPECT_LE(std::fabs(p.x - hit.x), 0.1f + 1e-5f);
        const Vector3 euler = text->GetTransform().GetLocalEulerAngles();
        EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
        EXPECT_NEAR(euler.y, 0.0f, 1e-3f);
        // Angles may be read back as 0 to 360, so a tilt of -5 can appear as 355 and is brought
        // back to -5 before the range check.
        const float tilt = euler.z > 180.0f ? euler.z - 360.0f : euler.z;
        EXPECT_LE(std::fabs(tilt), 10.0f + 1e-3f);
        EXPECT_NE(std::find(c_Words.begin(), c_Words.end(), Label(text).GetText()), c_Words.end());
        EXPECT_FLOAT_EQ(Label(text).GetAlpha(), 1.0f);
        // This is 42 frames, just over the one second a word lasts, so the copy is free again for
        // the next round.
        Advance(1.05f);
    }
}

TEST_F(HeadshotTextTest, DrawsTiltThenOffsetThenWordFromTheSharedGenerator)
{
    HeadshotText* text = Take();
    // The expected values are drawn first, then the same seed is set again so that Setup meets the
    // same sequence. Another draw inside Setup, or a changed order, would shift the values and
    // fail the test.
    engine::Random::InitState(99);
    const float tilt = engine::Random::Range(-10.0f, 10.0f);
    const float offset = engine::Random::Range(-0.1f, 0.1f);
    const int word = engine::Random::Range(0, static_cast<int>(c_Words.size()));
    engine::Random::InitState(99);
    text->Setup(Vector3(0.0f));
    EXPECT_NEAR(text->GetTransform().GetPosition().x, offset, 1e-6f);
    // Comparing the angle between two rotations avoids the wrap-around of Euler angles.
    EXPECT_NEAR(engine::math::Angle(text->GetTransform().GetLocalRotation(), engine::math::Euler(0.0f, 0.0f, tilt)), 0.0f,
                1e-2f);
    EXPECT_EQ(Label(text).GetText(), c_Words[static_cast<size_t>(word)]);
}

TEST_F(HeadshotTextTest, RisesOneUnitFadesAfterAFifthOfASecondAndIsBackInThePoolAfterOneSecond)
{
    HeadshotText* text = Take();
    text->Setup(Vector3(0.0f, 2.0f, 0.0f));
    const float startY = text->GetTransform().GetPosition().y;
    Advance(0.2f);
    EXPECT_FLOAT_EQ(Label(text).GetAlpha(), 1.0f);
    // At 0.6 s the fade has run 0.4 of its 0.8 s; 0.5 cubed is 0.125, leaving an alpha of 0.875.
    // The rise has 0.4 of its second left; 0.4 squared is 0.16, so it stands 0.84 up.
    Advance(0.4f);
    // Six tenths in: the fade is half way through its 0.8 s, in-cubic.
    EXPECT_NEAR(Label(text).GetAlpha(), 1.0f - 0.125f, 1e-4f);
    // The rise uses the default out-quad ease.
    EXPECT_NEAR(text->GetTransform().GetPosition().y, startY + (1.0f - 0.4f * 0.4f), 1e-4f);
    EXPECT_FALSE(InPool(text));
    Advance(0.4f);
    EXPECT_FLOAT_EQ(Label(text).GetAlpha(), 0.0f);
    EXPECT_NEAR(text->GetTransform().GetPosition().y, startY + 1.0f, 1e-5f);
    EXPECT_TRUE(InPool(text));
}

TEST_F(HeadshotTextTest, GivenTextIsShownAndASecondUseStartsAfresh)
{
    HeadshotText* text = Take();
    text->Setup(Vector3(0.0f), "HEADSHOT!");
    EXPECT_EQ(Label(text).GetText(), "HEADSHOT!");
    Advance(1.0f);
    ASSERT_TRUE(InPool(text));
    HeadshotText* again = Take();
    // The same object comes back, so the checks below prove that Setup clears the zero alpha and
    // the raised position left by the first use.
    EXPECT_EQ(again, text);
    again->Setup(Vector3(0.0f, 5.0f, 0.0f), "AGAIN!");
    EXPECT_FLOAT_EQ(Label(again).GetAlpha(), 1.0f);
    EXPECT_NEAR(again->GetTransform().GetPosition().y, 5.5f, 1e-5f);
    Advance(0.5f);
    EXPECT_GT(again->GetTransform().GetPosition().y, 5.5f);
}

TEST_F(HeadshotTextTest, StandsStillWhileGameTimeIsStopped)
{
    HeadshotText* text = Take();
    text->Setup(Vector3(0.0f));
    // Frames keep running, but scaled time does not move. Two seconds is twice a word's normal
    // life, so an animation on unscaled time would have ended by now.
    engine::Time::SetTimeScale(0.0f);
    const float y = text->GetTransform().GetPosition().y;
    Advance(2.0f);
    EXPECT_FLOAT_EQ(text->GetTransform().GetPosition().y, y);
    EXPECT_FALSE(InPool(text));
}

TEST_F(HeadshotTextTest, DestroyedMidAnimationEndsQuietly)
{
    HeadshotText* text = Take();
    text->Setup(Vector3(0.0f));
    Advance(0.3f);
    // At 0.3 s both the rise and the fade are under way. The second that follows passes the point
    // where the animation would have ended, so a late step on the destroyed object would show in
    // the log. The pointer must not be used after this.
    engine::Destroy(&text->GetGameObject());
    Advance(1.0f);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

namespace
{
    /// How the pool comes by its copies of the content's word.
    struct PooledWordCase
    {
        const char* Name;
        /// Whether the template is switched on when the copies are made from it.
        bool TemplateActive;
        /// Copies made when the template is registered; the others are made as the pool runs out.
        int Registered;
    };

    class PooledWordTest : public fxtest::FxTest, public ::testing::WithParamInterface<PooledWordCase>
    {
    protected:
        PooledWordTest()
        {
            m_pool = GetScene().CreateGameObject("Pool")->AddComponent<Pool>();
            engine::GameObject* tpl = Prefab("fx/headshot-text");
            // Set before registering, because the copies are made from the template in the state
            // it has then.
            tpl->SetActive(GetParam().TemplateActive);
            m_pool->RegisterObject(tpl->GetComponent<HeadshotText>(), GetParam().Registered);
        }

        HeadshotText* Take() { return static_cast<HeadshotText*>(m_pool->GetObject("headshot-text")); }

        Pool* m_pool = nullptr;
    };
}

// A copy the pool makes, or hands out, has shown no word: a new word has nothing of it to go up
// above. Only a word set up is among those on screen, until it is back in the pool.
TEST_P(PooledWordTest, OnlyAWordSetUpIsAmongTheWordsOnScreen)
{
    const engine::Transform& pooled = m_pool->GetTransform();
    // Waiting copies are children of the pool. With none registered the loop below has nothing to
    // check, and the two Take calls make the copies.
    ASSERT_EQ(pooled.GetChildCount(), GetParam().Registered);
    for (int i = 0; i < pooled.GetChildCount(); ++i)
    {
        const engine::GameObject& copy = pooled.GetChild(i)->GetGameObject();
        ASSERT_NE(copy.GetComponent<HeadshotText>(), nullptr);
        EXPECT_FALSE(copy.GetComponent<HeadshotText>()->IsShowing()) << copy.GetName() << " has shown nothing yet";
    }
    HeadshotText* shown = Take();
    HeadshotText* idle = Take();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(shown->IsShowing()) << "taken, not set up yet";
    EXPECT_FALSE(idle->IsShowing()) << "taken, not set up yet";

    shown->SetupHit(Vector3(0.0f, 1.0f, 6.0f), false);
    EXPECT_TRUE(shown->IsShowing());
    EXPECT_FALSE(idle->IsShowing());

    // Returned without ever being set up, so that way back is covered too.
    m_pool->PoolObject(idle);
    // This is 1.2 s, enough for the one-second animation to finish.
    m_engine.RunFrames(48, 0.025f);
    ASSERT_EQ(shown->GetTransform().GetParent(), &m_pool->GetTransform()) << "the word ended";
    EXPECT_FALSE(shown->IsShowing());
    EXPECT_FALSE(idle->IsShowing());
}

INSTANTIATE_TEST_SUITE_P(Copies, PooledWordTest,
                         ::testing::Values(PooledWordCase{"RegisteredFromTheTemplate", true, 2},
                                           PooledWordCase{"RegisteredFromASwitchedOffTemplate", false, 2},
                                           PooledWordCase{"MadeAsThePoolRunsOut", true, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace
{
    /// A floating text template authored without words, pooled under "headshot-text".
    class WordlessHeadshotTextTest : public fxtest::FxTest
    {
    protected:
        WordlessHeadshotTextTest()
        {
            m_content.Write("resources/PoolIds.json", R"({"type": "PoolIds", "Ids": ["headshot-text"]})");
            m_content.Write("prefabs/fx/wordless-text.json",
                            R"({"name": "WordlessText", "components": [
                                 {"type": "TextLabel", "m_text": "authored"},
                                 {"type": "HeadshotText", "m_poolId": "headshot-text"}]})");
            // The content folder has to be switched before Prefab is called, or the wordless
            // template would not be found.
            UseContent(m_content.Path());
            m_pool = GetScene().CreateGameObject("Pool")->AddComponent<Pool>();
            m_pool->RegisterObject(Prefab("fx/wordless-text")->GetComponent<HeadshotText>(), 1);
        }

        // Kept as a member so that the folder lasts as long as the fixture.
        coretest::TempFolder m_content;
        Pool* m_pool = nullptr;
    };
}

TEST_F(WordlessHeadshotTextTest, WarnsShowsNoWordAndStillRisesBackIntoThePool)
{
    auto* text = static_cast<HeadshotText*>(m_pool->GetObject("headshot-text"));
    ASSERT_NE(text, nullptr);
    text->Setup(Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(m_log.Contains("[HeadshotText] WordlessText 0: m_texts is empty, no word to show",
                               engine::LogLevel::Warning));
    EXPECT_EQ(text->GetComponent<engine::TextLabel>()->GetText(), "");
    // Forty frames make one second. The word starts at 1.5 and rises one unit to 2.5, so the
    // animation runs in full without a word and the copy is not lost to the pool.
    m_engine.RunFrames(40, 0.025f);
    EXPECT_NEAR(text->GetTransform().GetPosition().y, 2.5f, 1e-5f);
    EXPECT_FALSE(text->GetGameObject().ActiveSelf());
    EXPECT_EQ(text->GetTransform().GetParent(), &m_pool->GetTransform());
}

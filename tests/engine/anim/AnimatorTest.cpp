/*
 * Plays small hand-written states and a three-state controller on an Animator and checks the
 * state, its clock and the values written to objects. The fixture keeps the animated object
 * inactive while a test adds parameters, states and transitions; Wake then starts it and Advance
 * runs frames of a fixed length. Parameters act on the state at the next step, while Play acts at
 * once. Expected values follow from linear blending between two keys at the time reached.
 */
#include "engine/anim/AnimationProperties.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/anim/Animator.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

using engine::AnimationKey;
using engine::AnimationTrack;
using engine::Animator;
using engine::AnimatorState;
using engine::AnimatorTransition;
using engine::Vector3;

namespace
{
    // A key is written as its time followed by its values, so {0.5f, {1, 1, 1}} means 1 on three
    // axes at half a second.
    AnimationTrack Track(std::string path, std::string property, std::vector<AnimationKey> keys)
    {
        return AnimationTrack{std::move(path), std::move(property), std::move(keys)};
    }

    // Builds a state that carries its own tracks instead of naming a clip. With the defaults it
    // plays once and has no state to hand over to.
    AnimatorState Inline(std::string name, std::vector<AnimationTrack> tracks, bool loop = false, std::string next = "")
    {
        AnimatorState s;
        s.Name = std::move(name);
        s.Tracks = std::move(tracks);
        s.Loop = loop;
        s.Next = std::move(next);
        return s;
    }

    /// A UI group stand-in: the alpha hook writes here.
    class GroupProbe : public engine::Component
    {
    public:
        // Starts outside the 0 to 1 range the tracks write, so a hook that never ran can be told
        // from one that wrote 0.
        float Alpha = -1.0f;
    };

    /// A headless engine and an animator built inactive, woken by `Wake`.
    class AnimatorTest : public ::testing::Test
    {
    protected:
        AnimatorTest()
        {
            engine::RegisterAnimationTypes();
            m_go = m_engine.GetScene().CreateGameObject("popup");
            // Inactive, so that the controller can be completed before the animator takes its
            // first step.
            m_go->SetActive(false);
            m_animator = m_go->AddComponent<Animator>();
        }

        void Wake() { m_go->SetActive(true); }
        // Adds a half before the cast, so the frame count is rounded to the nearest one instead of
        // cut off: 0.25 s at 0.125 s gives 2.5, cast to 2 frames. The default step is an exact
        // binary fraction, so the summed clock values come out exact as well.
        void Advance(float seconds, float step = 0.125f) { m_engine.RunFrames(static_cast<int>(seconds / step + 0.5f), step); }

        /// The enemy's controller: idle, walking on "isWalking", burning from anywhere on "isBurning".
        void BuildEnemyController()
        {
            m_animator->AddParameter("isWalking");
            m_animator->AddParameter("isBurning");
            // Idle is added first and no default is set, and the tests expect the animator to
            // begin there.
            for (const char* n : {"Idle", "Walk", "Burning"})
            {
                AnimatorState s;
                s.Name = n;
                s.Clip = std::string(n) == "Idle" ? "humanoid-idle" : (std::string(n) == "Walk" ? "humanoid-walk" : "humanoid-burning-run");
                m_animator->AddState(s);
            }
            m_animator->AddTransition({"Idle", "Walk", {{"isWalking", true}}});
            m_animator->AddTransition({"Walk", "Idle", {{"isWalking", false}}});
            // An empty source name makes the transition apply from whatever state is playing.
            m_animator->AddTransition({"", "Burning", {{"isBurning", true}}});
        }

        engine::Engine m_engine;
        engine::GameObject* m_go = nullptr;
        Animator* m_animator = nullptr;
    };
}

TEST_F(AnimatorTest, TransitionsFollowTheBoolParameters)
{
    BuildEnemyController();
    Wake();
    m_engine.RunFrames(1);
    EXPECT_TRUE(m_animator->IsInState("Idle"));
    m_animator->SetBool("isWalking", true);
    EXPECT_TRUE(m_animator->IsInState("Idle")); // switches at its next step
    m_engine.RunFrames(1);
    EXPECT_TRUE(m_animator->IsInState("Walk"));
    m_animator->SetBool("isWalking", false);
    m_engine.RunFrames(1);
    EXPECT_TRUE(m_animator->IsInState("Idle"));
    m_animator->SetBool("isWalking", true);
    // Both conditions now hold while Idle is playing. One frame is enough to end in Burning,
    // although the transition to Walk was added first.
    m_animator->SetBool("isBurning", true);
    m_engine.RunFrames(1);
    EXPECT_TRUE(m_animator->IsInState("Burning"));
    // Nothing leads out of burning: walking on or off leaves it there.
    m_animator->SetBool("isWalking", false);
    m_engine.RunFrames(3);
    EXPECT_TRUE(m_animator->IsInState("Burning"));
}

TEST_F(AnimatorTest, UnknownParameterOrStateWarnsAndChangesNothing)
{
    BuildEnemyController();
    Wake();
    engine::LogCapture log;
    m_animator->SetBool("isRunning", true);
    m_animator->Play("Dance");
    // Setting an unknown parameter doesn't create it, and reading one gives false.
    EXPECT_FALSE(m_animator->GetBool("isRunning"));
    EXPECT_TRUE(m_animator->IsInState("Idle"));
    EXPECT_TRUE(log.Contains("no parameter \"isRunning\"", engine::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("no state \"Dance\"", engine::LogLevel::Warning));
}

TEST_F(AnimatorTest, PlayStartsAStateFromItsBeginningEveryTime)
{
    // Added first, so that waking starts this state and the tested one starts only through Play.
    m_animator->AddState(Inline("idle", {Track("", "LocalScale", {{0.0f, {1, 1, 1}}})}, true));
    m_animator->AddState(Inline("appearPopUp", {Track("", "LocalScale", {{0.0f, {0, 0, 0}}, {0.5f, {1, 1, 1}}})}));
    Wake();
    m_animator->Play("appearPopUp");
    Advance(0.25f);
    EXPECT_FLOAT_EQ(m_animator->StateTime(), 0.25f);
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalScale().x, 0.5f);
    // Playing the state that is already running restarts it: the clock is back at 0 before any
    // frame runs. One step later it is at 0.125 s of 0.5 s, which gives a scale of 0.25.
    m_animator->Play("appearPopUp");
    EXPECT_FLOAT_EQ(m_animator->StateTime(), 0.0f);
    Advance(0.125f);
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalScale().y, 0.25f);
}

TEST_F(AnimatorTest, ClipThatDoesNotLoopHoldsItsLastFrameOrHandsOverToItsNextState)
{
    m_animator->AddState(Inline("shown", {Track("", "LocalPosition", {{0.0f, {0, 5, 0}}})}, true));
    m_animator->AddState(Inline("slide", {Track("", "LocalPosition", {{0.0f, {0, 0, 0}}, {0.25f, {0, 2, 0}}})}, false, "shown"));
    m_animator->AddState(Inline("grow", {Track("", "LocalScale", {{0.0f, {1, 1, 1}}, {0.25f, {3, 3, 3}}})}));
    Wake();
    m_animator->Play("grow");
    // Four times the length of the clip. With no next state it stays in "grow" and holds the last
    // key, 3.
    Advance(1.0f);
    EXPECT_TRUE(m_animator->IsInState("grow"));
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalScale().x, 3.0f);
    m_animator->Play("slide");
    // Ends exactly on the last key. That frame still writes the final 2, yet the state is already
    // "shown"; the 5 of the new state is written one step later.
    Advance(0.25f);
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalPosition().y, 2.0f);
    EXPECT_TRUE(m_animator->IsInState("shown"));
    Advance(0.125f);
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalPosition().y, 5.0f);
}

TEST_F(AnimatorTest, RealTimeAnimatorPlaysAtTimeScaleZeroWhileAGameTimeOneStands)
{
    engine::GameObject* other = m_engine.GetScene().CreateGameObject("enemy");
    auto* gameClock = other->AddComponent<Animator>();
    // Both get the same one-second state, so the clock they follow is the only difference.
    for (Animator* a : {m_animator, gameClock})
        a->AddState(Inline("appearPopUp", {Track("", "LocalScale", {{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}})}));
    m_animator->SetUpdateMode(engine::AnimatorUpdateMode::UnscaledTime);
    Wake();
    gameClock->Play("appearPopUp");
    m_animator->Play("appearPopUp");
    engine::Time::SetTimeScale(0.0f);
    // Half a second of real time takes the unscaled animator to scale 0.5. The other one receives
    // steps of 0 and stays on its first key.
    Advance(0.5f);
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalScale().x, 0.5f);
    EXPECT_FLOAT_EQ(other->GetTransform().GetLocalScale().x, 0.0f);
    EXPECT_FLOAT_EQ(gameClock->StateTime(), 0.0f);
}

TEST_F(AnimatorTest, SpeedScalesTheStatesClock)
{
    BuildEnemyController();
    m_animator->SetSpeed(1.5f);
    Wake();
    Advance(0.5f);
    // 0.5 s of frames at speed 1.5 puts the clock at 0.75 s.
    EXPECT_FLOAT_EQ(m_animator->StateTime(), 0.75f);
}

TEST_F(AnimatorTest, TracksReachChildrenByPathAndHookedProperties)
{
    engine::GameObject* content = m_engine.GetScene().CreateGameObject("Content", &m_go->GetTransform());
    auto* group = m_go->AddComponent<GroupProbe>();
    // Registered before the first pose, since a property unknown at that point is warned about and
    // its track skipped. The hook looks for the probe itself and does nothing on an object without
    // one.
    engine::AnimationProperties::Register("GroupAlpha", [](engine::GameObject& target, float value) {
        if (auto* g = target.GetComponent<GroupProbe>())
            g->Alpha = value;
    });
    m_animator->AddState(Inline("disappearPopUp", {
                                                      Track("", "GroupAlpha", {{0.0f, {1}}, {0.5f, {0}}}),
                                                      Track("Content", "LocalEulerAngles", {{0.0f, {0, 0, 0}}, {0.5f, {0, 0, 90}}}),
                                                  }));
    Wake();
    m_animator->Play("disappearPopUp");
    Advance(0.25f);
    EXPECT_FLOAT_EQ(group->Alpha, 0.5f);
    // Halfway through the turn of 90 the child should stand at 45. The angle between the two
    // rotations is compared, because the same rotation can be written as two quaternions of
    // opposite sign.
    EXPECT_NEAR(engine::math::Angle(content->GetTransform().GetLocalRotation(), engine::math::Euler(0, 0, 45)), 0.0f, 0.05f);
}

TEST_F(AnimatorTest, BrokenTracksAreReportedAndSkipped)
{
    // Three tracks fail in different ways: a missing child, an unknown property and keys of one
    // value where three are needed. The valid track comes last, so it would stay unapplied if a
    // broken one stopped the rest.
    m_animator->AddState(Inline("broken", {
                                              Track("Missing/Child", "LocalScale", {{0.0f, {1, 1, 1}}}),
                                              Track("", "Glow", {{0.0f, {1}}}),
                                              Track("", "LocalPosition", {{0.0f, {1}}}),
                                              Track("", "LocalScale", {{0.0f, {2, 2, 2}}}),
                                          }));
    // Opened before Wake, so that warnings given on waking are caught as well as those of the
    // first frame.
    engine::LogCapture log;
    Wake();
    m_engine.RunFrames(1);
    EXPECT_TRUE(log.Contains("no child \"Missing/Child\"", engine::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("unknown property \"Glow\"", engine::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("needs keys of 3 value(s)", engine::LogLevel::Warning));
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalScale().x, 2.0f);
    EXPECT_FLOAT_EQ(m_go->GetTransform().GetLocalPosition().x, 0.0f);
}

TEST_F(AnimatorTest, CopyOfATemplateKeepsItsStatesAndStartsInTheDefaultOne)
{
    engine::GameObject* tpl = m_engine.GetTemplates().CreateGameObject("settings-popup");
    auto* a = tpl->AddComponent<Animator>();
    // True, so that a copy which lost the value and fell back to false would be noticed.
    a->AddParameter("isOpen", true);
    a->AddState(Inline("idle", {Track("", "LocalScale", {{0.0f, {1, 1, 1}}})}, true));
    a->AddState(Inline("appearPopUp", {Track("", "LocalScale", {{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}})}));
    // The default is the state added second, so a copy that simply began with its first state
    // would fail.
    a->SetDefaultState("appearPopUp");
    a->SetUpdateMode(engine::AnimatorUpdateMode::UnscaledTime);
    engine::GameObject* copy = engine::Instantiate(*tpl);
    auto* c = copy->GetComponent<Animator>();
    ASSERT_NE(c, nullptr);
    // Checked before any frame has run: the copy is in its default state as soon as Instantiate
    // returns.
    EXPECT_TRUE(c->IsInState("appearPopUp"));
    EXPECT_TRUE(c->GetBool("isOpen"));
    EXPECT_EQ(c->GetUpdateMode(), engine::AnimatorUpdateMode::UnscaledTime);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(copy->GetTransform().GetLocalScale().z, 0.5f);
}

TEST_F(AnimatorTest, SwitchedOffAnimatorStandsStill)
{
    m_animator->AddState(Inline("spin", {Track("", "LocalScale", {{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}})}));
    Wake();
    Advance(0.25f);
    m_animator->SetEnabled(false);
    // Time spent switched off is neither played nor made up for. The clock stays at 0.25 s here
    // and goes on to 0.5 s, not to 1 s, once the animator is on again.
    Advance(0.5f);
    EXPECT_FLOAT_EQ(m_animator->StateTime(), 0.25f);
    m_animator->SetEnabled(true);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(m_animator->StateTime(), 0.5f);
}

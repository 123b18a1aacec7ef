/*
 * Checks how UIParticleTargetFollow pulls the particles of a UI effect towards a goal rectangle. A
 * test fills the system with SetParticles, lets Update run (called by hand, or by stepping frames)
 * and reads the particles back or counts them. Particles start without velocity, so after one pull
 * the velocity read back is the pull itself: the unit vector to the goal times the multiplier.
 */
#include "support/UiTestSupport.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/ui/UIParticleRenderer.h"
#include "ui/UIParticleTargetFollow.h"

using engine::Particle;
using engine::Vector2;
using engine::Vector3;
using uitest::UiTest;
using Vexa::UI::UIParticleTargetFollow;

namespace
{
    /// A UI effect at the canvas centre drawn at 100 canvas units per particle unit, pulled
    /// towards a goal 300 units to its right: the goal sits at (3, 0, 0) in particle units.
    class ParticlePullTest : public UiTest
    {
    protected:
        ParticlePullTest()
        {
            m_goal = AddRect("Coins", m_canvasObject, Vector2(100, 100), Vector2(300, 0));
            m_effect = AddRect("Effect", m_canvasObject, Vector2(100, 100));
            // The effect is off while it is put together, so the follower does not start before
            // its goal and the drawing scale are set.
            m_effect->SetActive(false);
            m_system = AddSystem(*m_effect);
            m_effect->AddComponent<engine::UIParticleRenderer>()->SetScale(100.0f);
            m_follow = m_effect->AddComponent<UIParticleTargetFollow>();
            m_follow->m_goal = m_goal->GetComponent<engine::RectTransform>();
            m_effect->SetActive(true);
            // Most tests call Update without stepping a frame first, so the layout is run here to
            // make the rectangles' positions current for them.
            m_engine.GetSystem<engine::UISystem>().UpdateLayout();
        }

        static engine::ParticleSystem* AddSystem(engine::GameObject& go)
        {
            auto* system = go.AddComponent<engine::ParticleSystem>();
            // The system emits nothing by itself: the particles in it are those a test sets.
            system->Main().PlayOnAwake = false;
            // Leaves room for the 1500 particles of the test on the handing-back limit.
            system->Main().MaxParticles = 2000;
            return system;
        }

        // By default half of the particle's life has passed: 0.5 s of 1 s remains.
        static Particle At(const Vector3& position, float remaining = 0.5f, float start = 1.0f)
        {
            Particle p;
            p.Position = position;
            p.RemainingLifetime = remaining;
            p.StartLifetime = start;
            return p;
        }

        std::vector<Particle> Live(engine::ParticleSystem& system)
        {
            // The vector gets its size first, as GetParticles fills the space it is given; the
            // count it returns then trims the result.
            std::vector<Particle> out(static_cast<size_t>(system.ParticleCount()));
            out.resize(static_cast<size_t>(system.GetParticles(out)));
            return out;
        }

        engine::GameObject* m_goal = nullptr;
        engine::GameObject* m_effect = nullptr;
        engine::ParticleSystem* m_system = nullptr;
        UIParticleTargetFollow* m_follow = nullptr;
    };

    struct PullCase
    {
        const char* Name;
        Vector3 Position;
        float Multiplier;
        Vector3 Velocity; // after one pull
        // Whether the pull also ends the particle, seen as a remaining lifetime of 0 or less.
        bool Dies;
    };

    void PrintTo(const PullCase& c, std::ostream* os) { *os << c.Name; }

    class ParticlePullCaseTest : public ParticlePullTest, public ::testing::WithParamInterface<PullCase>
    {
    };
}

TEST_P(ParticlePullCaseTest, PullAddsAUnitVectorTowardsTheGoalAndEndsParticlesThatPassedIt)
{
    const PullCase& c = GetParam();
    m_follow->m_magnetMultiplier = c.Multiplier;
    const Particle p = At(c.Position);
    m_system->SetParticles(std::span<const Particle>(&p, 1));

    m_follow->Update();

    const std::vector<Particle> live = Live(*m_system);
    // Holds for the ending cases too: a particle ended by the pull is still in the list here, so
    // its end is read from the lifetime and not from the count.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NEAR(live[0].Velocity.x, c.Velocity.x, 1e-5f);
    EXPECT_NEAR(live[0].Velocity.y, c.Velocity.y, 1e-5f);
    EXPECT_EQ(live[0].RemainingLifetime <= 0.0f, c.Dies);
}

// BelowTheGoal: from (3, -4, 0) to the goal is (0, 4, 0), whose unit vector times 2 is (0, 2, 0),
// so the distance does not change the strength. The three cases at x = 4 stand one unit past the
// goal and are pulled back to the left; pulls of 1 and 0.2 end the particle and one of 0.05 does
// not, which puts the threshold between 0.05 and 0.2.
INSTANTIATE_TEST_SUITE_P(
    Particles, ParticlePullCaseTest,
    ::testing::Values(PullCase{"BeforeTheGoal", {1, 0, 0}, 1.0f, {1, 0, 0}, false},
                      PullCase{"BelowTheGoal", {3, -4, 0}, 2.0f, {0, 2, 0}, false},
                      PullCase{"PastTheGoal", {4, 0, 0}, 1.0f, {-1, 0, 0}, true},
                      PullCase{"PastButWithinTheThreshold", {4, 0, 0}, 0.05f, {-0.05f, 0, 0}, false},
                      PullCase{"PastWithAStrongerPull", {4, 0, 0}, 0.2f, {-0.2f, 0, 0}, true}));

TEST_F(ParticlePullTest, ParticleIsPulledOnlyOnceMoreThanTheStartShareOfItsLifeHasPassed)
{
    m_follow->m_startLifeRatio = 0.5f;
    // With a life of 1 s the shares passed are 0.4, 0.5 and 0.51, so just the last one is above
    // the start ratio of 0.5.
    const Particle particles[] = {At({1, 0, 0}, 0.6f), At({1, 0, 0}, 0.5f), At({1, 0, 0}, 0.49f)};
    m_system->SetParticles(particles);

    m_follow->Update();

    const std::vector<Particle> live = Live(*m_system);
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0].Velocity, Vector3(0.0f));
    EXPECT_EQ(live[1].Velocity, Vector3(0.0f)) << "exactly half is not more than half";
    EXPECT_EQ(live[2].Velocity, Vector3(1, 0, 0));
}

TEST_F(ParticlePullTest, OnlyTheFirstThousandParticlesAreHandedBack)
{
    std::vector<Particle> many(1500, At({1, 0, 0}));
    m_system->SetParticles(many);
    // Makes sure that the system really holds more than the limit, or the check after the pull
    // would show nothing. Handing back the first c_MaxParticles replaces the whole set, so the
    // rest disappear.
    ASSERT_EQ(m_system->ParticleCount(), 1500);

    m_follow->Update();

    EXPECT_EQ(m_system->ParticleCount(), UIParticleTargetFollow::c_MaxParticles);
}

TEST_F(ParticlePullTest, PulledParticlesReachTheGoalAndDieWhileTheGameRuns)
{
    m_follow->m_magnetMultiplier = 0.5f;
    // The start lies 3 units across and 2 up from the goal, about 3.6 units away.
    const Particle p = At({0, 2, 0}, 4.0f, 4.0f);
    m_system->SetParticles(std::span<const Particle>(&p, 1));

    for (int i = 0; i < 240 && m_system->ParticleCount() > 0; ++i)
        Frames(1);

    EXPECT_EQ(m_system->ParticleCount(), 0) << "gone before its own lifetime ran out";
}

TEST_F(ParticlePullTest, WithChildrenTakesTheSystemsShownOnTheFirstFrameOnly)
{
    m_effect->SetActive(false);
    engine::GameObject* shown = AddRect("Sparks", m_effect, Vector2(10, 10));
    engine::ParticleSystem* sparks = AddSystem(*shown);
    engine::GameObject* hidden = AddRect("Later", m_effect, Vector2(10, 10));
    engine::ParticleSystem* later = AddSystem(*hidden);
    hidden->SetActive(false);
    m_follow->m_withChildren = true;
    m_effect->SetActive(true);
    // The follower gathers its systems on this first frame, when "Sparks" is shown and "Later" is
    // not. Showing "Later" afterwards does not add it.
    Frames(1);
    hidden->SetActive(true);

    const Particle p = At({1, 0, 0});
    for (engine::ParticleSystem* s : {m_system, sparks, later})
        s->SetParticles(std::span<const Particle>(&p, 1));
    m_follow->Update();

    EXPECT_EQ(Live(*m_system)[0].Velocity, Vector3(1, 0, 0));
    EXPECT_EQ(Live(*sparks)[0].Velocity, Vector3(1, 0, 0));
    EXPECT_EQ(Live(*later)[0].Velocity, Vector3(0.0f)) << "shown after the list was built";
}

TEST_F(ParticlePullTest, WithoutAGoalNothingIsPulled)
{
    m_follow->m_goal = nullptr;
    const Particle p = At({1, 0, 0});
    m_system->SetParticles(std::span<const Particle>(&p, 1));

    m_follow->Update();

    EXPECT_EQ(Live(*m_system)[0].Velocity, Vector3(0.0f));
}

/*
 * Runs particle systems in a headless engine and checks emission, ageing, motion, stopping and
 * copying by counting frames. A test usually takes an inactive system from the fixture, changes
 * its settings, wakes it, steps the engine and reads the particle count or the buffer. Steps of
 * 0.125 s are exact in binary, so sums such as 4 * 0.125 = 0.5 land right on a limit and allow
 * exact checks; the default step of 1/60 s needs a tolerance or a margin. Where a stop action
 * destroys the object, the test watches a Ref, since the plain system pointer dangles afterwards.
 */
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"

#include "engine/math/Random.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

#include <array>
#include <cmath>
#include <vector>

using engine::Particle;
using engine::ParticleSimulationSpace;
using engine::ParticleStopAction;
using engine::ParticleSystem;
using engine::Vector3;

// The coarse step makes the count exact: 0.5 s of life is four steps of 0.125 s, and the frame
// that emits the burst takes nothing off it, so death comes in frame 1 + 4 = 5.
TEST_F(ParticleTest, OneShotWithDestroyStopActionIsGoneTheFrameAfterItsLastParticle)
{
    ParticleSystem* ps = MakeSystem("impact");
    ps->Main().Looping = false;
    ps->Main().Duration = 0.1f;
    ps->Main().StartLifetime = {0.5f, 0.5f};
    ps->Main().StopAction = ParticleStopAction::Destroy;
    // The values are start time, particles per firing, number of firings and the interval between
    // them.
    ps->Emission().Bursts.push_back({0.0f, 5, 1, 0.01f});
    Wake(ps);
    engine::Ref<engine::GameObject> object(&ps->GetGameObject());

    m_engine.RunFrames(1, 0.125f);
    ASSERT_EQ(ps->ParticleCount(), 5);
    int frames = 1;
    // The object stays while it has particles; the frame that ends the last one also removes it.
    while (object && frames < 100)
    {
        ASSERT_GT(ps->ParticleCount(), 0);
        m_engine.RunFrames(1, 0.125f);
        ++frames;
    }
    // The burst went out in frame 1 with 0.5 s to live: the last one dies in frame 5, and the
    // object goes at the end of that same frame.
    EXPECT_EQ(frames, 5);
    EXPECT_FALSE(object);
}

TEST_F(ParticleTest, WithoutStopActionTheStoppedSystemStays)
{
    ParticleSystem* ps = MakeSystem("spark");
    ps->Main().Looping = false;
    ps->Main().Duration = 0.1f;
    ps->Main().StartLifetime = {0.1f, 0.1f};
    ps->Emission().Bursts.push_back({0.0f, 1, 1, 0.01f});
    Wake(ps);
    engine::Ref<engine::GameObject> object(&ps->GetGameObject());
    // Thirty frames are 0.5 s, well past the 0.1 s cycle and the 0.1 s its particle lives.
    m_engine.RunFrames(30);
    EXPECT_TRUE(object);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 0);
}

// Particles live 10 s here, far longer than the test, so the live count equals the number emitted.
TEST_F(ParticleTest, SteadyRateEmitsThatManyPerSecondAtAnyFrameRate)
{
    ParticleSystem* a = MakeSystem("a");
    ParticleSystem* b = MakeSystem("b");
    for (ParticleSystem* ps : {a, b})
    {
        ps->Main().StartLifetime = {10.0f, 10.0f};
        ps->Emission().RateOverTime = 12.0f;
        Wake(ps);
    }
    // 60 frames of 1/60 s, then the same second as 8 frames of 1/8 s on the other system.
    m_engine.RunFrames(60);
    // Sixty additions of 1/60 s may round to just under or over a second, so one particle either
    // way is allowed.
    EXPECT_NEAR(a->ParticleCount(), 12, 1);
    // Both systems ran through the first 60 frames, so both are emptied before the coarse run is
    // counted.
    b->Clear();
    a->Clear();
    b->Play();
    m_engine.RunFrames(8, 0.125f);
    // Each frame is worth 12 * 0.125 = 1.5 particles. The half must be carried over to the next
    // frame for eight frames to give exactly 12; dropping it would give 8.
    EXPECT_EQ(b->ParticleCount(), 12);
}

// Start speed is zero and the shape is a point, so a particle's position is exactly where the
// emitter was taken to be when it was emitted.
TEST_F(ParticleTest, AMovingWorldSpaceEmitterLaysItsStepsParticlesAlongTheWayItCame)
{
    ParticleSystem* ps = MakeSystem("trail");
    ps->Main().StartLifetime = {10.0f, 10.0f};
    ps->Main().StartSpeed = {0.0f, 0.0f};
    ps->Main().SimulationSpace = engine::ParticleSimulationSpace::World;
    ps->Shape().Radius = 0.0f;
    ps->Emission().RateOverTime = 600.0f; // ten a frame
    Wake(ps);
    // This frame settles the emitter at the origin, so that the move below counts as travel from
    // there; its own particles are then cleared away.
    m_engine.RunFrames(1);
    ps->Clear();
    // One frame's flight of 6 m: its ten particles fill the stretch instead of sitting at its end.
    ps->GetTransform().SetPosition({6.0f, 0.0f, 0.0f});
    m_engine.RunFrames(1);
    const engine::ParticleBuffer& b = ps->Buffer();
    ASSERT_EQ(b.Count, 10);
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int i = 0; i < b.Count; ++i)
    {
        lowest = std::min(lowest, b.PositionX[static_cast<size_t>(i)]);
        highest = std::max(highest, b.PositionX[static_cast<size_t>(i)]);
    }
    // Ten particles over 6 m stand 0.6 m apart, the last at the emitter's new place and the first
    // one step away from the old: 0.6, 1.2, up to 6.0.
    EXPECT_NEAR(highest, 6.0f, 1e-4f);
    EXPECT_NEAR(lowest, 0.6f, 1e-4f);
    // Played again from elsewhere, it starts where it is: no streak from where it stopped.
    ps->Stop(false, true);
    ps->GetTransform().SetPosition({-20.0f, 0.0f, 0.0f});
    ps->Play();
    m_engine.RunFrames(1);
    for (int i = 0; i < b.Count; ++i)
        EXPECT_NEAR(b.PositionX[static_cast<size_t>(i)], -20.0f, 1e-4f);
}

// The burst fires three particles at 0.25 s and again at 0.5 s of each one-second cycle. The long
// lifetime keeps them all, so the count only climbs.
TEST_F(ParticleTest, BurstCyclesRepeatAtTheirIntervalAndLoopsRepeatBursts)
{
    ParticleSystem* ps = MakeSystem("burst");
    ps->Main().Duration = 1.0f;
    ps->Main().StartLifetime = {10.0f, 10.0f};
    ps->Emission().Bursts.push_back({0.25f, 3, 2, 0.25f});
    Wake(ps);
    m_engine.RunFrames(1, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 0);
    m_engine.RunFrames(1, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 3);
    m_engine.RunFrames(1, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 3);
    m_engine.RunFrames(1, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 6);
    // The second cycle fires both again.
    m_engine.RunFrames(8, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 12);
}

// A plain Stop ends emission only. The system counts as playing until its last particle dies, and
// only then does the stop action switch the object off.
TEST_F(ParticleTest, StopEndsEmissionAndTheStopActionWaitsForTheLastParticle)
{
    ParticleSystem* ps = MakeSystem("trail");
    ps->Main().StartLifetime = {0.25f, 0.25f};
    ps->Main().StopAction = ParticleStopAction::Disable;
    ps->Emission().RateOverTime = 40.0f;
    Wake(ps);
    m_engine.RunFrames(30);
    ASSERT_GT(ps->ParticleCount(), 0);
    ps->Stop();
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_FALSE(ps->IsEmitting());
    // A life of 0.25 s is 15 frames of 1/60 s. The checks stand at 14 and 16 frames, one to each
    // side, so rounding in the step cannot decide the outcome.
    m_engine.RunFrames(14);
    EXPECT_TRUE(ps->GetGameObject().ActiveSelf());
    m_engine.RunFrames(2);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_FALSE(ps->GetGameObject().ActiveSelf());
}

// Clearing takes effect inside the Stop call, but the destroy action needs the next frame. After
// that frame only the Ref may be asked, not the system pointer.
TEST_F(ParticleTest, StopWithClearRemovesTheLiveParticlesAtOnce)
{
    ParticleSystem* ps = MakeSystem("fire");
    ps->Main().StopAction = ParticleStopAction::Destroy;
    ps->Emission().RateOverTime = 60.0f;
    Wake(ps);
    engine::Ref<engine::GameObject> object(&ps->GetGameObject());
    m_engine.RunFrames(10);
    ps->Stop(true, true);
    EXPECT_EQ(ps->ParticleCount(), 0);
    m_engine.RunFrames(1);
    EXPECT_FALSE(object);
}

// The delay shifts the whole cycle: three frames reach 0.375 s and emit nothing, the fourth
// reaches 0.5 s, where the burst set for time 0 goes out.
TEST_F(ParticleTest, StartDelayHoldsTheFirstCycleBack)
{
    ParticleSystem* ps = MakeSystem("late");
    ps->Main().StartDelay = 0.5f;
    ps->Emission().Bursts.push_back({0.0f, 4, 1, 0.01f});
    Wake(ps);
    m_engine.RunFrames(3, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 0);
    m_engine.RunFrames(1, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 4);
}

TEST_F(ParticleTest, ParticleDiesWhenItsLifetimeIsUsedUp)
{
    ParticleSystem* ps = MakeSystem("short", false);
    ps->Main().StartLifetime = {0.5f, 0.5f};
    Wake(ps);
    ps->Emit(1);
    m_engine.RunFrames(3, 0.125f);
    ASSERT_EQ(ps->ParticleCount(), 1);
    // What remains is 0.5 - 3 * 0.125 = 0.125 s, so the next step brings it to exactly zero, and
    // zero already counts as dead.
    EXPECT_FLOAT_EQ(ps->Buffer().Remaining[0], 0.125f);
    m_engine.RunFrames(1, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(ParticleTest, GravityPullsWithTheWorldsAcceleration)
{
    ParticleSystem* ps = MakeSystem("drop", false);
    ps->Main().StartLifetime = {5.0f, 5.0f};
    ps->Main().GravityModifier = 1.0f;
    ps->Main().SimulationSpace = ParticleSimulationSpace::World;
    Wake(ps);
    ps->Emit(1);
    m_engine.RunFrames(60);
    // Speed is the sum of equal steps, 60 * 9.81 / 60, so it needs far less tolerance than the
    // position, where stepping in either order strays by about 9.81 / 120 = 0.08 m.
    EXPECT_NEAR(ps->Buffer().VelocityY[0], -9.81f, 1e-3f);
    // Half g t² for one second, give or take the frame step's own error.
    EXPECT_NEAR(ps->Buffer().PositionY[0], -0.5f * 9.81f, 0.1f);
}

// Both objects are placed before anything is emitted. The local system stores a position relative
// to the object, 0, while the world system stores the place itself, 1, 2, 3, and later moves of
// the object change neither number.
TEST_F(ParticleTest, LocalParticlesFollowTheirObjectAndWorldParticlesStayBehind)
{
    ParticleSystem* local = MakeSystem("whirl", false);
    ParticleSystem* world = MakeSystem("trail", false);
    world->Main().SimulationSpace = ParticleSimulationSpace::World;
    for (ParticleSystem* ps : {local, world})
    {
        ps->GetTransform().SetPosition(Vector3(1.0f, 2.0f, 3.0f));
        Wake(ps);
        ps->Emit(1);
    }
    EXPECT_FLOAT_EQ(local->Buffer().PositionX[0], 0.0f);
    EXPECT_FLOAT_EQ(world->Buffer().PositionX[0], 1.0f);
    EXPECT_FLOAT_EQ(world->Buffer().PositionZ[0], 3.0f);
    local->GetTransform().SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    world->GetTransform().SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    m_engine.RunFrames(5);
    // Kept relative to the object, so it is drawn at the object's new place.
    EXPECT_FLOAT_EQ(local->Buffer().PositionX[0], 0.0f);
    EXPECT_FLOAT_EQ(world->Buffer().PositionX[0], 1.0f);
    EXPECT_FLOAT_EQ(world->Buffer().PositionY[0], 2.0f);
}

// Eight steps of 0.125 s at 90 degrees a second make a quarter turn, while the straight velocity
// lifts the particle by 1 m. The distance must hold throughout: stepping along the tangent instead
// would widen the radius of 2 to about 2.33.
TEST_F(ParticleTest, OrbitalVelocityTurnsParticlesAboutTheObjectsAxisAtTheirDistance)
{
    ParticleSystem* ps = MakeSystem("whirlwind", false);
    ps->Main().StartLifetime = {5.0f, 5.0f};
    ps->Lifetime().OrbitalVelocity = Vector3(0.0f, 90.0f, 0.0f);
    ps->Lifetime().Velocity = Vector3(0.0f, 1.0f, 0.0f);
    Wake(ps);
    Particle p;
    p.Position = Vector3(2.0f, 0.0f, 0.0f);
    // Both times are needed, since a particle handed in with no life left dies in the next frame.
    p.RemainingLifetime = p.StartLifetime = 5.0f;
    ps->SetParticles(std::span<const Particle>(&p, 1));
    m_engine.RunFrames(8, 0.125f);
    const Vector3 at(ps->Buffer().PositionX[0], ps->Buffer().PositionY[0], ps->Buffer().PositionZ[0]);
    EXPECT_NEAR(std::hypot(at.x, at.z), 2.0f, 1e-4f);
    EXPECT_NEAR(at.y, 1.0f, 1e-4f);
    // A quarter turn about +y: the radius now stands at right angles to where it started.
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    // Only the size of z is checked, which leaves the sense of the turn open.
    EXPECT_NEAR(std::fabs(at.z), 2.0f, 1e-4f);
}

// Reading copies as many particles as fit the caller's span and returns that number: 2 of 3 into
// the small array, 3 into the one of 8. Writing replaces the whole set.
TEST_F(ParticleTest, LiveParticlesCanBeReadAndWrittenThroughACallersBuffer)
{
    ParticleSystem* ps = MakeSystem("ui", false);
    ps->Main().StartLifetime = {2.0f, 2.0f};
    Wake(ps);
    ps->Emit(3);
    std::array<Particle, 2> two{};
    EXPECT_EQ(ps->GetParticles(two), 2);
    std::array<Particle, 8> all{};
    const int n = ps->GetParticles(all);
    ASSERT_EQ(n, 3);
    // Moving at 8 m/s for one step of 0.125 s takes it to z = 1.
    all[0].Velocity = Vector3(0.0f, 0.0f, 8.0f);
    all[1].RemainingLifetime = 0.0f;
    // Only the first n entries go back; the other five in the array are blank and were never
    // particles of this system.
    ps->SetParticles(std::span<const Particle>(all.data(), static_cast<size_t>(n)));
    m_engine.RunFrames(1, 0.125f);
    // The one handed back with no life left died; the pushed one moved.
    ASSERT_EQ(ps->ParticleCount(), 2);
    EXPECT_FLOAT_EQ(ps->Buffer().PositionZ[0], 1.0f);
    // Handing back none empties the system.
    ps->SetParticles({});
    EXPECT_EQ(ps->ParticleCount(), 0);
}

// Entry i carries x = i, so finding 9 in the last slot shows that the first ten were kept in order
// and the other fifteen dropped.
TEST_F(ParticleTest, HandingBackMoreThanTheLimitKeepsOnlyTheFirst)
{
    ParticleSystem* ps = MakeSystem("ui", false);
    ps->Main().MaxParticles = 10;
    Wake(ps);
    std::vector<Particle> many(25);
    for (size_t i = 0; i < many.size(); ++i)
    {
        many[i].Position.x = static_cast<float>(i);
        many[i].RemainingLifetime = many[i].StartLifetime = 1.0f;
    }
    ps->SetParticles(many);
    ASSERT_EQ(ps->ParticleCount(), 10);
    EXPECT_FLOAT_EQ(ps->Buffer().PositionX[9], 9.0f);
}

// Four steps of 0.125 s are half of the fixture's one-second life. The curves multiply the start
// values there: size 2 * 0.5 = 1 and alpha 1 * 0.5 = 0.5, while green stays at 0.5 because the
// colour keys are both 1 in that channel.
TEST_F(ParticleTest, SizeAndColourFollowTheirCurvesOverLife)
{
    ParticleSystem* ps = MakeSystem("smoke", false);
    ps->Main().StartSize = {2.0f, 2.0f};
    ps->Main().StartColor = engine::Color(1.0f, 0.5f, 0.0f, 1.0f);
    ps->Lifetime().SizeOverLifetime = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    ps->Lifetime().ColorOverLifetime = {{0.0f, engine::Color::White()}, {1.0f, engine::Color(1.0f, 1.0f, 1.0f, 0.0f)}};
    Wake(ps);
    ps->Emit(1);
    m_engine.RunFrames(4, 0.125f);
    EXPECT_FLOAT_EQ(ps->CurrentSize(0), 1.0f);
    const engine::Color c = ps->CurrentColor(0);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

namespace
{
    struct TurnCase
    {
        const char* Name;
        engine::ParticleSprite Sprite;
        /// The angle of a particle with `Seed` after `Age` seconds at 90 degrees a second.
        float Seed, Age, Angle;
    };

    class ParticleTurn : public ParticleTest, public ::testing::WithParamInterface<TurnCase>
    {
    };
}

// The angle must come from the particle's own seed and age, not from its slot, because slots are
// refilled when a particle dies.
TEST_P(ParticleTurn, EachParticleKeepsItsOwnTurnAsOthersDie)
{
    const TurnCase& c = GetParam();
    ParticleSystem* ps = MakeSystem("shards", false);
    ps->Look().Sprite = c.Sprite;
    ps->Look().Spin = 90.0f;
    Wake(ps);
    // A short-lived particle first: when it dies, the one measured moves up into its place.
    engine::Particle brief;
    // Less than one step of 0.125 s, so this one is gone after the first frame whenever any frame
    // runs.
    brief.StartLifetime = brief.RemainingLifetime = 0.05f;
    brief.Seed = 0.9f;
    engine::Particle measured;
    measured.StartLifetime = measured.RemainingLifetime = 10.0f;
    measured.Seed = c.Seed;
    const engine::Particle both[] = {brief, measured};
    ps->SetParticles(both);
    // Ages turn into whole steps, 0.5 s into 4 and 1 s into 8; rounding guards against a quotient
    // just below the whole number.
    const int frames = static_cast<int>(std::lround(c.Age / 0.125f));
    if (frames > 0)
        m_engine.RunFrames(frames, 0.125f);
    ASSERT_EQ(ps->ParticleCount(), frames > 0 ? 1 : 2);
    // With no frame run, the brief particle still holds slot 0 and the measured one is in slot 1.
    EXPECT_NEAR(ps->CurrentAngle(frames > 0 ? 0 : 1), c.Angle, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, ParticleTurn,
    ::testing::Values(
        // From its own start angle, a share of the whole circle; the upper half of seeds turns one way...
        TurnCase{"ShardTurningUp", engine::ParticleSprite::Shard, 0.75f, 0.5f, 0.75f * 2.0f * engine::math::c_Pi + engine::math::c_Pi / 4.0f},
        // ...the lower half the other.
        TurnCase{"ShardTurningDown", engine::ParticleSprite::Shard, 0.25f, 0.5f, 0.25f * 2.0f * engine::math::c_Pi - engine::math::c_Pi / 4.0f},
        TurnCase{"SparkAtStart", engine::ParticleSprite::Spark, 0.5f, 0.0f, engine::math::c_Pi},
        // A wisp starts near the level: within 0.3 rad either way.
        TurnCase{"WispTilted", engine::ParticleSprite::Wisp, 1.0f, 1.0f, 0.3f + engine::math::c_Pi / 2.0f},
        // Blobs and flames stay upright.
        TurnCase{"SoftUpright", engine::ParticleSprite::Soft, 0.75f, 0.5f, 0.0f},
        TurnCase{"FlameUpright", engine::ParticleSprite::Flame, 0.75f, 0.5f, 0.0f}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.Name); });

// At time scale zero only the system on unscaled time sees the 4 * 0.125 = 0.5 s pass, and 8 a
// second make 4 particles. None has reached the fixture's one-second life yet.
TEST_F(ParticleTest, UnscaledSystemPlaysAtTimeScaleZero)
{
    ParticleSystem* ui = MakeSystem("ui");
    ParticleSystem* game = MakeSystem("game");
    ui->Main().UseUnscaledTime = true;
    for (ParticleSystem* ps : {ui, game})
    {
        ps->Emission().RateOverTime = 8.0f;
        Wake(ps);
    }
    engine::Time::SetTimeScale(0.0f);
    m_engine.RunFrames(4, 0.125f);
    EXPECT_EQ(ui->ParticleCount(), 4);
    EXPECT_EQ(game->ParticleCount(), 0);
}

// The template is made active so that its copy comes out active, yet as part of the templates
// scene it must not emit. The copy brings the settings with it and fires its burst in the first
// frame.
TEST_F(ParticleTest, CopyOfATemplatePlaysWithTheTemplatesSettings)
{
    ParticleSystem* tpl = MakeSystem("ice-explosion", true, &m_engine.GetTemplates());
    tpl->Main().Looping = false;
    tpl->Main().Duration = 0.5f;
    tpl->Main().StopAction = ParticleStopAction::Destroy;
    tpl->Emission().Bursts.push_back({0.0f, 7, 1, 0.01f});
    tpl->GetGameObject().SetActive(true);
    m_engine.RunFrames(2);
    EXPECT_EQ(tpl->ParticleCount(), 0);

    engine::GameObject* copy = engine::Instantiate(tpl->GetGameObject());
    auto* ps = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->Main().StopAction, ParticleStopAction::Destroy);
    ASSERT_EQ(ps->Emission().Bursts.size(), 1u);
    m_engine.RunFrames(1);
    EXPECT_EQ(ps->ParticleCount(), 7);
}

// Every run seeds the generator before the system is built, and destroys the object at once so
// that nothing is left to draw random numbers in the next run.
TEST_F(ParticleTest, SameSeedGivesTheSameParticles)
{
    auto run = [this](uint64_t seed) {
        engine::Random::InitState(seed);
        ParticleSystem* ps = MakeSystem("spray");
        ps->Main().StartSpeed = {1.0f, 4.0f};
        ps->Main().StartLifetime = {1.0f, 2.0f};
        ps->Shape().Shape = engine::ParticleShapeType::Sphere;
        ps->Emission().RateOverTime = 50.0f;
        Wake(ps);
        m_engine.RunFrames(20);
        // Only the first ParticleCount entries are copied, since the array may hold more than the
        // live ones, and this must happen before the object is destroyed.
        std::vector<float> xs(ps->Buffer().PositionX.begin(), ps->Buffer().PositionX.begin() + ps->ParticleCount());
        engine::DestroyImmediate(&ps->GetGameObject());
        return xs;
    };
    const std::vector<float> first = run(7);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, run(7));
    EXPECT_NE(first, run(8));
}

// Half a second at 8 a second makes 4 particles. The half second spent switched off must add none,
// and switching on again must not catch up on it.
TEST_F(ParticleTest, SwitchedOffSystemStandsStill)
{
    ParticleSystem* ps = MakeSystem("paused");
    ps->Emission().RateOverTime = 8.0f;
    ps->Main().StartLifetime = {10.0f, 10.0f};
    Wake(ps);
    m_engine.RunFrames(4, 0.125f);
    const int before = ps->ParticleCount();
    ps->SetEnabled(false);
    m_engine.RunFrames(4, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), before);
    ps->SetEnabled(true);
    m_engine.RunFrames(4, 0.125f);
    EXPECT_EQ(ps->ParticleCount(), before + 4);
}

// Neither system plays on waking, so the child can only have been started by the call on the root.
// Play and Stop pass down by default; Stop(false) halts the root alone.
TEST_F(ParticleTest, PlayAndStopReachTheSystemsBelowUnlessAskedNotTo)
{
    ParticleSystem* root = MakeSystem("ice-explosion", false);
    ParticleSystem* child = MakeSystem("shards", false);
    child->GetTransform().SetParent(&root->GetTransform(), false);
    for (ParticleSystem* ps : {root, child})
        ps->Emission().RateOverTime = 8.0f;
    Wake(root);
    Wake(child);
    root->Play();
    EXPECT_TRUE(child->IsPlaying());
    root->Stop(false);
    EXPECT_FALSE(root->IsEmitting());
    EXPECT_TRUE(child->IsEmitting());
    root->Stop();
    EXPECT_FALSE(child->IsEmitting());
}

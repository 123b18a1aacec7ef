/*
 * Takes enemies through placement, walking, hits, getting up, death and the spells that follow a
 * lethal hit. A test typically builds a level, sets the game state, strikes an enemy through
 * `Hit`, then steps game time to just before and just after a deadline. Spell tests call `Hit`
 * with its kill flag first and `Petrify`, `Float` or `Incinerate` after it, so the spell works on
 * an enemy already dead. Results are read back from the puppet, agent, animator, body material and
 * the global time scale.
 */
#include "EnemyTestSupport.h"

#include "engine/anim/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "fx/ParticleManager.h"

#include <cmath>
#include <vector>

using engine::PuppetMode;
using engine::PuppetState;
using engine::Vector3;
using enemytest::EnemyTest;
using enemytest::LevelSettings;

namespace
{
    // Goes through the puppet, so it works only once `Setup` has dressed the enemy.
    engine::Animator& AnimatorOf(Enemy& enemy)
    {
        return *enemy.Puppet()->GetTargetRoot()->GetGameObject().GetComponent<engine::Animator>();
    }

    // Leaves height out: (0, 0, 0) and (3, 5, 4) are 5 apart. Progress along the ground is thus
    // not mixed up with a lift or a fall.
    float HorizontalDistance(const Vector3& a, const Vector3& b)
    {
        return std::hypot(a.x - b.x, a.z - b.z);
    }

    /// The live copies of a particle effect (named as its template) anywhere in the scene.
    std::vector<engine::ParticleSystem*> Effects(const char* name)
    {
        // Searches down from the scene's roots because some effects hang below an enemy's hips. A
        // copy whose destruction is queued still exists until the frame ends and must not be
        // counted.
        std::vector<engine::ParticleSystem*> found;
        for (engine::GameObject* root : engine::Engine::Get().GetScene().Roots())
            for (engine::ParticleSystem* system : root->GetComponentsInChildren<engine::ParticleSystem>())
                if (system->GetGameObject().GetName() == name && !system->GetGameObject().IsDestroyQueued())
                    found.push_back(system);
        return found;
    }

    bool AllKinematic(Enemy& enemy)
    {
        // One dynamic body is enough for false; with no bodies at all the answer is true.
        for (engine::Rigidbody* body : enemy.GetComponentsInChildren<engine::Rigidbody>())
            if (!body->IsKinematic())
                return false;
        return true;
    }
}

// ---- Placement and walking ------------------------------------------------------------------------

TEST_F(EnemyTest, SetupDrawsHealthAndSpeedDressesOneSkinAndAddsTheAgentATenthOfASecondLater)
{
    LevelSettings settings;
    settings.Health = 2;
    Enemy* grunt = ContentEnemy("enemies/grunt", settings);
    // A leftover model in the template's "Mesh" is replaced by the drawn skin.
    m_engine.GetTemplates().CreateGameObject("Placeholder", grunt->GetTransform().Find("Mesh"));
    Zone* zone = engine::Instantiate(*FlatZoneTemplate(0.0f));
    zone->SetupEnemies({grunt}, nullptr, 2);
    ASSERT_EQ(zone->Enemies().size(), 2u);
    Enemy& enemy = *zone->Enemies()[0].Get();

    EXPECT_EQ(enemy.CurrentHealth(), 2);
    EXPECT_GE(enemy.CurrentSpeed(), 1.0f);
    EXPECT_LE(enemy.CurrentSpeed(), 2.0f);
    EXPECT_EQ(enemy.GetZone(), zone);
    ASSERT_NE(enemy.Puppet(), nullptr);
    // A placed enemy stands kinematic; its puppet becomes active with the first walk.
    EXPECT_EQ(enemy.Puppet()->GetMode(), PuppetMode::Kinematic);
    EXPECT_TRUE(enemy.IsHarmful());
    EXPECT_EQ(AnimatorOf(enemy).GetSpeed(), enemy.CurrentSpeed());
    EXPECT_EQ(enemy.Agent(), nullptr) << "no agent before 0.1 s";

    // The looks come at 0.05 s and, after 0.07 s more, at 0.12 s: either side of the 0.1 s delay.
    GameSeconds(0.05);
    EXPECT_EQ(enemy.Agent(), nullptr);
    GameSeconds(0.07);
    ASSERT_NE(enemy.Agent(), nullptr);
    // The agent sits on the animated character, not on the enemy's root object, which is why the
    // tests read a walker's position from `Agent()`.
    EXPECT_EQ(&enemy.Agent()->GetGameObject(), &AnimatorOf(enemy).GetGameObject());
    EXPECT_EQ(enemy.Agent()->GetSpeed(), enemy.CurrentSpeed());
    const engine::Transform* mesh = enemy.GetTransform().Find("Mesh");
    ASSERT_EQ(mesh->GetChildCount(), 1) << "the placeholder went at the end of the frame";
    EXPECT_NE(mesh->GetChild(0)->GetGameObject().GetName(), "Placeholder");
}

TEST_F(EnemyTest, WalkSendsTheEnemyTowardsThePlayerAndTheGroundSnapKeepsItOnTheSlab)
{
    BuildLevel();
    SetState("game");
    Enemy& enemy = EnemyOf(0, 0);
    const Vector3 start = enemy.Agent()->GetTransform().GetPosition();
    m_levelManager->StartZone();

    EXPECT_TRUE(AnimatorOf(enemy).GetBool("isWalking"));
    EXPECT_EQ(enemy.Puppet()->GetMode(), PuppetMode::Active);
    EXPECT_LT(HorizontalDistance(enemy.Agent()->GetDestination(), m_player->GetTransform().GetPosition()), 0.3f);

    // Lifted off the ground by hand, the walker is put back on it after the frame.
    enemy.Agent()->GetTransform().Translate({0.0f, 0.6f, 0.0f});
    // At a speed of 1, two seconds cover about 2 m, so the 1.5 m asked for below leaves some room
    // for setting off.
    GameSeconds(2.0);
    const Vector3 now = enemy.Agent()->GetTransform().GetPosition();
    EXPECT_LT(HorizontalDistance(now, m_player->GetTransform().GetPosition()),
              HorizontalDistance(start, m_player->GetTransform().GetPosition()) - 1.5f);
    // The lift of 0.6 is within the 4 units the snap reaches down, so the walker is back at the
    // slab's height of 0.
    EXPECT_NEAR(now.y, 0.0f, 1e-4f);
    EXPECT_GT(enemy.CurrentHealth(), 0) << "it stays on its own zone";
}

// `Walk` normally makes the puppet active, which would let a frozen body go limp. A petrified
// enemy must therefore ignore it, however often it comes.
TEST_F(EnemyTest, WalkIsSafeOnADeadEnemyAndLeavesAFrozenBodyFrozen)
{
    StartPlaying();
    Enemy& enemy = EnemyOf(0, 0);
    enemy.Hit(false, Part(enemy, "Chest"), true, true);
    enemy.Petrify(false);
    ASSERT_TRUE(AllKinematic(enemy));

    // After a walking arrival the zone repeats Walk on every frame, dead enemies included.
    for (int i = 0; i < 30; ++i)
    {
        m_levelManager->StartZone();
        Frames(1);
    }
    EXPECT_EQ(enemy.CurrentHealth(), 0);
    EXPECT_TRUE(AllKinematic(enemy));
    EXPECT_EQ(MaterialOf(enemy), Material("petrify").get());
}

namespace
{
    /// The spell that froze the enemy: stone (false) or ice (true).
    class EnemyFrozenInALaterZone : public enemytest::EnemyTest, public ::testing::WithParamInterface<bool>
    {
    };
}

// A throw that reaches the next zone freezes an enemy that still stands kinematic: its zone's
// start must not hand the frozen (or shattered, colliderless) bodies to the simulation.
TEST_P(EnemyFrozenInALaterZone, ItsZonesStartLeavesTheBodyAsTheSpellLeftIt)
{
    StartPlaying();
    Enemy& enemy = EnemyOf(1, 0);
    enemy.Hit(false, Part(enemy, "Chest"), true, true);
    enemy.Petrify(GetParam());
    GameSeconds(0.6); // the ice has shattered by now
    const Vector3 chest = Part(enemy, "Chest")->GetTransform().GetPosition();

    // Called on the zone itself, as zone 0 is still the one in play and `StartZone` would not
    // start this one.
    m_levelManager->Zones()[1]->EnableEnemies();
    GameSeconds(1.0);

    // A body given back to the simulation would show it within the second: free fall alone is
    // about 4.9 m, against the 0.0001 allowed.
    EXPECT_TRUE(AllKinematic(enemy));
    EXPECT_LT(glm::length(Part(enemy, "Chest")->GetTransform().GetPosition() - chest), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Spells, EnemyFrozenInALaterZone, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Ice" : "Stone"); });

// ---- The damage table -----------------------------------------------------------------------------

struct HitCase
{
    const char* Name;
    bool Boss;
    int Health;
    // Also picks the struck part: the head when true, the chest otherwise.
    bool Headshot;
    // Set for a spell's hit, which takes all the remaining health whichever part it strikes.
    bool Kill;
    int HealthAfter;
    /// Real-time length of the slow motion; 0 for none.
    float SlowMotion;
};

using EnemyHitTable = enemytest::EnemyCaseTest<HitCase>;

TEST_P(EnemyHitTable, HitCostsHealthByTheTableAndALethalHitSlowsTheGame)
{
    const HitCase& c = GetParam();
    LevelSettings settings;
    settings.Health = c.Health;
    settings.ZoneCount = 1;
    settings.WithBoss = c.Boss;
    BuildLevel(settings);
    Enemy& enemy = EnemyOf(0, 0);
    ASSERT_EQ(enemy.IsBoss(), c.Boss);
    engine::Rigidbody* part = Part(enemy, c.Headshot ? "Head" : "Chest");

    enemy.Hit(c.Headshot, part, c.Kill, true);

    EXPECT_EQ(enemy.CurrentHealth(), c.HealthAfter);
    EXPECT_EQ(enemy.CurrentHitZone(), part);
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Dead) << "every plain hit and these spells knock it down";
    EXPECT_FALSE(enemy.IsHarmful());
    // The agent must be off while the ragdoll lies, or it would go on steering the character.
    EXPECT_FALSE(enemy.Agent()->IsEnabled());
    EXPECT_FALSE(AnimatorOf(enemy).GetBool("isWalking"));
    if (c.SlowMotion > 0.0f)
    {
        // The length counts real time: at a scale of 0.1, half a real second is only 0.05 s of
        // game time.
        EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.1f);
        EXPECT_NEAR(SlowMotion().RemainingRealTime(), c.SlowMotion, 1e-3f);
        EXPECT_EQ(MaterialOf(enemy), Material("dead").get());
    }
    else
    {
        EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
        EXPECT_EQ(MaterialOf(enemy), Material("hit").get()) << "the flash of a hit it survives";
    }
}

// A body hit costs 1 and a boss headshot 2, so 5 becomes 4 or 3. For the slow motion the boss
// comes first (1 s, even for a headshot), then the headshot (0.5 s, even by a spell), then a spell
// on the body (0.2 s). The enemy survives the rows with no slow motion.
INSTANTIATE_TEST_SUITE_P(
    Enemy, EnemyHitTable,
    ::testing::Values(HitCase{"BodyHitLeavesOne", false, 2, false, false, 1, 0.0f},
                      HitCase{"HeadshotKillsAnOrdinaryEnemy", false, 2, true, false, 0, 0.5f},
                      HitCase{"SpellOnTheBodyKills", false, 2, false, true, 0, 0.2f},
                      HitCase{"SpellOnTheHeadKillsAsAHeadshot", false, 2, true, true, 0, 0.5f},
                      HitCase{"BossHeadshotCostsTwo", true, 5, true, false, 3, 0.0f},
                      HitCase{"BossBodyHitCostsOne", true, 5, false, false, 4, 0.0f},
                      HitCase{"BossDeathSlowsForASecond", true, 2, true, false, 0, 1.0f},
                      HitCase{"LastPointOfABossGoesWithABodyHit", true, 1, false, false, 0, 1.0f}),
    enemytest::CaseName<HitCase>);

// The recorded hit zone places the ice explosion and receives the whirlwind's lift, so a blow on a
// corpse must not move it.
TEST_F(EnemyTest, HitOnADeadEnemyChangesNothingNotEvenTheHitZone)
{
    BuildLevel();
    Enemy& enemy = EnemyOf(0, 0);
    int deaths = 0;
    Enemy::OnEnemyDeath.Subscribe([&deaths] { ++deaths; });
    enemy.Hit(true, Part(enemy, "Head"), false, true);
    ASSERT_EQ(enemy.CurrentHealth(), 0);

    enemy.Hit(false, Part(enemy, "Chest"), true, true);
    enemy.Hit(false, Part(enemy, "Chest"), false, true);
    EXPECT_EQ(enemy.CurrentHitZone(), Part(enemy, "Head"));
    EXPECT_EQ(enemy.CurrentHealth(), 0);
    EXPECT_EQ(deaths, 1);
}

// ---- Knock-down and getting up --------------------------------------------------------------------

using EnemyGetUp = enemytest::EnemyCaseTest<int>;

// Getting up is the same in both zones; only the walk that follows depends on the zone. Nobody
// dies here, so zone 0 stays the current one throughout.
TEST_P(EnemyGetUp, ItGetsUpAfterBothDelaysAndWalksOnlyInTheCurrentZone)
{
    const int zoneIndex = GetParam();
    BuildLevel(); // 1 s of the enemy's own and 1 s of the skin's puppet behaviour
    SetState("game");
    m_levelManager->StartZone();
    // Past the 0.1 s delay, so the agent is there to be switched off by the hit.
    GameSeconds(0.3);
    Enemy& enemy = EnemyOf(zoneIndex, 0);
    // Kept from before the hit: the flash must give back this very material, not just one that
    // looks the same.
    const std::shared_ptr<engine::Material> initial = Body(enemy)->GetMaterial();

    enemy.Hit(false, Part(enemy, "Chest"), false, true);
    EXPECT_EQ(MaterialOf(enemy), Material("hit").get());
    GameSeconds(0.15);
    EXPECT_EQ(Body(enemy)->GetMaterial(), initial) << "the flash lasts 0.1 s";

    // 0.15 + 1.75 puts this look at 1.9 s and 0.2 more puts the next at 2.1 s, around the 2 s that
    // the two delays add up to.
    GameSeconds(1.75);
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Dead) << "still down at 1.9 s";
    EXPECT_FALSE(enemy.Agent()->IsEnabled());
    GameSeconds(0.2);
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Alive) << "up at 2.1 s";
    EXPECT_TRUE(enemy.Agent()->IsEnabled());
    EXPECT_TRUE(enemy.IsHarmful());
    EXPECT_EQ(enemy.CurrentHealth(), 1);

    const bool current = zoneIndex == 0;
    EXPECT_EQ(AnimatorOf(enemy).GetBool("isWalking"), current);
    EXPECT_EQ(enemy.Agent()->HasPath(), current);
    if (current)
    {
        EXPECT_LT(HorizontalDistance(enemy.Agent()->GetDestination(), m_player->GetTransform().GetPosition()), 0.3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Enemy, EnemyGetUp, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("InTheCurrentZone") : std::string("InALaterZone");
                         });

TEST_F(EnemyTest, SecondHitWhileDownRestartsTheGetUpWait)
{
    LevelSettings settings;
    // Two body hits cost 2, so a health of 3 leaves the enemy alive after both and able to get up.
    settings.Health = 3;
    BuildLevel(settings);
    Enemy& enemy = EnemyOf(0, 0);
    enemy.Hit(false, Part(enemy, "Chest"), false, true);
    GameSeconds(1.5);
    enemy.Hit(false, Part(enemy, "Hips"), false, true);
    EXPECT_EQ(enemy.CurrentHealth(), 1);
    EXPECT_EQ(enemy.CurrentHitZone(), Part(enemy, "Hips"));

    // The first hit's wait would have ended at 2 s; this look is at 2.5 s, so an old timer left
    // running would already have raised the enemy. The second hit's wait ends at 3.5 s, between
    // the last two looks at 3.4 and 3.6 s.
    GameSeconds(1.0);
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Dead) << "2.5 s after the first hit, 1 s after the second";
    GameSeconds(0.9);
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Dead);
    GameSeconds(0.2);
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Alive) << "2.1 s after the second hit";
}

TEST_F(EnemyTest, SecondHitFlashesItsFullTenthOfASecond)
{
    LevelSettings settings;
    settings.Health = 3;
    BuildLevel(settings);
    Enemy& enemy = EnemyOf(0, 0);
    const std::shared_ptr<engine::Material> initial = Body(enemy)->GetMaterial();
    enemy.Hit(false, Part(enemy, "Chest"), false, true);
    GameSeconds(0.06);
    enemy.Hit(false, Part(enemy, "Hips"), false, true);

    // The first flash runs from 0 to 0.1 s, the second from 0.06 to 0.16 s. The looks come at 0.13
    // s, where just the second is on, and at 0.19 s, where both are over.
    GameSeconds(0.07); // past the end of the first flash, within the second
    EXPECT_EQ(MaterialOf(enemy), Material("hit").get()) << "the first flash's end cut the second short";
    GameSeconds(0.06);
    EXPECT_EQ(Body(enemy)->GetMaterial(), initial);
}

TEST_F(EnemyTest, WithoutNavigationMeshNearbyTheEnemyStaysDownAlive)
{
    BuildLevel();
    // In the menu, since during play the zone check would kill an enemy carried off its own
    // ground, and this test needs it alive.
    SetState("menu");
    Enemy& enemy = EnemyOf(0, 0);
    enemy.Hit(false, Part(enemy, "Chest"), false, true);
    // The lying character is carried into the gap between the zones, 5 m from any mesh.
    enemy.Agent()->GetTransform().SetPosition({0.0f, 0.0f, 25.0f});
    // Twice the 2 s a get-up takes, so the enemy has had its chance to rise and found no mesh to
    // stand on.
    GameSeconds(4.0);
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Dead);
    EXPECT_FALSE(enemy.Agent()->IsEnabled());
    EXPECT_EQ(enemy.CurrentHealth(), 1);
}

// ---- Death ----------------------------------------------------------------------------------------

TEST_F(EnemyTest, EachDeathChecksTheZoneFirstThenPaintsTheBodyThenRaisesTheEventOnce)
{
    BuildLevel();
    SetState("game");
    std::vector<int> zoneAtDeath;
    std::vector<const engine::Material*> materialAtDeath;
    // The event passes no argument, so the handler learns from this pointer who is dying; it has
    // to be set before each lethal hit.
    Enemy* dying = nullptr;
    Enemy::OnEnemyDeath.Subscribe([&] {
        zoneAtDeath.push_back(m_levelManager->CurrentZoneIndex());
        materialAtDeath.push_back(MaterialOf(*dying));
    });
    Enemy& first = EnemyOf(0, 0);
    Enemy& second = EnemyOf(0, 1);

    dying = &first;
    first.Hit(true, Part(first, "Head"), false, true);
    // A killing blow on the corpse: a second event from it would break the count of two.
    first.Hit(true, Part(first, "Head"), true, true);
    Frames(5);
    dying = &second;
    // This is the zone's last living enemy, so its death clears zone 0 and moves the level on. The
    // last argument, false, spares it the knock-down.
    second.Hit(false, Part(second, "Chest"), true, false);

    ASSERT_EQ(zoneAtDeath.size(), 2u) << "once per death";
    EXPECT_EQ(zoneAtDeath[0], 0);
    EXPECT_EQ(zoneAtDeath[1], 1) << "the level manager moved on before the event";
    EXPECT_EQ(m_levelManager->Links().size(), 1u);
    EXPECT_EQ(materialAtDeath[0], Material("dead").get());
    EXPECT_EQ(materialAtDeath[1], Material("dead").get());
    EXPECT_FALSE(first.Puppet()->IsAlive());
    EXPECT_TRUE(second.IsHarmful()) << "a death without a fall leaves the puppet standing";
    // The dead enemy's behaviour must refuse to get up, or the delays that raise a struck enemy
    // would raise a corpse.
    EXPECT_FALSE(EnemyOf(0, 0).GetComponentInChildren<engine::PuppetBehaviour>()->CanGetUp());
}

struct ZoneCheckCase
{
    const char* Name;
    const char* State;
    /// Where the enemy is put, relative to its own zone's origin.
    Vector3 Offset;
    bool Dies;
};

using EnemyZoneCheck = enemytest::EnemyCaseTest<ZoneCheckCase>;

TEST_P(EnemyZoneCheck, AnEnemyOffItsOwnGroundDiesDuringPlayOnly)
{
    const ZoneCheckCase& c = GetParam();
    BuildLevel();
    SetState(c.State);
    Enemy& enemy = EnemyOf(0, 0);
    int deaths = 0;
    Enemy::OnEnemyDeath.Subscribe([&deaths] { ++deaths; });
    // Pushed while standing: the agent is off, as under a push that took it off the mesh.
    enemy.Agent()->SetEnabled(false);
    enemy.GetTransform().SetPosition(c.Offset);
    Frames(2);

    EXPECT_EQ(enemy.CurrentHealth() == 0, c.Dies);
    // Two frames ran with the enemy off its ground, so a count of one also shows that the check
    // does not kill it again.
    EXPECT_EQ(deaths, c.Dies ? 1 : 0);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f) << "leaving the zone never slows the game";
    if (c.Dies)
    {
        EXPECT_EQ(MaterialOf(enemy), Material("dead").get());
        EXPECT_TRUE(enemy.IsHarmful()) << "it died standing";
    }
}

// The second row has ground under the enemy, but another zone's, which does not save it. The last
// row repeats the first one's place in the menu, so the state alone makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Enemy, EnemyZoneCheck,
    ::testing::Values(ZoneCheckCase{"InTheGapDuringPlay", "game", {0.0f, 0.0f, 25.0f}, true},
                      ZoneCheckCase{"OnTheNextZoneDuringPlay", "game", {0.0f, 0.0f, 40.0f}, true},
                      ZoneCheckCase{"OnItsOwnZoneDuringPlay", "game", {3.0f, 0.0f, 8.0f}, false},
                      ZoneCheckCase{"InTheGapInTheMenu", "menu", {0.0f, 0.0f, 25.0f}, false}),
    enemytest::CaseName<ZoneCheckCase>);

struct StandingZoneCheckCase
{
    const char* Name;
    /// How far the agent's object is moved from where the enemy stands.
    Vector3 Move;
    bool Dies;
    /// Where a survivor ends up, above where it stood: the snap reaches 4 units below its body.
    float Rise;
};

using EnemyZoneCheckWithAgent = enemytest::EnemyCaseTest<StandingZoneCheckCase>;

// With its agent on, the body's renderer and the agent share one object, so the zone check and the
// ground snap look down the same line: ground out of the snap's reach must still count as its zone.
TEST_P(EnemyZoneCheckWithAgent, TheZoneCheckLooksBelowTheSnapsReach)
{
    const StandingZoneCheckCase& c = GetParam();
    BuildLevel();
    SetState("game");
    Enemy& enemy = EnemyOf(0, 0);
    engine::Transform& body = enemy.Agent()->GetTransform();
    ASSERT_TRUE(enemy.Agent()->IsEnabled());
    const Vector3 start = body.GetPosition();
    body.SetPosition(start + c.Move);
    Frames(2);

    EXPECT_EQ(enemy.CurrentHealth() == 0, c.Dies);
    // For a row that dies no height is checked, so its `Rise` is not read.
    if (!c.Dies)
    {
        EXPECT_NEAR(body.GetPosition().y, start.y + c.Rise, 1e-4f);
    }
}

// With a snap that reaches 4 units, an enemy raised by 2 is set back on the ground (rise 0), while
// one raised by 8 stays up there but still finds its zone below. At 25 the zone check finds
// nothing either and the enemy dies, so that check's reach has to lie somewhere between 8 and 25
// units.
INSTANTIATE_TEST_SUITE_P(
    Enemy, EnemyZoneCheckWithAgent,
    ::testing::Values(StandingZoneCheckCase{"EightUnitsAboveItsOwnZone", {0.0f, 8.0f, 0.0f}, false, 8.0f},
                      StandingZoneCheckCase{"TwoUnitsAboveItsOwnZone", {0.0f, 2.0f, 0.0f}, false, 0.0f},
                      StandingZoneCheckCase{"FarAboveItsOwnZone", {0.0f, 25.0f, 0.0f}, true, 0.0f},
                      StandingZoneCheckCase{"InTheGap", {0.0f, 0.0f, 11.0f}, true, 0.0f},
                      StandingZoneCheckCase{"OnTheNextZone", {0.0f, 0.0f, 26.0f}, true, 0.0f}),
    enemytest::CaseName<StandingZoneCheckCase>);

// ---- Spells ---------------------------------------------------------------------------------------

TEST_F(EnemyTest, StoneSpellKillsKnocksDownThenFreezesTheBodyInStone)
{
    StartPlaying();
    Enemy& enemy = EnemyOf(0, 0);

    enemy.Hit(false, Part(enemy, "Chest"), true, true);
    EXPECT_NEAR(SlowMotion().RemainingRealTime(), 0.2f, 1e-3f);
    EXPECT_EQ(MaterialOf(enemy), Material("dead").get());
    // The lethal hit has just knocked the body down and painted it dead. `Petrify` comes after it,
    // so that stone has the last word on both pose and material.
    enemy.Petrify(false);

    EXPECT_EQ(MaterialOf(enemy), Material("petrify").get());
    // Looked for at once: frost lives for less than a second.
    EXPECT_TRUE(Effects("frost").empty()) << "stone is not ice";
    EXPECT_TRUE(AllKinematic(enemy));
    const Vector3 chest = Part(enemy, "Chest")->GetTransform().GetPosition();
    // Long enough for an ice shatter (0.5 s) or a fall to show; neither may happen to stone.
    GameSeconds(1.0);
    EXPECT_LT(glm::length(Part(enemy, "Chest")->GetTransform().GetPosition() - chest), 1e-4f) << "frozen in its pose";
    EXPECT_TRUE(Body(enemy)->IsEnabled()) << "stone does not shatter";

    // A whirlwind on the stone: dead, so the hit is ignored; already charmed, so no lift.
    enemy.Hit(false, Part(enemy, "Head"), true, true);
    enemy.Float();
    GameSeconds(0.5);
    EXPECT_EQ(enemy.CurrentHitZone(), Part(enemy, "Chest"));
    EXPECT_TRUE(Effects("whirlwind").empty());
    // `Float` turns gravity off for the part it lifts, so gravity still on shows that no lift
    // began.
    EXPECT_TRUE(Part(enemy, "Chest")->GetUseGravity());
    EXPECT_EQ(MaterialOf(enemy), Material("petrify").get());
}

TEST_F(EnemyTest, IceSpellFreezesThenShattersHalfASecondOfGameTimeLater)
{
    BuildLevel();
    SetState("game");
    Enemy& enemy = EnemyOf(0, 0);
    // A headshot, so that the recorded part is the head and the explosion's place can be told from
    // the hips, which serve when no hit was recorded.
    enemy.Hit(true, Part(enemy, "Head"), true, true);
    enemy.Petrify(true);
    EXPECT_EQ(MaterialOf(enemy), Material("freeze").get());
    EXPECT_TRUE(AllKinematic(enemy));
    // Frost on the frozen body, moving with it, until it shatters.
    const std::vector<engine::ParticleSystem*> frost = Effects("frost");
    ASSERT_EQ(frost.size(), 1u);
    EXPECT_EQ(frost[0]->GetTransform().GetParent(), &Part(enemy, "Hips")->GetTransform());

    // The headshot has slowed the game, so a delay counted in real time would run out well before
    // this look at 0.45 s of game time.
    GameSeconds(0.45);
    EXPECT_TRUE(Body(enemy)->IsEnabled());
    EXPECT_TRUE(Effects("ice-explosion").empty());
    GameSeconds(0.1);
    ASSERT_EQ(Effects("ice-explosion").size(), 1u);
    EXPECT_LT(glm::length(Effects("ice-explosion")[0]->GetTransform().GetPosition() -
                          Part(enemy, "Head")->GetTransform().GetPosition()),
              1e-3f);
    for (engine::Renderer* renderer : enemy.GetComponentsInChildren<engine::Renderer>())
        EXPECT_FALSE(renderer->IsEnabled());
    const std::vector<engine::Collider*> colliders = enemy.GetComponentsInChildren<engine::Collider>();
    // With no colliders at all, the loop below would pass without checking anything.
    ASSERT_FALSE(colliders.empty());
    for (engine::Collider* collider : colliders)
        EXPECT_FALSE(collider->IsEnabled());
    // Gone for the projectiles: a ray through the head hits nothing on "Ragdoll".
    const Vector3 head = Part(enemy, "Head")->GetTransform().GetPosition();
    // The ray starts 2 units in front of the head and is 4 long, so the head lies at its middle. A
    // miss means the physics no longer sees the collider, beyond its flag being off.
    EXPECT_FALSE(engine::Physics::Raycast(head - Vector3(0, 0, 2), {0, 0, 1}, 4.0f, engine::LayerMask::GetMask("Ragdoll")));
    EXPECT_TRUE(enemy.GetGameObject().ActiveInHierarchy()) << "the object stays";
}

TEST_F(EnemyTest, IceOnAnEnemyThatNeverRecordedAHitShattersAtItsHips)
{
    BuildLevel();
    SetState("menu");
    Enemy& enemy = EnemyOf(0, 0);
    // `Die` kills without a struck part, and the hit after it is refused together with its part,
    // so no hit zone is ever recorded.
    enemy.Die();
    enemy.Hit(false, Part(enemy, "Chest"), true, true); // ignored: already dead
    enemy.Petrify(true);
    GameSeconds(0.55);
    ASSERT_EQ(Effects("ice-explosion").size(), 1u);
    EXPECT_LT(glm::length(Effects("ice-explosion")[0]->GetTransform().GetPosition() -
                          Part(enemy, "Hips")->GetTransform().GetPosition()),
              1e-3f);
    EXPECT_FALSE(Body(enemy)->IsEnabled());
}

TEST_F(EnemyTest, WhirlwindLiftsTheStruckPartByTheLiftScheduleWithGravityOff)
{
    BuildLevel();
    SetState("game");
    Enemy& enemy = EnemyOf(0, 0);
    engine::Rigidbody* chest = Part(enemy, "Chest");
    enemy.Hit(false, chest, true, true);
    enemy.Float();

    const std::vector<engine::ParticleSystem*> whirlwinds = Effects("whirlwind");
    ASSERT_EQ(whirlwinds.size(), 1u);
    // The effect hangs on the hips, although the struck chest is the part that gets the lift.
    EXPECT_EQ(whirlwinds[0]->GetTransform().GetParent(), &Part(enemy, "Hips")->GetTransform());
    EXPECT_LT(glm::length(whirlwinds[0]->GetTransform().GetLossyScale() - Vector3(1.0f)), 1e-4f);

    // Relative lift after each stretch of game time: 1, 0.5, 0.25, 12.5, then none.
    struct Checkpoint
    {
        double At;
        float Lift;
    };
    // One unit of lift is 9.81 divided by the part's mass: for a mass of 2 that is 4.905 m/s, and
    // the 12.5 step would give about 61.3.
    const float perUnit = 9.81f / chest->GetMass();
    double now = 0.0;
    for (const Checkpoint& c : {Checkpoint{0.5, 1.0f}, Checkpoint{1.25, 0.5f}, Checkpoint{1.75, 0.25f},
                                Checkpoint{3.5, 12.5f}, Checkpoint{5.5, 0.0f}})
    {
        // Checkpoints are absolute times, so this steps on by the difference: 0.5, 0.75, 0.5, 1.75
        // and 2 s.
        GameSeconds(c.At - now);
        now = c.At;
        // Each stretch sets the speed anew instead of adding to it: at 1.25 s it is 0.5 units, not
        // 1.5. Gravity left on would pull the speed away from these values.
        EXPECT_NEAR(chest->GetVelocity().y, perUnit * c.Lift, 1e-3f) << "at " << c.At << " s";
        EXPECT_FALSE(chest->GetUseGravity());
    }
}

TEST_F(EnemyTest, BossWhirlwindIsTwiceTheSize)
{
    LevelSettings settings;
    settings.ZoneCount = 1;
    settings.WithBoss = true;
    BuildLevel(settings);
    Enemy& boss = EnemyOf(0, 0);
    ASSERT_TRUE(boss.IsBoss());
    // A killing hit, since a boss can outlast a plain one and the whirlwind is meant for the dead.
    boss.Hit(false, Part(boss, "Chest"), true, true);
    boss.Float();
    ASSERT_EQ(Effects("whirlwind").size(), 1u);
    EXPECT_LT(glm::length(Effects("whirlwind")[0]->GetTransform().GetLossyScale() - Vector3(2.0f)), 1e-4f);
}

using EnemyFire = enemytest::EnemyCaseTest<int>;

// The parameter is -1 or 1 and doubles as a sign: multiplied by it, a distance towards the enemy's
// own side comes out positive, so one set of checks serves both. On the left, a destination at x =
// -6 becomes 6 and passes the limit of 4.
TEST_P(EnemyFire, BurningEnemyRunsOffAwayFromThePlayerAtThreeTimesItsSpeed)
{
    const int side = GetParam();
    StartPlaying();
    Enemy& enemy = EnemyOnSide(0, side);
    // Taken before the fire, which changes the agent's own value.
    const float speed = enemy.Agent()->GetSpeed();
    const float x = enemy.Agent()->GetTransform().GetPosition().x;

    // The last argument leaves out the knock-down, because a fallen enemy has its agent off and
    // could not run.
    enemy.Hit(false, Part(enemy, "Chest"), true, false);
    enemy.Incinerate();

    EXPECT_EQ(enemy.CurrentHealth(), 0);
    EXPECT_TRUE(enemy.IsHarmful()) << "the fire does not knock down";
    EXPECT_EQ(MaterialOf(enemy), Material("burn").get());
    EXPECT_TRUE(AnimatorOf(enemy).GetBool("isBurning"));
    EXPECT_FLOAT_EQ(enemy.Agent()->GetSpeed(), speed * 3.0f);
    const Vector3 destination = enemy.Agent()->GetDestination();
    EXPECT_GT(destination.x * static_cast<float>(side), 4.0f) << "towards the slab's edge on its own side";
    EXPECT_EQ(Effects("death-fire").size(), 1u);
    const std::vector<engine::ParticleSystem*> trails = Effects("fire-trail");
    ASSERT_EQ(trails.size(), 1u);
    // Compared by name, as the character and the ragdoll can each hold an object called "Hips".
    EXPECT_EQ(trails[0]->GetTransform().GetParent()->GetGameObject().GetName(), "Hips");

    GameSeconds(1.0);
    EXPECT_GT((enemy.Agent()->GetTransform().GetPosition().x - x) * static_cast<float>(side), 0.5f) << "running sideways";

    // A walking arrival repeats Walk: the burning enemy turns back towards the player.
    enemy.Walk();
    // Fire leaves the dead enemy able to walk, unlike stone or ice, so `Walk` takes hold here
    // where a frozen body ignores it.
    EXPECT_TRUE(AnimatorOf(enemy).GetBool("isWalking"));
    EXPECT_LT(HorizontalDistance(enemy.Agent()->GetDestination(), m_player->GetTransform().GetPosition()), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Enemy, EnemyFire, ::testing::Values(-1, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? std::string("LeftOfThePlayer") : std::string("RightOfThePlayer");
                         });

TEST_F(EnemyTest, BurningEnemyWithNoMeshNearItsRunOffTargetCollapsesWhereItIs)
{
    LevelSettings settings;
    // With the zones moved to x = 60, even the nearer target at +15 is about 45 units from their
    // middle.
    settings.ZoneX = 60.0f; // x = +15 and -15 both lie far from the zones' ground
    StartPlaying(settings);
    Enemy& enemy = EnemyOf(0, 0);

    // This hit does not knock down, so the fall checked below can come from `Incinerate` alone.
    enemy.Hit(false, Part(enemy, "Chest"), true, false);
    enemy.Incinerate();

    EXPECT_FALSE(enemy.Agent()->IsEnabled());
    EXPECT_EQ(enemy.Puppet()->GetState(), PuppetState::Dead);
    EXPECT_FALSE(enemy.IsHarmful());
    // The collapse must leave the burn material on the body.
    EXPECT_EQ(MaterialOf(enemy), Material("burn").get());
}

/*
 * Fires pooled projectiles at enemies, obstacles, the ground and empty air, and checks what the
 * strike leaves behind. The usual path is to build a target, step the world so that its bodies are
 * in place, take a projectile from the pool, fire it and step until IsFired turns false, which
 * marks a strike or the end of its life. The pool id selects the spell, so the parameterised
 * suites pair ids with the health, materials, effects and body states expected afterwards. Time
 * advances only through these steps of 0.02 s, which makes the step counts exact durations.
 */
#include "BulletWorld.h"

#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "gameplay/Obstacle.h"

using namespace gameplaytest;

namespace
{
    /// The knock-away's change of speed with the templates' values: 50 m/s × 0.16.
    constexpr float c_KnockSpeed = 50.0f * 0.16f;

    // The search starts at the object that holds the animator and not at the enemy's root, so
    // renderers elsewhere under the enemy are left out. Gives null without an animator or without
    // a renderer below it.
    engine::Renderer* BodyRenderer(const Enemy& enemy)
    {
        const auto* animator = enemy.GetGameObject().GetComponentInChildren<engine::Animator>();
        return animator ? animator->GetGameObject().GetComponentInChildren<engine::Renderer>() : nullptr;
    }

    class BulletTest : public BulletWorld
    {
    protected:
        /// A standing enemy at z = 6 with `health`, settled into its pose.
        Enemy* StandingEnemy(int health)
        {
            Enemy* enemy = MakeEnemy({0.0f, 0.0f, 6.0f}, health);
            Step(3);
            return enemy;
        }

        /// Fires a projectile of `poolId` from 6 m in front of `part` straight at it.
        Bullet* FireAt(const std::string& poolId, const engine::Rigidbody& part)
        {
            // The position is read once, at the moment of firing, so the part must have settled
            // before. The start differs from it only in z, which makes the flight run straight
            // along +z.
            const engine::Vector3 target = part.GetTransform().GetPosition();
            Bullet* bullet = Projectile(poolId, target - engine::Vector3(0.0f, 0.0f, 6.0f));
            bullet->Fire(target);
            return bullet;
        }

        /// A free body without gravity on "Obstacle", a sphere of 5 cm radius at `position`.
        engine::Rigidbody* LooseBody(const engine::Vector3& position, float mass)
        {
            engine::GameObject* go = GetScene().CreateGameObject("Loose");
            go->SetLayer(Layer("Obstacle"));
            go->GetTransform().SetPosition(position);
            auto* body = go->AddComponent<engine::Rigidbody>();
            body->SetMass(mass);
            // Without gravity the body rests until something pushes it, so any speed measured
            // after a shot comes from the knock-away.
            body->SetUseGravity(false);
            go->AddComponent<engine::SphereCollider>()->SetRadius(0.05f);
            return body;
        }
    };
}

TEST_F(BulletTest, ProjectileThatStrikesNothingReturnsToThePoolTwoSecondsAfterFiring)
{
    Bullet* bullet = Projectile("bullet", {0.0f, 2.0f, 0.0f});
    // The aim is steeply upwards, away from the ground slab, so only the time limit can end this
    // flight.
    bullet->Fire({0.0f, 40.0f, 10.0f});
    // 99 steps are 1.98 s, just short of the two seconds; the two steps that follow bring it to
    // 2.02 s.
    Step(99);
    EXPECT_TRUE(bullet->IsFired());
    EXPECT_FALSE(InPool(*bullet));
    Step(2);
    EXPECT_TRUE(InPool(*bullet));
}

TEST_F(BulletTest, PendingEndOfLifeDoesNotPullAProjectileHandedOutAgainFromTheHand)
{
    Bullet* bullet = Projectile("bullet-glacius", {0.0f, 2.0f, 0.0f});
    bullet->Fire({0.0f, 40.0f, 10.0f});
    Step(20);
    // The player's ClearBullets returns it mid-flight; the next level hands the same copy out.
    m_pool->PoolObject(bullet);
    Bullet* again = Projectile("bullet-glacius", {0.0f, 1.5f, 0.5f});
    // The pool is set up with one copy for each projectile id, so the same object has to come
    // back; with a different one the rest of the test would prove nothing.
    ASSERT_EQ(again, bullet);
    // The first shot had flown for 0.4 s, so its two-second end falls 1.6 s after the return to
    // the pool. These 110 steps are 2.2 s and carry the copy past that moment.
    Step(110);
    EXPECT_FALSE(InPool(*bullet));
    EXPECT_TRUE(bullet->GetGameObject().ActiveSelf());
}

TEST_F(BulletTest, SweepCatchesAThinBodyAtAHundredMetresASecondAndShowsTheImpactWhereTheProjectileIs)
{
    // 2 m per step against a 2 cm wall between two step positions.
    engine::GameObject* wall = GetScene().CreateGameObject("Wall");
    // Kept inactive until the child body and its collider are complete, so whatever the obstacle
    // does on activation finds them.
    wall->SetActive(false);
    wall->AddComponent<Obstacle>();
    engine::GameObject* body = GetScene().CreateGameObject("Body", &wall->GetTransform());
    body->SetLayer(Layer("Obstacle"));
    // The wall spans z = 7.29 to 7.31. Steps of 2 m from z = 0 put the projectile at 6 and then at
    // 8, so it overlaps the wall at neither position and only the sweep between them can find it.
    body->GetTransform().SetPosition({0.0f, 2.0f, 7.3f});
    body->AddComponent<engine::Rigidbody>();
    body->AddComponent<engine::BoxCollider>()->SetSize({4.0f, 4.0f, 0.02f});
    wall->SetActive(true);
    Step();

    Bullet* bullet = Projectile("bullet", {0.0f, 2.0f, 0.0f});
    ASSERT_EQ(SetFields(*bullet, R"({"m_speed": 100})"), "");
    bullet->Fire({0.0f, 2.0f, 30.0f});
    const int steps = StepUntilDone(*bullet, 10);
    ASSERT_GT(steps, 0);
    EXPECT_TRUE(InPool(*bullet));
    ASSERT_EQ(Effects("impact-bullet"), 1);
    const auto effects = GetScene().FindObjectsOfType<engine::ParticleSystem>();
    bool beyondWall = false;
    for (const engine::ParticleSystem* effect : effects)
    {
        // The effect is expected where the projectile stands after its step, about z = 8, and not
        // at the contact near 7.3; the limit of 7.4 separates the two. Names are matched by
        // prefix, so a copy with a suffix still counts.
        if (effect->GetGameObject().GetName().rfind("impact-bullet", 0) == 0)
            beyondWall = effect->GetTransform().GetPosition().z > 7.4f;
    }
    EXPECT_TRUE(beyondWall);
    EXPECT_EQ(body->GetTransform().GetPosition(), engine::Vector3(0.0f, 2.0f, 7.3f));
}

TEST_F(BulletTest, GroundStrikeShowsTheImpactTapsTheHapticsAndReturnsWithNothingElse)
{
    // Only the difference matters, so requests made during set-up are counted first.
    const size_t taps = m_haptics->Requests().size();
    Bullet* bullet = Projectile("bullet", {0.0f, 1.0f, 0.0f});
    bullet->Fire({0.0f, 0.0f, 5.0f});
    // The path is √(5² + 1²) ≈ 5.1 m, which at 50 m/s, or 1 m per step, takes about five or six
    // steps, well within the limit of 20.
    ASSERT_GT(StepUntilDone(*bullet, 20), 0);
    EXPECT_TRUE(InPool(*bullet));
    EXPECT_EQ(Effects("impact-bullet"), 1);
    EXPECT_EQ(m_haptics->Requests().size(), taps + 1);
    EXPECT_EQ(ShownTexts(), 0);
}

// ---- Spells on enemies ----------------------------------------------------------------------------

namespace
{
    struct EnemySpellCase
    {
        const char* PoolId;
        // Counted from the 2 points the enemy has before the hit.
        int HealthAfter;
        // A survivor can be harmless too: the plain projectile's row leaves 1 point and still
        // expects false.
        bool Harmful;
        /// The body material after the hit; null where it is not the spell's mark.
        const char* Material;
        /// The lasting effect the spell spawns; null for none.
        const char* Effect;
        bool Burning;
    };

    class BulletEnemySpell : public BulletTest, public ::testing::WithParamInterface<EnemySpellCase>
    {
    };
}

TEST_P(BulletEnemySpell, StrikeOnAStandingEnemyAppliesTheSpellOfThePoolId)
{
    const EnemySpellCase& c = GetParam();
    Enemy* enemy = StandingEnemy(2);
    Bullet* bullet = FireAt(c.PoolId, *Part(*enemy, "Chest"));
    ASSERT_GT(StepUntilDone(*bullet), 0);
    EXPECT_TRUE(InPool(*bullet));
    EXPECT_EQ(enemy->CurrentHealth(), c.HealthAfter);
    EXPECT_EQ(enemy->IsHarmful(), c.Harmful);
    // The hit zone is the very rigidbody that was struck, so this also proves that the shot
    // reached the chest and no other part first.
    EXPECT_EQ(enemy->CurrentHitZone(), Part(*enemy, "Chest"));
    if (c.Material)
    {
        // This compares pointers, so it holds only if the renderer uses the same material instance
        // that the library hands out under that name.
        EXPECT_EQ(BodyRenderer(*enemy)->GetMaterial(), MaterialAsset(c.Material));
    }
    if (c.Effect)
    {
        EXPECT_EQ(Effects(c.Effect), 1) << c.Effect;
    }
    const auto* animator = enemy->GetGameObject().GetComponentInChildren<engine::Animator>();
    EXPECT_EQ(animator->GetBool("isBurning"), c.Burning);
    EXPECT_EQ(ShownTexts(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Spells, BulletEnemySpell,
    // There is no navigation mesh here, so the burning enemy, which the fire spell leaves
    // standing, finds nowhere to run and collapses.
    ::testing::Values(EnemySpellCase{"bullet-leviosa", 0, false, "materials/dead", "whirlwind", false},
                      EnemySpellCase{"bullet-petrificus", 0, false, "materials/petrify", nullptr, false},
                      EnemySpellCase{"bullet-glacius", 0, false, "materials/freeze", nullptr, false},
                      EnemySpellCase{"bullet-incendio", 0, false, "materials/burn", "fire-trail", true},
                      EnemySpellCase{"bullet", 1, false, nullptr, nullptr, false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the dashes
        // are dropped: "bullet-leviosa" becomes "bulletleviosa".
        std::string name = info.param.PoolId;
        std::erase(name, '-');
        return name;
    });

namespace
{
    struct PlainHitCase
    {
        const char* Part;
        int HealthAfter;
    };

    class BulletPlainHit : public BulletTest, public ::testing::WithParamInterface<PlainHitCase>
    {
    };
}

// Both cases start from 2 points and use the same projectile, so the struck part alone decides
// between 0 and 1.
TEST_P(BulletPlainHit, PlainProjectileKillsAnOrdinaryEnemyWithAHeadshotAndCostsOnePointElsewhere)
{
    Enemy* enemy = StandingEnemy(2);
    Bullet* bullet = FireAt("bullet", *Part(*enemy, GetParam().Part));
    ASSERT_GT(StepUntilDone(*bullet), 0);
    EXPECT_EQ(enemy->CurrentHealth(), GetParam().HealthAfter);
}

INSTANTIATE_TEST_SUITE_P(Parts, BulletPlainHit,
                         ::testing::Values(PlainHitCase{"Head", 0}, PlainHitCase{"Chest", 1}),
                         [](const auto& info) { return std::string(info.param.Part); });

namespace
{
    struct KnockOnEnemyCase
    {
        const char* PoolId;
        // Points before the hit, which decide whether the knock-away happens.
        int Health;
        bool Knocked;
    };

    class BulletKnockOnEnemy : public BulletTest, public ::testing::WithParamInterface<KnockOnEnemyCase>
    {
    };
}

TEST_P(BulletKnockOnEnemy, LooseBodiesNearTheContactAreKnockedAwayOnlyWhenTheEnemyHadMoreThanOnePoint)
{
    const KnockOnEnemyCase& c = GetParam();
    Enemy* enemy = StandingEnemy(c.Health);
    const engine::Vector3 chest = Part(*enemy, "Chest")->GetTransform().GetPosition();
    engine::RaycastHit contact;
    // The ray runs along the line the shot will take, from 6 m in front of the chest, to learn the
    // contact point beforehand. The mask limits it to body parts.
    ASSERT_TRUE(engine::Physics::Raycast(chest - engine::Vector3(0, 0, 6), {0, 0, 1}, 10.0f, contact,
                                         engine::LayerMask::GetMask("Ragdoll")));
    // Beside the swept path (10 cm radius) but inside the knock-away's 25 cm around the contact.
    engine::Rigidbody* loose = LooseBody(contact.point + engine::Vector3(0.2f, 0.0f, -0.08f), 3.0f);
    Step();
    ASSERT_NEAR(engine::math::Magnitude(loose->GetVelocity()), 0.0f, 1e-4f);
    Bullet* bullet = FireAt(c.PoolId, *Part(*enemy, "Chest"));
    ASSERT_GT(StepUntilDone(*bullet), 0);
    // The enemy dies in both cases, so the knock depends on the points it had before the hit and
    // not on whether it survives.
    EXPECT_EQ(enemy->CurrentHealth(), 0);
    if (c.Knocked)
    {
        // The speed is checked along z because the push follows the flight direction, although the
        // body lies to the side of the contact.
        EXPECT_NEAR(loose->GetVelocity().z, c_KnockSpeed, 0.2f);
    }
    else
    {
        EXPECT_NEAR(engine::math::Magnitude(loose->GetVelocity()), 0.0f, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Health, BulletKnockOnEnemy,
                         ::testing::Values(KnockOnEnemyCase{"bullet-petrificus", 2, true},
                                           KnockOnEnemyCase{"bullet-leviosa", 1, false}),
                         [](const auto& info) { return "Health" + std::to_string(info.param.Health); });

TEST_F(BulletTest, FloatingTextShowsOnEveryRagdollHitIncludingHitsOnADeadEnemy)
{
    Enemy* enemy = StandingEnemy(1);
    // The stone spell kills and freezes the body where it stands, so a second shot finds it.
    Bullet* first = FireAt("bullet-petrificus", *Part(*enemy, "Chest"));
    ASSERT_GT(StepUntilDone(*first), 0);
    ASSERT_EQ(enemy->CurrentHealth(), 0);
    EXPECT_EQ(ShownTexts(), 1);
    Bullet* second = FireAt("bullet", *Part(*enemy, "Chest"));
    ASSERT_GT(StepUntilDone(*second), 0);
    // Both texts are counted at the same moment, so the second shot has to land while the first
    // text is still showing.
    EXPECT_EQ(ShownTexts(), 2);
    EXPECT_EQ(enemy->CurrentHealth(), 0);
}

// ---- Obstacles ------------------------------------------------------------------------------------

namespace
{
    class BulletKnockAway : public BulletTest, public ::testing::WithParamInterface<float>
    {
    };
}

TEST_P(BulletKnockAway, KnockAwayChangesTheVelocityByDirectionTimesSpeedTimesForceWhateverTheMass)
{
    engine::GameObject* prop = GetScene().CreateGameObject("Prop");
    prop->SetActive(false);
    Obstacle* obstacle = prop->AddComponent<Obstacle>();
    // Set while the object is still inactive, so the obstacle is already movable when it is
    // switched on.
    ASSERT_EQ(SetFields(*obstacle, R"({"m_movable": true})"), "");
    engine::GameObject* body = GetScene().CreateGameObject("Body", &prop->GetTransform());
    body->SetLayer(Layer("Obstacle"));
    body->GetTransform().SetPosition({0.0f, 3.0f, 8.0f});
    auto* rigidbody = body->AddComponent<engine::Rigidbody>();
    rigidbody->SetMass(GetParam());
    body->AddComponent<engine::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
    prop->SetActive(true);
    Step();

    Bullet* bullet = Projectile("bullet", {0.0f, 3.0f, 0.0f});
    bullet->Fire({0.0f, 3.0f, 8.0f});
    ASSERT_GT(StepUntilDone(*bullet), 0);
    // The strike has to release the body, since a kinematic one would not take on the velocity
    // checked next.
    EXPECT_FALSE(rigidbody->IsKinematic());
    // The step after the strike adds one step of gravity and nothing else.
    EXPECT_NEAR(rigidbody->GetVelocity().z, c_KnockSpeed, 0.2f);
    EXPECT_NEAR(rigidbody->GetVelocity().x, 0.0f, 1e-3f);
    // One step of gravity is -9.81 × 0.02 ≈ -0.196 m/s.
    EXPECT_NEAR(rigidbody->GetVelocity().y, -9.81f * 0.02f, 0.05f);
}

// The masses span a factor of 100, so a push divided by mass could not give all three bodies the
// same 8 m/s. The names use ten times the mass, because 0.5 alone would be cut to 0: it becomes
// Mass5, and 50 becomes Mass500.
INSTANTIATE_TEST_SUITE_P(Masses, BulletKnockAway, ::testing::Values(0.5f, 5.0f, 50.0f),
                         [](const auto& info) { return "Mass" + std::to_string(static_cast<int>(info.param * 10)); });

namespace
{
    struct ObstacleSpellCase
    {
        const char* PoolId;
        // Whether the struck body is held fixed after the hit, although the strike frees the
        // obstacle's bodies.
        bool Kinematic;
        /// The struck crate's material after the hit; null where it keeps its own.
        const char* Material;
        const char* Effect;
        // Whether the struck body is gone 30 steps, or 0.6 s, after the hit.
        bool Shattered;
    };

    class BulletObstacleSpell : public BulletTest, public ::testing::WithParamInterface<ObstacleSpellCase>
    {
    };
}

TEST_P(BulletObstacleSpell, StrikeOnAMovableObstacleFreesItsBodiesAndAppliesTheSpellToTheStruckOne)
{
    const ObstacleSpellCase& c = GetParam();
    engine::GameObject* crates = Spawn("obstacles/crates", {0.0f, 0.0f, 6.0f});
    crates->GetTransform().SetRotation(engine::math::Identity());
    Step();
    auto* top = crates->GetTransform().Find("Crate2")->GetGameObject().GetComponent<engine::Rigidbody>();
    auto* bottom = crates->GetTransform().Find("Crate0")->GetGameObject().GetComponent<engine::Rigidbody>();
    // Remembered before the shot, for the spells that must leave the crate's material alone.
    const auto wood = top->GetGameObject().GetComponent<engine::Renderer>()->GetMaterial();
    ASSERT_TRUE(top->IsKinematic());

    Bullet* bullet = Projectile(c.PoolId, {0.0f, 1.2f, 0.0f});
    bullet->Fire(top->GetTransform().GetPosition());
    ASSERT_GT(StepUntilDone(*bullet), 0);
    EXPECT_EQ(crates->GetComponent<Obstacle>()->CurrentHitZone(), top);
    // This crate was not the one struck, so its release shows that a hit on one body frees the
    // others too.
    EXPECT_FALSE(bottom->IsKinematic());
    EXPECT_EQ(top->IsKinematic(), c.Kinematic);
    EXPECT_EQ(top->GetGameObject().GetComponent<engine::Renderer>()->GetMaterial(),
              c.Material ? MaterialAsset(c.Material) : wood);
    if (c.Effect)
    {
        EXPECT_EQ(Effects(c.Effect), 1) << c.Effect;
    }
    EXPECT_EQ(ShownTexts(), 0);
    // A shattered crate is destroyed during the coming steps, so it is watched through a Ref; the
    // raw pointer must not be used after them.
    engine::Ref<engine::Rigidbody> struck = top;
    Step(30);
    EXPECT_EQ(!struck, c.Shattered);
    EXPECT_TRUE(bottom != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Spells, BulletObstacleSpell,
    ::testing::Values(ObstacleSpellCase{"bullet-leviosa", false, nullptr, "whirlwind", false},
                      ObstacleSpellCase{"bullet-petrificus", true, "materials/petrify", nullptr, false},
                      ObstacleSpellCase{"bullet-glacius", true, "materials/freeze", nullptr, true},
                      ObstacleSpellCase{"bullet-incendio", false, "materials/burn", "death-fire", false},
                      ObstacleSpellCase{"bullet", false, nullptr, nullptr, false}),
    [](const auto& info) {
        std::string name = info.param.PoolId;
        std::erase(name, '-');
        return name;
    });

namespace
{
    class BulletFixedObstacle : public BulletTest, public ::testing::WithParamInterface<std::string>
    {
    };
}

TEST_P(BulletFixedObstacle, EveryProjectileStopsAtAFixedObstacleWhichNoSpellChanges)
{
    engine::GameObject* rock = Spawn("obstacles/rock", {0.0f, 0.0f, 6.0f});
    Step();
    auto* body = rock->GetTransform().Find("Body")->GetGameObject().GetComponent<engine::Rigidbody>();
    const engine::Vector3 before = body->GetTransform().GetPosition();
    const auto material = body->GetGameObject().GetComponent<engine::Renderer>()->GetMaterial();

    Bullet* bullet = Projectile(GetParam(), {0.0f, 0.7f, 0.0f});
    bullet->Fire(before);
    ASSERT_GT(StepUntilDone(*bullet), 0);
    EXPECT_TRUE(InPool(*bullet));
    // Forty steps are more than the 30 in which a frozen crate shatters in the suite before, so a
    // delayed change to the rock would show as well.
    Step(40);
    EXPECT_TRUE(body->IsKinematic());
    // A fixed obstacle records no hit zone, unlike the movable crates, which remember the struck
    // body.
    EXPECT_EQ(rock->GetComponent<Obstacle>()->CurrentHitZone(), nullptr);
    EXPECT_EQ(body->GetTransform().GetPosition(), before);
    EXPECT_EQ(body->GetGameObject().GetComponent<engine::Renderer>()->GetMaterial(), material);
    // Counts cannot be negative, so a sum of 0 means that none of the three effects is showing.
    EXPECT_EQ(Effects("whirlwind") + Effects("death-fire") + Effects("ice-explosion"), 0);
}

INSTANTIATE_TEST_SUITE_P(Spells, BulletFixedObstacle, ::testing::ValuesIn(c_ProjectileIds), [](const auto& info) {
    std::string name = info.param;
    std::erase(name, '-');
    return name;
});

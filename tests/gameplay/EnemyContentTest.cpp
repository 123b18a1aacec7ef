/*
 * Checks enemies right after dressing: copies of the grunt and boss templates are set up with no
 * zone and inspected part by part, then a hand-written skin with a hat shows which renderer takes
 * the hit and death materials. Both tests go through `Dressed`, so skin, puppet and health are
 * there as soon as it returns, with no level built. Random draws are covered by repetition in the
 * first test and ruled out by a single skin in the second.
 */
#include "EnemyTestSupport.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <set>
#include <string>

using enemytest::EnemyTest;

namespace
{
    /// An enemy template copied into the scene, dressed by `Setup` outside any zone.
    Enemy& Dressed(engine::GameObject& prefab)
    {
        // The copy is made through the component, so the template must carry an `Enemy` on its
        // root object.
        Enemy* enemy = engine::Instantiate(*prefab.GetComponent<Enemy>());
        enemy->Setup(nullptr);
        return *enemy;
    }
}

// One template with its expected draw. The health bounds are inclusive and both have to turn up
// among the copies: 1 and 2 for a grunt, 4 and 5 for a boss.
struct TemplateCase
{
    const char* Prefab;
    bool Boss;
    int MinHealth;
    int MaxHealth;
};

using EnemyTemplates = enemytest::EnemyCaseTest<TemplateCase>;

TEST_P(EnemyTemplates, EveryDrawnSkinDressesWithTheFivePartsTheEnemyLooksFor)
{
    const TemplateCase& c = GetParam();
    engine::GameObject* prefab = Prefab(c.Prefab);
    ASSERT_NE(prefab, nullptr);
    ASSERT_NE(prefab->GetTransform().Find("Mesh"), nullptr);
    const int ragdoll = engine::LayerMask::NameToLayer("Ragdoll");

    // Enough copies to draw both skins and the whole health range.
    std::set<std::string> skins;
    // An ordered set, so its first and last elements are the lowest and highest health drawn.
    std::set<int> healths;
    // If two outcomes are equally likely, 24 copies all miss one of them about once in 8 million
    // runs (2 / 2^24), so the checks after the loop hardly depend on luck.
    for (int i = 0; i < 24; ++i)
    {
        Enemy& enemy = Dressed(*prefab);
        EXPECT_EQ(enemy.IsBoss(), c.Boss);
        healths.insert(enemy.CurrentHealth());
        const engine::Transform* mesh = enemy.GetTransform().Find("Mesh");
        ASSERT_EQ(mesh->GetChildCount(), 1);
        skins.insert(mesh->GetChild(0)->GetGameObject().GetName());

        ASSERT_NE(enemy.Puppet(), nullptr);
        engine::Transform* character = enemy.Puppet()->GetTargetRoot();
        ASSERT_NE(character, nullptr);
        const auto* animator = character->GetGameObject().GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_TRUE(animator->HasParameter("isWalking") && animator->HasParameter("isBurning"));
        EXPECT_EQ(enemy.Puppet()->MuscleCount(), 11);
        ASSERT_NE(enemy.Puppet()->GetBody("Hips"), nullptr);
        EXPECT_NE(enemy.GetComponentInChildren<engine::PuppetBehaviour>(), nullptr);

        // Asks for any renderer and casts afterwards, so a prop found before the body gives null
        // here; a search for the skinned type alone would hide it.
        auto* body = dynamic_cast<engine::SkinnedMeshRenderer*>(character->GetGameObject().GetComponentInChildren<engine::Renderer>());
        ASSERT_NE(body, nullptr) << "the body is drawn by one renderer on the character";
        EXPECT_NE(body->GetMaterial(), nullptr);
        for (int p = 0; p < body->PartCount(); ++p)
            EXPECT_NE(body->PartBone(p), nullptr) << body->GetParts()[static_cast<size_t>(p)].Bone;

        int heads = 0;
        for (engine::Collider* collider : enemy.Puppet()->GetComponentsInChildren<engine::Collider>())
        {
            EXPECT_EQ(collider->GetGameObject().GetLayer(), ragdoll);
            heads += collider->GetGameObject().GetName().find("Head") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(heads, 1);
        // Destruction is only queued, so a frame has to pass before the next copy is made, or
        // dressed copies would pile up in the scene.
        engine::Destroy(&enemy.GetGameObject());
        Frames(1);
    }
    EXPECT_GE(skins.size(), 2u);
    EXPECT_EQ(*healths.begin(), c.MinHealth);
    EXPECT_EQ(*healths.rbegin(), c.MaxHealth);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

// Case names come from the boss flag alone and GoogleTest needs them unique, so a second grunt or
// boss row would need another naming rule.
INSTANTIATE_TEST_SUITE_P(Enemy, EnemyTemplates,
                         ::testing::Values(TemplateCase{"enemies/grunt", false, 1, 2}, TemplateCase{"enemies/boss", true, 4, 5}),
                         [](const ::testing::TestParamInfo<TemplateCase>& info) {
                             return info.param.Boss ? std::string("Boss") : std::string("Grunt");
                         });

TEST_F(EnemyTest, BodyColoursGoToTheSkinnedBodyNotToAPropRendererFoundBeforeIt)
{
    // A skin whose character carries a hat, listed before the body.
    engine::GameObject* skin = Template(R"({"name": "HattedSkin", "children": [
        {"name": "Character", "components": [{"type": "Animator",
            "m_parameters": [{"Name": "isWalking"}, {"Name": "isBurning"}]}],
         "children": [
            {"name": "Hat", "components": [{"type": "MeshRenderer", "m_material": {"asset": "materials/wood"}}]},
            {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "m_material": {"asset": "materials/enemy-skin"}}]},
            {"name": "Hips"}]},
        {"name": "RagdollRig", "components": [{"type": "RagdollPuppet", "m_targetRoot": {"path": "Character"},
            "m_mode": "Kinematic"}],
         "children": [{"name": "Hips", "layer": "Ragdoll", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]},
        {"name": "Behaviours", "children": [{"name": "Puppet", "components": [{"type": "PuppetBehaviour"}]}]}]})");
    ASSERT_NE(skin, nullptr);
    // The grunt below names its skin by this key, so the skin has to be registered before the
    // grunt is dressed.
    m_resolver.AddPrefab("test/hatted-skin", skin);
    // A least health of 2 lets the enemy survive the one-point body hit below, so that it shows
    // the hit material before the dead one.
    engine::GameObject* prefab = Template(R"({"name": "HattedGrunt", "components": [{"type": "Enemy",
        "m_skins": [{"prefab": "test/hatted-skin"}], "m_health": {"min": 2, "max": 3},
        "m_deadMaterial": {"asset": "materials/dead"}, "m_hitMaterial": {"asset": "materials/hit"}}],
        "children": [{"name": "Mesh"}]})");
    ASSERT_NE(prefab, nullptr);

    Enemy& enemy = Dressed(*prefab);
    engine::Transform* character = enemy.Puppet()->GetTargetRoot();
    engine::Renderer* hat = character->Find("Hat")->GetGameObject().GetComponent<engine::Renderer>();
    engine::Renderer* body = character->Find("Body")->GetGameObject().GetComponent<engine::Renderer>();
    const std::shared_ptr<engine::Material> hatMaterial = hat->GetMaterial();

    enemy.Hit(false, enemy.Puppet()->GetBody("Hips"), false, true);
    EXPECT_EQ(body->GetMaterial().get(), Material("hit").get()) << "the flash is on the body";
    EXPECT_EQ(hat->GetMaterial().get(), hatMaterial.get());
    // Dies in the same frame as the hit, with the flash still on: the dead material has to replace
    // it.
    enemy.Die();
    EXPECT_EQ(body->GetMaterial().get(), Material("dead").get());
    EXPECT_EQ(hat->GetMaterial().get(), hatMaterial.get());
}

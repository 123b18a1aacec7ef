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
        Enemy* enemy = engine::Instantiate(*prefab.GetComponent<Enemy>());
        enemy->Setup(nullptr);
        return *enemy;
    }
}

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
    std::set<int> healths;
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
        engine::Destroy(&enemy.GetGameObject());
        Frames(1);
    }
    EXPECT_GE(skins.size(), 2u);
    EXPECT_EQ(*healths.begin(), c.MinHealth);
    EXPECT_EQ(*healths.rbegin(), c.MaxHealth);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Enemy, EnemyTemplates,
                         ::testing::Values(TemplateCase{"enemies/grunt", false, 1, 2}, TemplateCase{"enemies/boss", true, 4, 5}),
                         [](const ::testing::TestParamInfo<TemplateCase>& info) {
                             return info.param.Boss ? std::string("Boss") : std::string("Grunt");
                         });

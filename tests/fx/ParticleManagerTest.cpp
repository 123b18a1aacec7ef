#include "fx/ParticleManager.h"

#include "FxTestSupport.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using engine::ParticleStopAction;
using engine::ParticleSystem;
using engine::Vector3;
using Vexa::FX::Particles::ParticleData;
using Vexa::FX::Particles::ParticleManager;

namespace
{
    /// A registry in the scene and effect templates built in the template store: a one-shot
    /// burst of two particles that live 0.25 s.
    class ParticleManagerTest : public fxtest::FxTest
    {
    protected:
        ParticleSystem* Template(const char* name, int burst = 2)
        {
            engine::GameObject* go = m_engine.GetTemplates().CreateGameObject(name);
            auto* ps = go->AddComponent<ParticleSystem>();
            ps->Main().Looping = false;
            ps->Main().Duration = 0.1f;
            ps->Main().StartLifetime = {0.25f, 0.25f};
            ps->Emission().RateOverTime = 0.0f;
            ps->Emission().Bursts.push_back({0.0f, burst, 1, 0.01f});
            return ps;
        }

        ParticleManager* Registry(std::vector<ParticleData> entries)
        {
            engine::GameObject* go = GetScene().CreateGameObject("ParticleManager");
            go->GetTransform().SetPosition(Vector3(0.0f, 10.0f, 0.0f));
            go->SetActive(false);
            auto* manager = go->AddComponent<ParticleManager>();
            manager->m_particlesList = std::move(entries);
            go->SetActive(true);
            return manager;
        }
    };

    constexpr const char* c_NotRegistered = " is not registered in ParticleIds file";
}

TEST_F(ParticleManagerTest, SpawnAtAPointIsAChildOfTheRegistryThereWithNoRotation)
{
    ParticleSystem* tpl = Template("whirlwind");
    tpl->GetTransform().SetLocalRotation(engine::math::Euler(0.0f, 45.0f, 0.0f));
    ParticleManager* registry = Registry({{"whirlwind", tpl}});
    ParticleSystem* copy = registry->CreateParticle("whirlwind", Vector3(1.0f, 2.0f, 3.0f), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tpl);
    EXPECT_EQ(copy->GetTransform().GetParent(), &registry->GetTransform());
    const Vector3 p = copy->GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_NEAR(engine::math::Angle(copy->GetTransform().GetRotation(), engine::math::Identity()), 0.0f, 1e-3f);
    EXPECT_EQ(copy->Main().StopAction, ParticleStopAction::None);
}

TEST_F(ParticleManagerTest, SelfDestructingCopyGoesAfterItsLastParticleAndAPlainOneStays)
{
    ParticleSystem* tpl = Template("ice-explosion");
    ParticleManager* registry = Registry({{"ice-explosion", tpl}});
    engine::Ref<ParticleSystem> gone = registry->CreateParticle("ice-explosion", Vector3(0.0f), true);
    engine::Ref<ParticleSystem> kept = registry->CreateParticle("ice-explosion", Vector3(0.0f), false);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->Main().StopAction, ParticleStopAction::Destroy);
    // The copies play as the template does, from the moment they exist.
    m_engine.RunFrames(1);
    EXPECT_EQ(gone->ParticleCount(), 2);
    m_engine.RunFrames(30);
    EXPECT_FALSE(gone);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->IsPlaying());
    // The template itself never plays.
    EXPECT_EQ(tpl->ParticleCount(), 0);
}

TEST_F(ParticleManagerTest, SpawnUnderAParentResetsScaleAndRotationWhateverTheTemplateHad)
{
    ParticleSystem* tpl = Template("fire-trail");
    tpl->GetTransform().SetLocalScale(Vector3(3.0f));
    tpl->GetTransform().SetLocalRotation(engine::math::Euler(30.0f, 60.0f, 0.0f));
    tpl->GetTransform().SetLocalPosition(Vector3(7.0f));
    ParticleManager* registry = Registry({{"fire-trail", tpl}});
    engine::GameObject* hips = GetScene().CreateGameObject("Hips");
    hips->GetTransform().SetPosition(Vector3(5.0f, 1.0f, 0.0f));
    hips->GetTransform().SetLocalScale(Vector3(2.0f));

    ParticleSystem* copy = registry->CreateParticle("fire-trail", &hips->GetTransform(), Vector3(0.0f, 0.5f, 0.0f), true);
    ASSERT_NE(copy, nullptr);
    engine::Transform& t = copy->GetTransform();
    EXPECT_EQ(t.GetParent(), &hips->GetTransform());
    EXPECT_FLOAT_EQ(t.GetLocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(t.GetLocalPosition().y, 0.5f);
    EXPECT_FLOAT_EQ(t.GetLocalPosition().x, 0.0f);
    EXPECT_NEAR(engine::math::Angle(t.GetLocalRotation(), engine::math::Identity()), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(t.GetPosition().y, 2.0f);
    EXPECT_EQ(copy->Main().StopAction, ParticleStopAction::Destroy);
    // It goes with its parent.
    engine::Ref<ParticleSystem> ref(copy);
    engine::Destroy(hips);
    m_engine.RunFrames(1);
    EXPECT_FALSE(ref);
}

TEST_F(ParticleManagerTest, IdWithAnEntryButMissingFromTheListWarnsAndGivesNone)
{
    ParticleSystem* tpl = Template("sparkles");
    ParticleManager* registry = Registry({{"sparkles", tpl}});
    EXPECT_EQ(registry->CreateParticle("sparkles", Vector3(0.0f), true), nullptr);
    EXPECT_TRUE(m_log.Contains(std::string("sparkles") + c_NotRegistered, engine::LogLevel::Warning));
    EXPECT_EQ(registry->GetTransform().GetChildCount(), 0);
}

TEST_F(ParticleManagerTest, ListedIdWithoutAnEntryGivesNoneSilently)
{
    ParticleManager* registry = Registry({{"whirlwind", Template("whirlwind")}});
    EXPECT_EQ(registry->GetParticlePrefab("death-fire"), nullptr);
    EXPECT_EQ(registry->CreateParticle("death-fire", Vector3(0.0f), true), nullptr);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 0);
}

TEST_F(ParticleManagerTest, FirstOfTwoEntriesWithTheSameIdWins)
{
    ParticleSystem* first = Template("death-fire", 3);
    ParticleSystem* second = Template("death-fire", 9);
    ParticleManager* registry = Registry({{"death-fire", first}, {"death-fire", second}});
    EXPECT_EQ(registry->GetParticlePrefab("death-fire"), first);
    ParticleSystem* copy = registry->CreateParticle("death-fire", Vector3(0.0f), true);
    m_engine.RunFrames(1);
    EXPECT_EQ(copy->ParticleCount(), 3);
}

TEST_F(ParticleManagerTest, IdsAreCaseSensitive)
{
    ParticleManager* registry = Registry({{"whirlwind", Template("whirlwind")}});
    EXPECT_EQ(registry->GetParticlePrefab("Whirlwind"), nullptr);
    EXPECT_TRUE(m_log.Contains(std::string("Whirlwind") + c_NotRegistered, engine::LogLevel::Warning));
}

TEST_F(ParticleManagerTest, WithoutTheIdListItSaysSoAndEveryLookupWarns)
{
    coretest::TempFolder empty;
    UseContent(empty.Path());
    ParticleManager* registry = Registry({{"whirlwind", Template("whirlwind")}});
    EXPECT_TRUE(m_log.Contains("ParticleIds file not found in Resources", engine::LogLevel::Info));
    EXPECT_EQ(registry->CreateParticle("whirlwind", Vector3(0.0f), true), nullptr);
    EXPECT_TRUE(m_log.Contains(std::string("whirlwind") + c_NotRegistered, engine::LogLevel::Warning));
}

TEST_F(ParticleManagerTest, IsReachedThroughItsSingleInstance)
{
    ParticleManager* registry = Registry({});
    EXPECT_EQ(ParticleManager::Instance(), registry);
}

/*
 * Spawns the effects listed in the ParticleIds resource through the registry prefab and runs them
 * long enough to tell one-shot effects from looping ones. It then loads the floating text and
 * haptic prefabs and looks for their components. The content folder is the input, so a bad content
 * edit can fail these tests without a code change.
 */
#include "fx/HeadshotText.h"
#include "fx/HapticManager.h"
#include "fx/ParticleManager.h"

#include "FxTestSupport.h"

#include "engine/assets/Resources.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TextLabel.h"
#include "engine/scene/GameObject.h"

#include <string>

using Vexa::FX::Particles::ParticleManager;

namespace
{
    class FxContentTest : public fxtest::FxTest
    {
    };
}

TEST_F(FxContentTest, EveryListedParticleIdSpawnsAnEffectThatEndsByItselfOrLoops)
{
    engine::GameObject* tpl = Prefab("fx/particle-registry");
    ASSERT_NE(tpl, nullptr);
    engine::GameObject* go = engine::Instantiate(*tpl);
    auto* registry = go->GetComponent<ParticleManager>();
    ASSERT_NE(registry, nullptr);
    auto ids = engine::Resources::Load<Vexa::FX::ParticleIds>("ParticleIds");
    ASSERT_TRUE(ids);
    // The ids the game's code names must be there.
    for (const char* required : {"whirlwind", "ice-explosion", "death-fire", "fire-trail"})
        EXPECT_TRUE(ids->Exists(required)) << required;
    std::vector<engine::Ref<engine::ParticleSystem>> spawned;
    for (const std::string& id : ids->Ids)
    {
        engine::ParticleSystem* copy = registry->CreateParticle(id, engine::Vector3(0.0f), true);
        ASSERT_NE(copy, nullptr) << id;
        spawned.emplace_back(copy);
    }
    // Particles must be seen early on, or an effect that emits nothing would pass the later check
    // for zero particles.
    m_engine.RunFrames(10);
    for (auto& ps : spawned)
        EXPECT_GT(ps->ParticleCount(), 0) << ps->GetGameObject().GetName();
    m_engine.RunFrames(60 * 8);
    for (auto& ps : spawned)
    {
        // One-shot effects have stopped and switched themselves off; only looping ones burn on.
        ASSERT_TRUE(ps);
        // One comparison covers both kinds: a looping effect must still be active and a one-shot
        // must be inactive.
        EXPECT_EQ(ps->GetGameObject().ActiveInHierarchy(), ps->Main().Looping) << ps->GetGameObject().GetName();
        if (!ps->Main().Looping)
        {
            EXPECT_EQ(ps->ParticleCount(), 0) << ps->GetGameObject().GetName();
        }
    }
    // The log is checked last, so it also covers warnings raised while the effects ran and ended.
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(FxContentTest, HeadshotTextAndHapticManagerPrefabsLoad)
{
    engine::GameObject* text = Prefab("fx/headshot-text");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetComponent<HeadshotText>(), nullptr);
    ASSERT_NE(text->GetComponent<engine::TextLabel>(), nullptr);
    EXPECT_EQ(text->GetComponent<HeadshotText>()->GetPoolId(), "headshot-text");
    engine::GameObject* haptics = Prefab("fx/haptic-manager");
    ASSERT_NE(haptics, nullptr);
    EXPECT_NE(haptics->GetComponent<Vexa::FX::HapticManager>(), nullptr);
}

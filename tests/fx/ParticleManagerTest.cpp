/*
 * Exercises the particle registry inside the running engine: effect templates are built in code,
 * listed in a registry object and requested by id, and the copies that come back are watched frame
 * by frame. Templates are made before the registry, because its entries hold pointers to them. The
 * usual cycle is to request a copy, run frames until its particles have died, and then check
 * whether it was switched off, handed out again or lost with its parent. The captured log tells
 * two failed lookups apart: an unlisted id warns, while a listed id without an entry stays silent.
 */
#include "fx/ParticleManager.h"

#include "FxTestSupport.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <vector>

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
        // The emission rate is zero, so the burst is the only source of particles and a test can
        // expect ParticleCount to equal `burst` one frame after a copy starts.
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

        // The object stays inactive until the entries are in place, so whatever the component does
        // on becoming active finds its list filled.
        ParticleManager* Registry(std::vector<ParticleData> entries)
        {
            engine::GameObject* go = GetScene().CreateGameObject("ParticleManager");
            // The height separates world from local coordinates: a copy requested at y = 2 would
            // end up at y = 12 if the point were taken as local to the registry.
            go->GetTransform().SetPosition(Vector3(0.0f, 10.0f, 0.0f));
            go->SetActive(false);
            auto* manager = go->AddComponent<ParticleManager>();
            manager->m_particlesList = std::move(entries);
            go->SetActive(true);
            return manager;
        }
    };

    // Tail of the warning for an id that is not in the list. Tests put the requested id in front
    // of it, so a match also proves which id was reported.
    constexpr const char* c_NotRegistered = " is not registered in ParticleIds file";
}

TEST_F(ParticleManagerTest, SpawnAtAPointIsAChildOfTheRegistryThereWithNoRotation)
{
    ParticleSystem* tpl = Template("whirlwind");
    // The turn gives the rotation check below its meaning: a copy that kept the template's 45
    // degrees would be far outside the tolerance.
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
    // The last argument was `false`, so nothing is to happen to the copy when it stops; the next
    // test shows such a copy still active afterwards.
    EXPECT_EQ(copy->Main().StopAction, ParticleStopAction::None);
}

TEST_F(ParticleManagerTest, SelfRemovingCopyIsSwitchedOffAfterItsLastParticleAndAPlainOneStays)
{
    ParticleSystem* tpl = Template("ice-explosion");
    ParticleManager* registry = Registry({{"ice-explosion", tpl}});
    // Held as a Ref because a Ref tests false once its object is destroyed, which lets the later
    // checks tell a switched-off copy from a destroyed one.
    engine::Ref<ParticleSystem> gone = registry->CreateParticle("ice-explosion", Vector3(0.0f), true);
    engine::Ref<ParticleSystem> kept = registry->CreateParticle("ice-explosion", Vector3(0.0f), false);
    ASSERT_TRUE(gone);
    ASSERT_NE(gone.Get(), kept.Get());
    // The copies play as the template does, from the moment they exist.
    m_engine.RunFrames(1);
    EXPECT_EQ(gone->ParticleCount(), 2);
    // Thirty more frames outlast both the 0.1 s duration and the 0.25 s lifetime, so the two
    // copies have stopped by the time they are compared.
    m_engine.RunFrames(30);
    // Out of sight once stopped, kept for the next request; the plain copy stays on.
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(gone->ParticleCount(), 0);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->GetGameObject().ActiveSelf());
    EXPECT_FALSE(kept->IsPlaying());
    // The template itself never plays.
    EXPECT_EQ(tpl->ParticleCount(), 0);
}

// Replays one random state for a reused copy and for a new one and compares their particles. The
// first use ends with a changed scale and a foreign parent, so anything left over from it would
// show in the reused copy.
TEST_F(ParticleManagerTest, StoppedCopyIsHandedOutAgainAndPlaysExactlyAsAFreshOne)
{
    ParticleSystem* tpl = Template("ice-explosion", 5);
    // Speed and size are ranges so that the particles depend on the random draws; with fixed
    // values the comparison at the end would match whatever was drawn.
    tpl->Main().StartSpeed = {1.0f, 4.0f};
    tpl->Main().StartSize = {0.1f, 0.9f};
    tpl->Main().SimulationSpace = engine::ParticleSimulationSpace::World;
    tpl->GetTransform().SetLocalScale(Vector3(1.5f));
    ParticleManager* registry = Registry({{"ice-explosion", tpl}});
    engine::GameObject* hips = GetScene().CreateGameObject("Hips");
    hips->GetTransform().SetPosition(Vector3(4.0f, 1.0f, 2.0f));

    // Played once, moved and rescaled under another parent, stopped.
    engine::Ref<ParticleSystem> first = registry->CreateParticle("ice-explosion", Vector3(0.0f), true);
    ASSERT_TRUE(first);
    first->GetTransform().SetLocalScale(Vector3(2.0f));
    first->GetTransform().SetParent(&hips->GetTransform(), true);
    m_engine.RunFrames(31);
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->GetGameObject().ActiveInHierarchy());

    // The buffer has room for 8 particles while the burst makes 5, so surplus ones would show in
    // the size check. GetParticles returns how many it filled, and the vector is cut to that
    // number.
    const auto playOnce = [&](ParticleSystem* copy) {
        std::vector<engine::Particle> out(8);
        m_engine.RunFrames(1);
        out.resize(static_cast<size_t>(copy->GetParticles(out)));
        return out;
    };
    // Taken before the request and not just before the frame, so that draws made while a copy is
    // being handed out are replayed as well.
    const engine::Random::State seed = engine::Random::GetState();
    ParticleSystem* again = registry->CreateParticle("ice-explosion", Vector3(1.0f, 2.0f, 3.0f), true);
    EXPECT_EQ(again, first.Get());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(again->GetTransform().GetParent(), &registry->GetTransform());
    EXPECT_FLOAT_EQ(again->GetTransform().GetLocalScale().x, 1.5f);
    EXPECT_FLOAT_EQ(again->GetTransform().GetPosition().z, 3.0f);
    const std::vector<engine::Particle> reused = playOnce(again);

    // A second request while the first copy plays makes a new copy; from the same draws it
    // shows the same particles.
    engine::Random::SetState(seed);
    ParticleSystem* fresh = registry->CreateParticle("ice-explosion", Vector3(1.0f, 2.0f, 13.0f), true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, again);
    const std::vector<engine::Particle> made = playOnce(fresh);
    // Both sizes are asserted before the loop, because it uses one index for the two vectors.
    ASSERT_EQ(reused.size(), 5u);
    ASSERT_EQ(made.size(), reused.size());
    for (size_t i = 0; i < made.size(); ++i)
    {
        EXPECT_FLOAT_EQ(made[i].StartSize, reused[i].StartSize) << i;
        EXPECT_NEAR(glm::length(made[i].Velocity - reused[i].Velocity), 0.0f, 1e-5f) << i;
        // In world simulation space the particle positions include the place of the copy, so the
        // distance between the two requests, 13 - 3 = 10 in z, is taken off first.
        EXPECT_NEAR(glm::length(made[i].Position - reused[i].Position - Vector3(0.0f, 0.0f, 10.0f)), 0.0f, 1e-4f) << i;
    }
}

TEST_F(ParticleManagerTest, SpawnUnderAParentResetsScaleAndRotationWhateverTheTemplateHad)
{
    ParticleSystem* tpl = Template("fire-trail");
    // Scale, rotation and position all differ from what the copy should have, so a value inherited
    // from the template cannot pass unnoticed.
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
    // The requested offset is local to the parent, so its scale applies: 1 + 2 × 0.5 = 2.
    EXPECT_FLOAT_EQ(t.GetPosition().y, 2.0f);
    // It goes with its parent, and is not handed out again.
    engine::Ref<ParticleSystem> ref(copy);
    engine::Destroy(hips);
    // The destruction is given one frame to take effect before the Ref is tested.
    m_engine.RunFrames(1);
    EXPECT_FALSE(ref);
    ParticleSystem* next = registry->CreateParticle("fire-trail", Vector3(0.0f), true);
    ASSERT_NE(next, nullptr);
    m_engine.RunFrames(1);
    EXPECT_EQ(next->ParticleCount(), 2);
}

// An entry alone is not enough: the id must also be in the id list. The child count of 0 shows
// that the refused request leaves no copy behind under the registry.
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
    // The count covers both calls above, so neither GetParticlePrefab nor CreateParticle may warn
    // for a listed id.
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 0);
}

TEST_F(ParticleManagerTest, FirstOfTwoEntriesWithTheSameIdWins)
{
    // The different burst sizes identify the source of a copy, which is a new object and cannot be
    // compared with the templates by pointer: 3 particles mean the first entry, 9 the second.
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
    // Has to come before Registry, because the message about the absent list is expected in the
    // log as soon as the registry exists.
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

TEST_F(ParticleManagerTest, WarmingPutsAsideAsManyCopiesAsWereOutAtOnceWithoutDrawingRandomNumbers)
{
    ParticleSystem* tpl = Template("fire-trail");
    tpl->Main().Looping = true;
    ParticleManager* registry = Registry({{"fire-trail", tpl}});
    // One is fewer than the three copies that will be out at once, so the 3 expected below can
    // come only from the observed peak and not from this setting.
    registry->m_warmCopies = 1;
    engine::GameObject* hips = GetScene().CreateGameObject("Hips");
    // Three flames burn on with their enemy and go with it.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(registry->CreateParticle("fire-trail", &hips->GetTransform(), Vector3(0.0f), true), nullptr);
    engine::Destroy(hips);
    m_engine.RunFrames(1);

    // Comparing the draw count proves that warming does not shift the random sequence that later
    // effects draw from.
    const uint64_t draws = engine::Random::DrawCount();
    registry->Warm();
    // The second call finds enough copies already aside and must add none, or more than three
    // would be counted below.
    registry->Warm();
    EXPECT_EQ(engine::Random::DrawCount(), draws);
    std::vector<ParticleSystem*> aside;
    // The `true` includes inactive objects; without it the switched-off copies would be missed.
    for (engine::Transform* child : registry->GetTransform().Children())
        child->GetGameObject().GetComponentsInChildren<ParticleSystem>(aside, true);
    ASSERT_EQ(aside.size(), 3u);
    for (ParticleSystem* copy : aside)
    {
        EXPECT_FALSE(copy->GetGameObject().ActiveInHierarchy());
        EXPECT_EQ(copy->ParticleCount(), 0);
    }

    // The next three requests take those, and they play.
    std::vector<ParticleSystem*> handed;
    for (int i = 0; i < 3; ++i)
        handed.push_back(registry->CreateParticle("fire-trail", Vector3(0.0f), true));
    m_engine.RunFrames(1);
    for (ParticleSystem* copy : handed)
    {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(std::find(aside.begin(), aside.end(), copy), aside.end());
        EXPECT_EQ(copy->GetTransform().GetParent(), &registry->GetTransform());
        EXPECT_EQ(copy->ParticleCount(), 2);
    }
}

/*
 * Checks what engine::Instantiate makes of an object tree: which references are redirected into
 * the copy, which data is carried over, and whether the copy lives on its own. Two tests build
 * their source in the engine's template scene, and the last copies an object of the running scene.
 * Launcher supplies the references, and its Reflect names the fields the copy goes through.
 */
#include "support/SceneTest.h"

using scenetest::LifecycleProbe;

namespace
{
    /// A component with references of every kind the copy must treat: inside the tree, outside it,
    /// to a component, and in a list.
    class Launcher : public engine::Behaviour
    {
    public:
        engine::Ref<engine::GameObject> m_muzzle;
        engine::Ref<engine::GameObject> m_target;
        engine::Ref<LifecycleProbe> m_probe;
        std::vector<engine::Ref<engine::GameObject>> m_points;
        float m_speed = 1.0f;
        // Left out of Reflect, so a copy holds the initial 0 whatever the source holds.
        int m_notCopied = 0;

        static void Reflect(engine::TypeBuilder<Launcher>& b)
        {
            b.Field("m_muzzle", &Launcher::m_muzzle);
            b.Field("m_target", &Launcher::m_target);
            b.Field("m_probe", &Launcher::m_probe);
            b.Field("m_points", &Launcher::m_points);
            b.Field("m_speed", &Launcher::m_speed);
        }
    };

    class Instantiate : public scenetest::SceneTest
    {
    protected:
        // The base fixture is constructed first and the test body runs last, so Launcher is
        // registered before a body adds or copies one.
        Instantiate() { engine::TypeRegistry::Get().RegisterComponent<Launcher>("Launcher"); }
    };
}

TEST_F(Instantiate, ReferencesInsideTheCopiedTreeFollowTheCopyAndOutsideOnesAreKept)
{
    engine::GameObject* target = GetScene().CreateGameObject("Player");
    engine::Scene& templates = m_engine.GetTemplates();
    engine::GameObject* prefab = templates.CreateGameObject("Tower");
    engine::GameObject* muzzle = templates.CreateGameObject("Muzzle", &prefab->GetTransform());
    engine::GameObject* point = templates.CreateGameObject("Point", &muzzle->GetTransform());
    auto* probe = muzzle->AddComponent<LifecycleProbe>();
    auto* launcher = prefab->AddComponent<Launcher>();
    launcher->m_muzzle = muzzle;
    launcher->m_target = target;
    launcher->m_probe = probe;
    // One entry lies inside the tree and one outside, so the list has to be treated entry by
    // entry: point is swapped for its copy while target stays.
    launcher->m_points = {point, target};
    launcher->m_speed = 7.5f;
    launcher->m_notCopied = 3;

    engine::GameObject* copy = engine::Instantiate(*prefab);
    auto* copied = copy->GetComponent<Launcher>();

    ASSERT_NE(copied, nullptr);
    engine::Transform* copyMuzzle = copy->GetTransform().Find("Muzzle");
    ASSERT_NE(copyMuzzle, nullptr);
    EXPECT_EQ(copied->m_muzzle.Get(), &copyMuzzle->GetGameObject());
    EXPECT_EQ(copied->m_target.Get(), target);
    // A component reference follows as well: it must name the probe on the copied muzzle, not the
    // one on the template's.
    EXPECT_EQ(copied->m_probe.Get(), copyMuzzle->GetGameObject().GetComponent<LifecycleProbe>());
    ASSERT_EQ(copied->m_points.size(), 2u);
    EXPECT_EQ(copied->m_points[0].Get(), &copy->GetTransform().Find("Muzzle/Point")->GetGameObject());
    EXPECT_EQ(copied->m_points[1].Get(), target);
    EXPECT_EQ(copied->m_speed, 7.5f);
    EXPECT_EQ(copied->m_notCopied, 0) << "only registered fields are copied";
    EXPECT_EQ(launcher->m_muzzle.Get(), muzzle) << "the template is untouched";
}

TEST_F(Instantiate, CopyKeepsNamesLayersActiveFlagsAndLocalPlacement)
{
    engine::Scene& templates = m_engine.GetTemplates();
    engine::GameObject* prefab = templates.CreateGameObject("Enemy");
    prefab->SetLayer(8);
    prefab->GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    engine::GameObject* hidden = templates.CreateGameObject("Shield", &prefab->GetTransform());
    hidden->SetActive(false);

    engine::GameObject* parent = GetScene().CreateGameObject("Zone");
    parent->GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    engine::GameObject* copy = engine::Instantiate(*prefab, &parent->GetTransform());

    EXPECT_EQ(copy->GetName(), "Enemy");
    EXPECT_EQ(copy->GetLayer(), 8);
    EXPECT_EQ(copy->GetTransform().GetParent(), &parent->GetTransform());
    // The local position is kept under the new parent, not the world position: 10 from Zone plus 1
    // from the copy gives 11.
    EXPECT_FLOAT_EQ(copy->GetTransform().GetPosition().x, 11.0f);
    engine::Transform* shield = copy->GetTransform().Find("Shield");
    ASSERT_NE(shield, nullptr);
    EXPECT_FALSE(shield->GetGameObject().ActiveSelf());
    // The source sits in the template scene, but being a template must not pass to the copy.
    EXPECT_FALSE(copy->IsTemplate());
}

TEST_F(Instantiate, CopyOfALiveObjectIsIndependentOfIt)
{
    engine::GameObject* original = GetScene().CreateGameObject("Orig");
    original->AddComponent<LifecycleProbe>();
    engine::GameObject* copy = engine::Instantiate(*original);
    // A handle tests false once its object is destroyed, so this one shows whether the copy
    // outlives the original.
    engine::Ref<engine::GameObject> copyHandle(copy);

    engine::DestroyImmediate(original);

    EXPECT_TRUE(copyHandle);
    EXPECT_NE(copy->GetComponent<LifecycleProbe>(), nullptr);
}

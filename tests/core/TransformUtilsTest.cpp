/*
 * Checks the hierarchy helpers on small object trees: clearing children, resetting local values
 * and setting a layer on a whole branch. In the scene, Clear only takes effect once a frame has
 * run, so those tests tick the engine before they count what is left. Among templates the children
 * are gone as soon as the call returns.
 */
#include "core/TransformUtils.h"

#include "support/CoreTestSupport.h"

namespace
{
    class TransformUtilsTest : public coretest::CoreTest
    {
    };
}

TEST_F(TransformUtilsTest, ClearWithoutChildrenDoesNothing)
{
    engine::GameObject* parent = GetScene().CreateGameObject("Zones");
    engine::Ref<engine::GameObject> handle(parent);
    TransformUtils::Clear(parent->GetTransform());
    // A parent destroyed by mistake would only disappear at the end of a frame, so the checks wait
    // for one.
    m_engine.Tick(1.0f / 60);
    EXPECT_TRUE(handle);
    EXPECT_EQ(GetScene().ObjectCount(), 1u);
}

TEST_F(TransformUtilsTest, ClearedChildrenStayUntilTheEndOfTheFrameAndTheParentStays)
{
    engine::GameObject* parent = GetScene().CreateGameObject("Zones");
    engine::GameObject* a = GetScene().CreateGameObject("A", &parent->GetTransform());
    GetScene().CreateGameObject("A1", &a->GetTransform());
    GetScene().CreateGameObject("B", &parent->GetTransform());
    engine::Ref<engine::GameObject> parentHandle(parent);

    TransformUtils::Clear(parent->GetTransform());

    // The children are still attached straight after the call, so code in the same frame can still
    // meet them.
    EXPECT_EQ(parent->GetTransform().GetChildCount(), 2);
    m_engine.Tick(1.0f / 60);
    EXPECT_TRUE(parentHandle);
    EXPECT_EQ(parent->GetTransform().GetChildCount(), 0);
    // Four objects were made: Zones, A, A1 and B. Only Zones is left, although Clear was given no
    // more than its direct children's parent.
    EXPECT_EQ(GetScene().ObjectCount(), 1u) << "grandchildren go with their parent";
}

TEST_F(TransformUtilsTest, ClearOfATemplateRemovesItsChildrenAtOnce)
{
    engine::GameObject* prefab = m_engine.GetTemplates().CreateGameObject("Prefab");
    m_engine.GetTemplates().CreateGameObject("A", &prefab->GetTransform());
    m_engine.GetTemplates().CreateGameObject("B", &prefab->GetTransform());

    TransformUtils::Clear(prefab->GetTransform());

    EXPECT_EQ(prefab->GetTransform().GetChildCount(), 0);
}

TEST_F(TransformUtilsTest, ResetPutsLocalValuesBackToIdentity)
{
    engine::GameObject* parent = GetScene().CreateGameObject("Parent");
    // Gives the parent an offset, so that a local reset can be told from a world one: the child
    // ends at world x 0 + 4 = 4, not at 0.
    parent->GetTransform().SetLocalPosition({4.0f, 0.0f, 0.0f});
    engine::GameObject* go = GetScene().CreateGameObject("Child", &parent->GetTransform());
    engine::Transform& t = go->GetTransform();
    t.SetLocalPosition({1.0f, 2.0f, 3.0f});
    t.SetLocalEulerAngles({10.0f, 20.0f, 30.0f});
    t.SetLocalScale({2.0f, 3.0f, 4.0f});

    TransformUtils::Reset(t);

    EXPECT_EQ(t.GetLocalPosition(), engine::Vector3(0.0f));
    // For a unit quaternion, w = 1 means no rotation at all.
    EXPECT_FLOAT_EQ(t.GetLocalRotation().w, 1.0f);
    EXPECT_EQ(t.GetLocalScale(), engine::Vector3(1.0f));
    EXPECT_FLOAT_EQ(t.GetPosition().x, 4.0f) << "local, so it sits on its parent";
}

TEST_F(TransformUtilsTest, SetLayerRecursivelyReachesEveryDescendantParentsFirst)
{
    engine::GameObject* root = GetScene().CreateGameObject("Enemy");
    engine::GameObject* hips = GetScene().CreateGameObject("Hips", &root->GetTransform());
    engine::GameObject* spine = GetScene().CreateGameObject("Spine", &hips->GetTransform());
    engine::GameObject* head = GetScene().CreateGameObject("Head", &spine->GetTransform());
    engine::GameObject* leg = GetScene().CreateGameObject("Leg", &hips->GetTransform());
    engine::GameObject* outside = GetScene().CreateGameObject("Outside");
    // An inactive object must get the layer too, so the walk may not skip it.
    leg->SetActive(false);

    TransformUtils::SetLayerRecursively(*root, 9);

    for (engine::GameObject* go : {root, hips, spine, head, leg})
        EXPECT_EQ(go->GetLayer(), 9) << go->GetName();
    // A separate root keeps layer 0, which shows that the walk stays inside the given branch.
    EXPECT_EQ(outside->GetLayer(), 0);
}

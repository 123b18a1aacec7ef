/*
 * Checks which component becomes the instance of a manager type and what happens to the others.
 * Whichever is registered first, by its Awake or by an earlier Instance lookup, stays, and a later
 * one queues its whole object for destruction at the end of the frame. The tests control when
 * Awake runs with scene batches or inactive objects, and watch objects through Ref handles that
 * turn false on destruction.
 */
#include "core/SingletonMB.h"

#include "support/CoreTestSupport.h"

namespace
{
    class ProbeManager : public SingletonMB<ProbeManager>
    {
    public:
        // The base Awake does the registering and the duplicate check, so an override has to call
        // it. The count then shows how often this component was woken.
        void Awake() override
        {
            SingletonMB<ProbeManager>::Awake();
            ++AwakeCount;
        }
        int AwakeCount = 0;
    };

    // A second type built on the same template, used to show that instances are not shared between
    // manager types.
    class OtherManager : public SingletonMB<OtherManager>
    {
    };

    class SingletonMBTest : public coretest::CoreTest
    {
    protected:
        SingletonMBTest() { engine::TypeRegistry::Get().RegisterComponent<ProbeManager>("ProbeManager"); }

        ProbeManager* AddManager(const std::string& name)
        {
            return GetScene().CreateGameObject(name)->AddComponent<ProbeManager>();
        }
    };
}

TEST_F(SingletonMBTest, InstanceIsNoneWhenTheSceneHasNoSuchComponent)
{
    AddManager("Probe");
    EXPECT_EQ(OtherManager::Instance(), nullptr);
}

TEST_F(SingletonMBTest, FirstManagerIsTheInstanceAndLaterCopiesRemoveTheirWholeObjectAtEndOfFrame)
{
    ProbeManager* first = AddManager("First");
    engine::GameObject* secondObject = GetScene().CreateGameObject("Second");
    // The child shows that the duplicate takes its whole object tree along, not just its
    // component.
    engine::GameObject* child = GetScene().CreateGameObject("Child", &secondObject->GetTransform());
    engine::Ref<engine::GameObject> second(secondObject);
    engine::Ref<engine::GameObject> secondChild(child);

    secondObject->AddComponent<ProbeManager>();

    EXPECT_EQ(ProbeManager::Instance(), first);
    EXPECT_TRUE(second) << "destruction waits for the end of the frame";
    EXPECT_TRUE(second->IsDestroyQueued());
    m_engine.Tick(1.0f / 60);
    EXPECT_FALSE(second);
    EXPECT_FALSE(secondChild);
    EXPECT_EQ(ProbeManager::Instance(), first);
}

TEST_F(SingletonMBTest, InstanceReadBeforeAwakeFindsTheComponentWhichThenStays)
{
    // Awake waits for EndBatch, which leaves a gap where the component exists but has not
    // registered itself.
    GetScene().BeginBatch();
    engine::GameObject* go = GetScene().CreateGameObject("Manager");
    ProbeManager* manager = go->AddComponent<ProbeManager>();
    ASSERT_FALSE(manager->HasAwoken());

    EXPECT_EQ(ProbeManager::Instance(), manager);

    GetScene().EndBatch();
    engine::Ref<engine::GameObject> handle(go);
    m_engine.Tick(1.0f / 60);
    EXPECT_TRUE(handle);
    EXPECT_EQ(manager->AwakeCount, 1);
    EXPECT_EQ(ProbeManager::Instance(), manager);
}

TEST_F(SingletonMBTest, LookupBeforeAnyAwakeRegistersTheFirstFoundAndTheOtherRemovesItself)
{
    GetScene().BeginBatch();
    ProbeManager* a = AddManager("A");
    ProbeManager* b = AddManager("B");
    engine::Ref<engine::GameObject> bObject(&b->GetGameObject());
    // This lookup registers A before either Awake has run, so B finds another instance when it
    // wakes.
    EXPECT_EQ(ProbeManager::Instance(), a);
    GetScene().EndBatch();

    m_engine.Tick(1.0f / 60);
    EXPECT_EQ(ProbeManager::Instance(), a);
    EXPECT_FALSE(bObject);
}

TEST_F(SingletonMBTest, ManagerCreatedFirstButWokenLaterRemovesItselfWhenAnotherIsRegistered)
{
    engine::GameObject* early = GetScene().CreateGameObject("Early");
    // An inactive object does not wake, so "Registered" comes first although it was created later.
    // Registration order decides, not creation order.
    early->SetActive(false);
    early->AddComponent<ProbeManager>();
    ProbeManager* registered = AddManager("Registered");
    engine::Ref<engine::GameObject> earlyHandle(early);

    early->SetActive(true);
    m_engine.Tick(1.0f / 60);

    EXPECT_FALSE(earlyHandle);
    EXPECT_EQ(ProbeManager::Instance(), registered);
}

TEST_F(SingletonMBTest, InstanceFindsTheSurvivorOnceTheRegisteredManagerIsDestroyed)
{
    ProbeManager* first = AddManager("First");
    engine::GameObject* spare = GetScene().CreateGameObject("Spare");
    // Kept off so that it does not wake while First is registered, which would make it remove
    // itself as a duplicate.
    spare->SetActive(false);
    ProbeManager* survivor = spare->AddComponent<ProbeManager>();
    ASSERT_EQ(ProbeManager::Instance(), first);

    engine::DestroyImmediate(&first->GetGameObject());
    spare->SetActive(true);

    EXPECT_EQ(ProbeManager::Instance(), survivor);
    m_engine.Tick(1.0f / 60);
    EXPECT_EQ(ProbeManager::Instance(), survivor) << "its own Awake found itself registered";
}

TEST_F(SingletonMBTest, EachManagerTypeHasItsOwnInstance)
{
    ProbeManager* probe = AddManager("Probe");
    OtherManager* other = GetScene().CreateGameObject("Other")->AddComponent<OtherManager>();
    EXPECT_EQ(ProbeManager::Instance(), probe);
    EXPECT_EQ(OtherManager::Instance(), other);
}

TEST_F(SingletonMBTest, PersistentManagerBecomesARootInPlaceAndSurvivesASceneLoad)
{
    engine::GameObject* parent = GetScene().CreateGameObject("Managers");
    parent->GetTransform().SetLocalPosition({5.0f, 0.0f, 0.0f});
    engine::GameObject* go = GetScene().CreateGameObject("Save", &parent->GetTransform());
    go->GetTransform().SetLocalPosition({1.0f, 2.0f, 0.0f});
    // The persistence flag takes effect in Awake, so it must be set while the object is off.
    go->SetActive(false);
    ProbeManager* manager = go->AddComponent<ProbeManager>();
    ASSERT_EQ(coretest::SetFields(*manager, R"({"m_persistAcrossScene": true})"), "");
    engine::Ref<engine::GameObject> parentHandle(parent);
    engine::Ref<engine::GameObject> handle(go);

    go->SetActive(true);

    EXPECT_EQ(go->GetTransform().GetParent(), nullptr);
    // The parent's x 5 plus the local x 1 gives 6, which must stay the same when the manager is
    // detached.
    EXPECT_FLOAT_EQ(go->GetTransform().GetPosition().x, 6.0f);
    EXPECT_FLOAT_EQ(go->GetTransform().GetPosition().y, 2.0f);
    GetScene().Clear(true);
    // The old parent goes with the scene, so the manager survives only because it was detached
    // from it.
    EXPECT_FALSE(parentHandle);
    EXPECT_TRUE(handle);
    EXPECT_EQ(ProbeManager::Instance(), manager);
}

TEST_F(SingletonMBTest, ManagerWithoutPersistenceGoesWithASceneLoad)
{
    engine::Ref<engine::GameObject> handle(&AddManager("Manager")->GetGameObject());
    GetScene().Clear(true);
    EXPECT_FALSE(handle);
    // After the registered manager is destroyed the lookup must give null, not the old pointer.
    EXPECT_EQ(ProbeManager::Instance(), nullptr);
}

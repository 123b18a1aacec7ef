/*
 * Follows pooled objects from registration to teardown, using a probe component that counts its
 * hook calls. Registering a template makes inactive copies as children of the pool, a request
 * turns one into an active root, and giving it back parks it under the pool again. Templates live
 * outside the scene and get their id through reflection before they are registered. Object names,
 * child counts, scene object counts and captured log lines serve as the evidence.
 */
#include "core/Pool.h"

#include "support/CoreTestSupport.h"

#include <string>
#include <vector>

using Vexa::Tools::Pool::Pool;
using Vexa::Tools::Pool::Poolable;

namespace
{
    /// A pooled object that records its hooks and where it stood when they ran.
    class ProbeBullet : public Poolable
    {
    public:
        // Samples the state inside the hook, because a check after GetObject returns could not
        // tell whether the copy was activated and detached before or after the hook ran.
        void PoolInit() override
        {
            ++Inits;
            InitAsActiveRoot = GetGameObject().ActiveSelf() && GetTransform().GetParent() == nullptr;
        }
        // Reads the active flag inside the hook, since the object is already off when the test
        // looks at it. Each call overwrites the flag, so it describes the latest release.
        void PoolRelease() override
        {
            ++Releases;
            ReleasedWhileActive = GetGameObject().ActiveSelf();
        }

        // Forwards to the base so that the inherited m_poolId can be set by name on a probe. The
        // counters below are left out of reflection and change only through the hooks.
        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            Poolable::Reflect(b);
        }

        int Inits = 0;
        int Releases = 0;
        bool InitAsActiveRoot = false;
        bool ReleasedWhileActive = false;
    };

    class PoolTest : public coretest::CoreTest
    {
    protected:
        // Registered before a test body runs, so that content files can name "ProbeBullet" as a
        // component type.
        PoolTest() { engine::TypeRegistry::Get().RegisterComponent<ProbeBullet>("ProbeBullet"); }

        /// A template outside the scene carrying `poolId`.
        ProbeBullet* MakeTemplate(const std::string& name, const std::string& poolId)
        {
            engine::GameObject* go = m_engine.GetTemplates().CreateGameObject(name);
            auto* bullet = go->AddComponent<ProbeBullet>();
            // The id is pasted into the JSON without escaping, so it must not contain quotes or
            // backslashes. EXPECT is used because ASSERT needs a function that returns void.
            EXPECT_EQ(coretest::SetFields(*bullet, "{\"m_poolId\": \"" + poolId + "\"}"), "");
            return bullet;
        }

        // The pool starts without preset items, so its children come only from what the test
        // registers.
        Pool* MakePool()
        {
            return GetScene().CreateGameObject("Pool")->AddComponent<Pool>();
        }

        // Keeps the child order, so comparing the result also checks the order in which the copies
        // were parented.
        static std::vector<std::string> ChildNames(const engine::Transform& t)
        {
            std::vector<std::string> names;
            for (const engine::Transform* c : t.Children())
                names.push_back(c->GetGameObject().GetName());
            return names;
        }

        // Gives null for a null pointer as well as for another Poolable type, so a test can assert
        // on the result instead of checking the request first.
        static ProbeBullet* Probe(Poolable* p) { return dynamic_cast<ProbeBullet*>(p); }
    };
}

TEST_F(PoolTest, RegisteringWithAmountThreeMakesThreeIdleNumberedCopiesUnderThePool)
{
    Pool* pool = MakePool();
    ProbeBullet* prefab = MakeTemplate("Bullet", "bullet-leviosa");

    pool->RegisterObject(prefab, 3);

    EXPECT_TRUE(pool->IsRegistered("bullet-leviosa"));
    const engine::Transform& t = pool->GetTransform();
    ASSERT_EQ(ChildNames(t), (std::vector<std::string>{"Bullet 0", "Bullet 1", "Bullet 2"}));
    for (const engine::Transform* c : t.Children())
    {
        auto* copy = c->GetGameObject().GetComponent<ProbeBullet>();
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(c->GetGameObject().ActiveSelf());
        EXPECT_EQ(copy->GetPoolId(), "bullet-leviosa");
        // Nothing has been handed out yet: a prepared copy is released once while it is being
        // made. Later release counts start from this one.
        EXPECT_EQ(copy->Releases, 1);
        EXPECT_TRUE(copy->ReleasedWhileActive) << "PoolRelease runs before the copy is switched off";
    }
    // The number goes on the copies only; the template keeps its plain name.
    EXPECT_EQ(prefab->GetGameObject().GetName(), "Bullet");
    EXPECT_EQ(pool->GetObject("bullet-leviosa")->GetGameObject().GetName(), "Bullet 0");
}

TEST_F(PoolTest, HandOutMakesAnActiveRootInPlaceAndCallsPoolInit)
{
    Pool* pool = MakePool();
    pool->GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    ProbeBullet* prefab = MakeTemplate("Bullet", "bullet-glacius");
    prefab->GetTransform().SetLocalPosition({1.0f, 2.0f, 0.0f});
    pool->RegisterObject(prefab, 1);

    ProbeBullet* bullet = Probe(pool->GetObject("bullet-glacius"));

    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->GetTransform().GetParent(), nullptr);
    EXPECT_TRUE(bullet->GetGameObject().ActiveInHierarchy());
    // The copy sat at local x 1 under a pool at x 10, so it was at 11 in the world. Detaching must
    // keep that world position, which makes 11 its position as a root.
    EXPECT_FLOAT_EQ(bullet->GetTransform().GetPosition().x, 11.0f);
    EXPECT_FLOAT_EQ(bullet->GetTransform().GetPosition().y, 2.0f);
    EXPECT_EQ(bullet->Inits, 1);
    EXPECT_TRUE(bullet->InitAsActiveRoot);
    // The prepared copy itself moved out of the pool, so no child is left behind.
    EXPECT_EQ(pool->GetTransform().GetChildCount(), 0);
}

TEST_F(PoolTest, TakeBackKeepsLocalValuesUnderThePoolAndSwitchesTheObjectOff)
{
    Pool* pool = MakePool();
    pool->GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    pool->RegisterObject(MakeTemplate("Bullet", "bullet-incendio"), 1);
    ProbeBullet* bullet = Probe(pool->GetObject("bullet-incendio"));
    bullet->GetTransform().SetPosition({1.0f, 2.0f, 3.0f});

    pool->PoolObject(bullet);

    EXPECT_EQ(bullet->GetTransform().GetParent(), &pool->GetTransform());
    EXPECT_FALSE(bullet->GetGameObject().ActiveSelf());
    // As a root the bullet had 1 for both local and world x. Taking it back keeps the local 1, so
    // its world x shifts to 10 + 1 = 11. This is the reverse of a hand-out, which keeps the world
    // position.
    EXPECT_FLOAT_EQ(bullet->GetTransform().GetLocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(bullet->GetTransform().GetPosition().x, 11.0f);
    // One release when the copy was prepared and one for this return.
    EXPECT_EQ(bullet->Releases, 2);
}

TEST_F(PoolTest, IdleCopiesAreHandedOutInTheOrderTheyCameBack)
{
    Pool* pool = MakePool();
    pool->RegisterObject(MakeTemplate("Bullet", "bullet-leviosa"), 3);
    Poolable* a = pool->GetObject("bullet-leviosa");
    Poolable* b = pool->GetObject("bullet-leviosa");
    Poolable* c = pool->GetObject("bullet-leviosa");

    // The return order c, a, b differs from the order in which they were taken, and a last-in,
    // first-out list would give b, a, c. Only a queue passes the checks below.
    pool->PoolObject(c);
    pool->PoolObject(a);
    pool->PoolObject(b);

    EXPECT_EQ(pool->GetObject("bullet-leviosa"), c);
    EXPECT_EQ(pool->GetObject("bullet-leviosa"), a);
    EXPECT_EQ(pool->GetObject("bullet-leviosa"), b);
}

TEST_F(PoolTest, CopiesMadeOnDemandShareOneCounterAcrossIds)
{
    Pool* pool = MakePool();
    pool->RegisterObject(MakeTemplate("Bullet", "bullet-leviosa"), 1);
    pool->RegisterObject(MakeTemplate("Text", "headshot-text"), 1);
    // Uses up the one prepared copy of each id, so that the next requests have to make new ones.
    pool->GetObject("bullet-leviosa");
    pool->GetObject("headshot-text");
    const size_t before = GetScene().ObjectCount();

    Poolable* bullet = pool->GetObject("bullet-leviosa");
    Poolable* text = pool->GetObject("headshot-text");

    // The on-demand counter ignores copies made at registration, so this is a second "Bullet 0".
    // The following copy gets 1 although it comes from another template, because both ids share
    // the counter.
    EXPECT_EQ(bullet->GetGameObject().GetName(), "Bullet 0");
    EXPECT_EQ(text->GetGameObject().GetName(), "Text 1");
    EXPECT_EQ(GetScene().ObjectCount(), before + 2) << "exactly one new copy per request";
    EXPECT_EQ(Probe(bullet)->Inits, 1);
    EXPECT_EQ(bullet->GetPoolId(), "bullet-leviosa");
}

TEST_F(PoolTest, OnlyPooledRequestWithoutAnIdleCopyReturnsNoneAndMakesNothing)
{
    Pool* pool = MakePool();
    pool->RegisterObject(MakeTemplate("Bullet", "bullet-leviosa"), 0);
    const size_t before = GetScene().ObjectCount();

    // The second argument restricts the request to idle copies. Amount 0 prepared none, and the
    // unchanged object count shows that no copy was made and then dropped.
    EXPECT_EQ(pool->GetObject("bullet-leviosa", true), nullptr);
    EXPECT_EQ(GetScene().ObjectCount(), before);
}

TEST_F(PoolTest, ReturningAnIdleObjectAgainChangesNothing)
{
    Pool* pool = MakePool();
    pool->RegisterObject(MakeTemplate("Bullet", "bullet-leviosa"), 0);
    ProbeBullet* bullet = Probe(pool->GetObject("bullet-leviosa"));
    pool->PoolObject(bullet);

    pool->PoolObject(bullet);

    // This copy was made on demand, without the release that prepared copies get. The first return
    // is therefore its only one, and the repeated return must not run the hook again.
    EXPECT_EQ(bullet->Releases, 1);
    EXPECT_EQ(pool->GetObject("bullet-leviosa"), bullet);
    // The copy is out again after the line above. Had the second return queued it twice, this
    // request would hand the same object to a second user.
    EXPECT_NE(pool->GetObject("bullet-leviosa"), bullet) << "it was listed once only";
}

TEST_F(PoolTest, ObjectOfAnUnregisteredIdIsDestroyedAtOnce)
{
    Pool* pool = MakePool();
    engine::GameObject* stray = GetScene().CreateGameObject("Stray");
    auto* bullet = stray->AddComponent<ProbeBullet>();
    ASSERT_EQ(coretest::SetFields(*bullet, R"({"m_poolId": "never-registered"})"), "");
    // The raw pointers dangle once the pool destroys the object. The Ref turns false instead, so
    // the outcome can be checked.
    engine::Ref<engine::GameObject> handle(stray);

    pool->PoolObject(bullet);

    EXPECT_FALSE(handle) << "not deferred to the end of the frame";
    EXPECT_EQ(m_log.Lines().size(), 0u) << "without a message";
}

TEST_F(PoolTest, DestroyPoolRemovesIdleCopiesAndTheIdButLeavesTheTemplate)
{
    Pool* pool = MakePool();
    ProbeBullet* prefab = MakeTemplate("Bullet", "bullet-petrificus");
    pool->RegisterObject(prefab, 3);
    Poolable* out = pool->GetObject("bullet-petrificus");
    // The handles follow a copy in use, one of the two idle copies and the template. They are
    // taken before DestroyPool, since a raw pointer cannot show whether its target is still alive.
    engine::Ref<engine::GameObject> outHandle(&out->GetGameObject());
    engine::Ref<engine::GameObject> idle(&pool->GetTransform().GetChild(0)->GetGameObject());
    engine::Ref<Poolable> prefabHandle(prefab);

    pool->DestroyPool("bullet-petrificus");

    EXPECT_FALSE(idle);
    EXPECT_EQ(pool->GetTransform().GetChildCount(), 0);
    EXPECT_TRUE(prefabHandle);
    EXPECT_FALSE(pool->IsRegistered("bullet-petrificus"));
    EXPECT_EQ(pool->GetObject("bullet-petrificus"), nullptr);
    EXPECT_TRUE(m_log.Contains("bullet-petrificus type is not registered in pool", engine::LogLevel::Info));
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0) << "a plain line, not an error";

    // The next call uses the raw pointer, so the test must stop here if the copy is already gone.
    // Its id is no longer registered, so returning it destroys it like any object of an unknown
    // id.
    ASSERT_TRUE(outHandle);
    pool->PoolObject(out);
    EXPECT_FALSE(outHandle) << "a copy that was out goes when it comes back";
}

TEST_F(PoolTest, DestroyPoolOfAnUnknownIdDoesNothing)
{
    Pool* pool = MakePool();
    pool->RegisterObject(MakeTemplate("Bullet", "bullet-leviosa"), 2);
    pool->DestroyPool("nothing");
    EXPECT_EQ(pool->GetTransform().GetChildCount(), 2);
    EXPECT_TRUE(pool->IsRegistered("bullet-leviosa"));
}

namespace
{
    // Adds only the parameter interface, because TestWithParam would bring in a second
    // ::testing::Test base beside the one the fixture already has.
    class PoolAmountWithoutCopies : public PoolTest, public ::testing::WithParamInterface<int>
    {
    };
}

TEST_P(PoolAmountWithoutCopies, RegistersTheTemplateWithoutCopies)
{
    Pool* pool = MakePool();
    ProbeBullet* prefab = MakeTemplate("Bullet", "bullet-leviosa");

    pool->RegisterObject(prefab, GetParam());

    EXPECT_TRUE(pool->IsRegistered("bullet-leviosa"));
    EXPECT_EQ(pool->GetTransform().GetChildCount(), 0);
    EXPECT_EQ(pool->GetPrefab("bullet-leviosa"), prefab);
    // The id still works without prepared copies: the first request makes one on demand and
    // numbers it 0.
    EXPECT_EQ(pool->GetObject("bullet-leviosa")->GetGameObject().GetName(), "Bullet 0");
}

// Negative amounts must behave like zero, registering the template without failing.
INSTANTIATE_TEST_SUITE_P(Amounts, PoolAmountWithoutCopies, ::testing::Values(0, -1, -5));

TEST_F(PoolTest, GetPrefabReturnsTheTemplateOrLogsAnUnknownId)
{
    Pool* pool = MakePool();
    ProbeBullet* prefab = MakeTemplate("Bullet", "bullet-leviosa");
    pool->RegisterObject(prefab, 2);

    EXPECT_EQ(pool->GetPrefab("bullet-leviosa"), prefab);
    EXPECT_EQ(pool->GetPrefab("bullet-unknown"), nullptr);
    EXPECT_TRUE(m_log.Contains("bullet-unknown type is not registered in pool", engine::LogLevel::Info));
}

TEST_F(PoolTest, AnIdleCopyDestroyedElsewhereIsNeverHandedOut)
{
    Pool* pool = MakePool();
    pool->RegisterObject(MakeTemplate("Bullet", "bullet-leviosa"), 2);
    // Destroys "Bullet 0" behind the pool's back while it is still listed as idle. The next
    // request has to skip that dead entry and hand out "Bullet 1".
    engine::DestroyImmediate(&pool->GetTransform().GetChild(0)->GetGameObject());

    Poolable* bullet = pool->GetObject("bullet-leviosa");

    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->GetGameObject().GetName(), "Bullet 1");
}

TEST_F(PoolTest, WithoutThePoolIdsListNothingIsRegistered)
{
    coretest::TempFolder emptyContent;
    // The content is switched before the pool exists, because the missing list is reported when
    // the pool is created.
    UseContent(emptyContent.Path());
    Pool* pool = MakePool();
    EXPECT_TRUE(m_log.Contains("PoolIds file not found in Resources", engine::LogLevel::Error));
    // Drops the creation error, so the error checked below can only come from RegisterObject.
    m_log.Clear();

    pool->RegisterObject(MakeTemplate("Bullet", "bullet-leviosa"), 2);

    EXPECT_FALSE(pool->IsRegistered("bullet-leviosa"));
    EXPECT_EQ(pool->GetTransform().GetChildCount(), 0);
    EXPECT_TRUE(m_log.Contains("[Pool] bullet-leviosa", engine::LogLevel::Error));
    EXPECT_EQ(pool->GetObject("bullet-leviosa"), nullptr);
}

TEST_F(PoolTest, CreationPreRegistersTheListedTemplatesInOrder)
{
    coretest::TempFolder content;
    content.Write("resources/PoolIds.json", R"({"type": "PoolIds", "Ids": ["bullet-leviosa", "headshot-text"]})");
    content.Write("prefabs/bullet.json",
                  R"({"name": "Bullet", "components": [{"type": "ProbeBullet", "m_poolId": "bullet-leviosa"}]})");
    content.Write("prefabs/text.json",
                  R"({"name": "Text", "components": [{"type": "ProbeBullet", "m_poolId": "headshot-text"}]})");
    UseContent(content.Path());
    engine::GameObject* go = GetScene().CreateGameObject("Pool");
    // Keeps the object off until m_pooledItems is filled in. Switching it on starts the
    // pre-registration, which would otherwise run before the items are there.
    go->SetActive(false);
    Pool* pool = go->AddComponent<Pool>();
    ASSERT_EQ(coretest::SetFields(*pool, R"({"m_pooledItems": [
                  {"m_prefab": {"prefab": "bullet"}, "m_amount": 2},
                  {"m_prefab": {"prefab": "text"}, "m_amount": 1}]})",
                                  m_library.get()),
              "");

    go->SetActive(true);

    // Items are handled in list order, and each template numbers its prepared copies from 0: two
    // bullets, then one text.
    EXPECT_EQ(ChildNames(pool->GetTransform()), (std::vector<std::string>{"Bullet 0", "Bullet 1", "Text 0"}));
    EXPECT_TRUE(pool->IsRegistered("bullet-leviosa"));
    EXPECT_TRUE(pool->IsRegistered("headshot-text"));
    EXPECT_TRUE(pool->GetPrefab("headshot-text")->GetGameObject().IsTemplate());
}

TEST_F(PoolTest, PoolIdsListDoesNotLimitTheIdsATemplateMayCarry)
{
    Pool* pool = MakePool();
    // The id is missing from the list and is still accepted. Only the absence of the list file
    // itself makes registration fail, as the test without content shows.
    pool->RegisterObject(MakeTemplate("Odd", "not-in-the-list"), 1);
    EXPECT_TRUE(pool->IsRegistered("not-in-the-list"));
    EXPECT_NE(pool->GetObject("not-in-the-list"), nullptr);
}

// A second registration under an id already registered would put its template where the idle
// copies wait, and the pool would hand out (and later parent and destroy) the template itself.
TEST_F(PoolTest, SecondRegistrationOfAnIdIsRefusedWithAWarning)
{
    Pool* pool = MakePool();
    ProbeBullet* prefab = MakeTemplate("Bullet", "bullet-leviosa");
    // Amount 0 leaves no idle copies, so a template queued by the second call would be the first
    // thing handed out and the checks below would catch it.
    pool->RegisterObject(prefab, 0);

    pool->RegisterObject(prefab, 0);

    EXPECT_TRUE(m_log.Contains("[Pool] bullet-leviosa is already registered", engine::LogLevel::Warning));
    Poolable* handed = pool->GetObject("bullet-leviosa");
    ASSERT_NE(handed, nullptr);
    EXPECT_NE(handed, prefab);
    EXPECT_FALSE(handed->GetGameObject().IsTemplate());
    EXPECT_EQ(pool->GetPrefab("bullet-leviosa"), prefab);
}

TEST_F(PoolTest, ContentCheckNamesAListedIdListedTwiceWithFileLineAndPath)
{
    coretest::TempFolder content;
    content.Write("resources/PoolIds.json", R"({"type": "PoolIds", "Ids": ["bullet-leviosa"]})");
    content.Write("prefabs/bullet.json",
                  R"({"name": "Bullet", "components": [{"type": "ProbeBullet", "m_poolId": "bullet-leviosa"}]})");
    content.Write("prefabs/bullet-copy.json",
                  R"({"name": "BulletCopy", "components": [{"type": "ProbeBullet", "m_poolId": "bullet-leviosa"}]})");
    // The line breaks in this literal matter. The second item stands on the fourth line of the
    // file and has index 1 in m_pooledItems, which gives the "main.json:4" and "m_pooledItems/1"
    // expected below.
    content.Write("scenes/main.json", R"({"objects": [
  {"name": "Pool", "components": [{"type": "Pool", "m_pooledItems": [
    {"m_prefab": {"prefab": "bullet"}, "m_amount": 2},
    {"m_prefab": {"prefab": "bullet-copy"}, "m_amount": 1}
  ]}]}
]})");
    UseContent(content.Path());

    const std::vector<std::string> errors = m_library->ValidateAll();

    // Only the repeated entry is reported, not the first one. The test stops on another count,
    // because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scenes/main.json:4 at /objects/0/components/0/m_pooledItems/1"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("\"bullet-leviosa\" is already registered"), std::string::npos) << errors[0];
}

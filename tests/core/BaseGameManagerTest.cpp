/*
 * Checks what a game manager does at start-up, on state changes, on its destruction and when a
 * level ends. Probe components write what they hear into one shared list, so a single comparison
 * covers both the order and the number of calls. Most start-up checks need a Tick after the
 * objects are created, because the manager sets the frame rate and enters "menu" in the first
 * frame. The CompleteLevel tests leave the state manager out and look at the level in the settings
 * store instead.
 */
#include "core/BaseGameManager.h"
#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "engine/time/Time.h"

#include "support/CoreTestSupport.h"

#include <limits>
#include <string>
#include <vector>

using Vexa::Core::BaseGameManager;
using Vexa::Core::SaveManager;
using Vexa::Core::StateManager;

namespace
{
    // The scene creates components itself, so the probes cannot be given a list through a
    // constructor. They write through this pointer, which the fixture aims at its own m_calls for
    // the length of one test.
    std::vector<std::string>* s_calls = nullptr;

    /// Stands for the view and camera managers: subscribes to the state event on its creation.
    class ProbeListener : public engine::Behaviour
    {
    public:
        void Awake() override
        {
            // Subscribes in Awake, before any Start. Each entry carries the target frame rate at
            // the moment of the event, so "view:menu@30" proves that the rate was set before the
            // state changed.
            StateManager::Instance()->OnStateChanged.Subscribe([name = GetName()](const std::string& id) {
                s_calls->push_back(name + ":" + id + "@" + std::to_string(engine::Time::TargetFrameRate()));
            });
        }
    };

    class ProbeGameManager : public BaseGameManager
    {
    public:
        // Entries from the manager have no "@rate" part, which sets them apart from those of
        // ProbeListener.
        void OnStateChanged(const std::string& stateId) override { s_calls->push_back("game:" + stateId); }

        // Passes on the base class's field descriptions, so that m_targetFramerate can be set by
        // name on the probe too.
        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            BaseGameManager::Reflect(b);
        }
    };

    class BaseGameManagerTest : public coretest::CoreTest
    {
    protected:
        BaseGameManagerTest()
        {
            s_calls = &m_calls;
            engine::TypeRegistry::Get().RegisterComponent<ProbeGameManager>("ProbeGameManager");
            // The frame rate is global and would carry over from an earlier test. Starting from -1
            // means that a later 30, 45 or 60 was set by the manager under test.
            engine::Time::SetTargetFrameRate(-1);
        }
        // The destructor body runs before m_calls is destroyed, so the pointer never refers to a
        // dead list.
        ~BaseGameManagerTest() override { s_calls = nullptr; }

        ProbeGameManager* AddGameManager(int framerate)
        {
            engine::GameObject* go = GetScene().CreateGameObject("GameManager");
            // The object is switched off while the component is added and its field filled in, so
            // the manager has its frame rate before the object becomes active.
            go->SetActive(false);
            auto* manager = go->AddComponent<ProbeGameManager>();
            EXPECT_EQ(coretest::SetFields(*manager, "{\"m_targetFramerate\": " + std::to_string(framerate) + "}"), "");
            go->SetActive(true);
            return manager;
        }

        std::vector<std::string> m_calls;
    };
}

TEST_F(BaseGameManagerTest, StartUpSetsTheFrameRateThenEntersMenuOnceReachingEarlierSubscribersFirst)
{
    // The order of a scene file: every object is created, then every Awake, then every Start.
    GetScene().BeginBatch();
    GetScene().CreateGameObject("StateManager")->AddComponent<StateManager>();
    ProbeGameManager* game = AddGameManager(30);
    GetScene().CreateGameObject("view")->AddComponent<ProbeListener>();
    GetScene().CreateGameObject("camera")->AddComponent<ProbeListener>();
    GetScene().EndBatch();
    EXPECT_TRUE(m_calls.empty()) << "nothing happens before the first frame";

    m_engine.Tick(1.0f / 60);

    EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
    // The manager was created before both listeners but hears the event last, so it must subscribe
    // later than their Awake. One entry each shows that "menu" was entered once.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"view:menu@30", "camera:menu@30", "game:menu"}));
    EXPECT_EQ(StateManager::Instance()->CurrentState(), "menu");
    EXPECT_EQ(BaseGameManager::Instance(), game);
}

TEST_F(BaseGameManagerTest, FrameRateDefaultsToSixty)
{
    // Uses the plain class with no field set, so the 60 comes from its own default and not from
    // the helper.
    GetScene().CreateGameObject("GameManager")->AddComponent<BaseGameManager>();
    m_engine.Tick(1.0f / 60);
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
}

TEST_F(BaseGameManagerTest, StartUpWithoutAStateManagerOnlySetsTheFrameRate)
{
    AddGameManager(45);
    m_engine.Tick(1.0f / 60);

    EXPECT_EQ(engine::Time::TargetFrameRate(), 45);
    EXPECT_TRUE(m_calls.empty());
    // A scene without a state manager is an accepted case, so it must not log an error either.
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(BaseGameManagerTest, LaterStateChangesReachTheGameManager)
{
    StateManager* states = GetScene().CreateGameObject("StateManager")->AddComponent<StateManager>();
    AddGameManager(60);
    m_engine.Tick(1.0f / 60);

    states->ChangeState("game");
    states->ChangeState("failed");

    EXPECT_EQ(m_calls, (std::vector<std::string>{"game:menu", "game:game", "game:failed"}));
}

TEST_F(BaseGameManagerTest, DestroyedGameManagerNoLongerHearsStateChanges)
{
    StateManager* states = GetScene().CreateGameObject("StateManager")->AddComponent<StateManager>();
    ProbeGameManager* game = AddGameManager(60);
    m_engine.Tick(1.0f / 60);
    const size_t handlers = states->OnStateChanged.HandlerCount();

    engine::Destroy(&game->GetGameObject());
    // A frame runs after Destroy so that the removal has taken place before the state changes.
    m_engine.Tick(1.0f / 60);
    states->ChangeState("game");

    EXPECT_EQ(m_calls, (std::vector<std::string>{"game:menu"}));
    EXPECT_EQ(states->OnStateChanged.HandlerCount(), handlers - 1);
}

TEST_F(BaseGameManagerTest, DestroyedGameManagerLeavesTheHandlersOfALaterStateManagerAlone)
{
    StateManager* first = GetScene().CreateGameObject("StateManager")->AddComponent<StateManager>();
    ProbeGameManager* game = AddGameManager(60);
    m_engine.Tick(1.0f / 60);
    // The first state manager goes while the game manager still holds a handle from it. If that
    // handle were later used on the second one, its number could match the handler subscribed
    // below and remove it.
    engine::DestroyImmediate(&first->GetGameObject());
    // A fresh state manager numbers its handles from the start again, like the one before it.
    StateManager* second = GetScene().CreateGameObject("StateManager")->AddComponent<StateManager>();
    std::vector<std::string> heard;
    second->OnStateChanged.Subscribe([&](const std::string& id) { heard.push_back(id); });

    engine::DestroyImmediate(&game->GetGameObject());
    second->ChangeState("game");

    EXPECT_EQ(heard, (std::vector<std::string>{"game"}));
    EXPECT_EQ(second->OnStateChanged.HandlerCount(), 1u);
}

TEST_F(BaseGameManagerTest, LaterCopyOfTheGameManagerRemovesItselfWithoutEnteringMenuAgain)
{
    GetScene().CreateGameObject("StateManager")->AddComponent<StateManager>();
    ProbeGameManager* first = AddGameManager(60);
    m_engine.Tick(1.0f / 60);
    ASSERT_EQ(m_calls, (std::vector<std::string>{"game:menu"}));

    ProbeGameManager* copy = AddGameManager(60);
    // The copy is gone after the frame, so its raw pointer may not be used then; the Ref can still
    // be asked and reads as false.
    engine::Ref<engine::GameObject> copyObject(&copy->GetGameObject());
    m_engine.Tick(1.0f / 60);

    EXPECT_FALSE(copyObject);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"game:menu"}));
    EXPECT_EQ(BaseGameManager::Instance(), first);
}

namespace
{
    // Has no state manager, so CompleteLevel is tested for its effect on the saved level alone.
    class CompleteLevel : public BaseGameManagerTest
    {
    protected:
        BaseGameManager* CreateManagers()
        {
            GetScene().CreateGameObject("SaveManager")->AddComponent<SaveManager>();
            auto* game = GetScene().CreateGameObject("GameManager")->AddComponent<BaseGameManager>();
            m_engine.Tick(1.0f / 60);
            return game;
        }
    };
}

TEST_F(CompleteLevel, WinAdvancesTheSavedLevelByOne)
{
    BaseGameManager* game = CreateManagers();
    SaveManager::Instance()->SetLevel(4);

    game->CompleteLevel(true);

    EXPECT_EQ(m_store.GetInt("Level", 0), 5);
}

TEST_F(CompleteLevel, WinAtTheLargestLevelNumberKeepsIt)
{
    BaseGameManager* game = CreateManagers();
    // One more than the largest int would be signed overflow, so a win here has to leave the
    // number as it is.
    SaveManager::Instance()->SetLevel(std::numeric_limits<int>::max());

    game->CompleteLevel(true);

    EXPECT_EQ(m_store.GetInt("Level", 0), std::numeric_limits<int>::max()) << "the number wrapped round";
}

TEST_F(CompleteLevel, LossWritesNothing)
{
    BaseGameManager* game = CreateManagers();
    SaveManager::Instance()->SetLevel(4);

    game->CompleteLevel(false);

    EXPECT_EQ(m_store.GetInt("Level", 0), 4);
}

TEST_F(CompleteLevel, LossOnAFreshSaveDoesNotEvenStoreTheDefaultLevel)
{
    BaseGameManager* game = CreateManagers();
    game->CompleteLevel(false);
    // Asks for the key itself, because GetInt would return its fallback for a missing key and
    // could not tell it from a stored value.
    EXPECT_FALSE(m_store.HasKey("Level"));
}

TEST_F(CompleteLevel, WinWithoutASaveManagerChangesNothing)
{
    auto* game = GetScene().CreateGameObject("GameManager")->AddComponent<BaseGameManager>();
    m_engine.Tick(1.0f / 60);

    game->CompleteLevel(true);

    EXPECT_FALSE(m_store.HasKey("Level"));
}

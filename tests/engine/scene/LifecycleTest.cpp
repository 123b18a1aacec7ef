/*
 * Checks the order in which components receive their lifecycle calls, from the building of a scene
 * to destruction at the end of a frame. Probes write "Name.Call" entries into one shared journal;
 * a test acts, runs frames and compares what TakeJournal returns. TakeJournal also empties the
 * journal, so each comparison covers what happened since the last one, and a bare call to it
 * discards the entries of the setup. Most tests use LifecycleProbe, while RoomProbe records the
 * MakeRoom step that comes before waking.
 */
#include "support/SceneTest.h"

using scenetest::Calls;
using scenetest::LifecycleProbe;

namespace
{
    class Lifecycle : public scenetest::SceneTest
    {
    protected:
        // Outside a batch the new probe wakes at once, so its Awake and OnEnable are in the
        // journal before the next frame runs.
        LifecycleProbe* AddProbe(const std::string& name, engine::Transform* parent = nullptr)
        {
            return GetScene().CreateGameObject(name, parent)->AddComponent<LifecycleProbe>();
        }
    };
}

TEST_F(Lifecycle, SceneBuildWakesEveryObjectOnceAllExistThenStartsThemBeforeTheFirstUpdate)
{
    GetScene().BeginBatch();
    LifecycleProbe* a = AddProbe("A");
    AddProbe("A1", &a->GetTransform());
    AddProbe("B");
    EXPECT_TRUE(TakeJournal().empty()) << "nothing wakes while the scene is being built";

    GetScene().EndBatch();
    EXPECT_EQ(TakeJournal(), (Calls{"A.Awake", "A.OnEnable", "A1.Awake", "A1.OnEnable", "B.Awake", "B.OnEnable"}));

    Frame();
    // All three Starts come before the first Update, so an Update may rely on every other object
    // of the scene having started.
    EXPECT_EQ(TakeJournal(), (Calls{"A.Start", "A1.Start", "B.Start", "A.Update", "A1.Update", "B.Update"}));
    Frame();
    EXPECT_EQ(TakeJournal(), (Calls{"A.Update", "A1.Update", "B.Update"}));
}

TEST_F(Lifecycle, InstantiatedCopyWakesAtOnceAndStartsOnItsFirstFrameWhileTheTemplateGetsNothing)
{
    engine::GameObject* prefab = m_engine.GetTemplates().CreateGameObject("Grunt");
    prefab->AddComponent<LifecycleProbe>();
    m_engine.GetTemplates().CreateGameObject("Head", &prefab->GetTransform())->AddComponent<LifecycleProbe>();
    EXPECT_TRUE(TakeJournal().empty());

    // The template's probes were silent when added; the copies wake inside this call, the parent
    // before its child.
    engine::Instantiate(*prefab);
    EXPECT_EQ(TakeJournal(), (Calls{"Grunt.Awake", "Grunt.OnEnable", "Head.Awake", "Head.OnEnable"}));

    Frame();
    EXPECT_EQ(TakeJournal(), (Calls{"Grunt.Start", "Head.Start", "Grunt.Update", "Head.Update"}));
}

TEST_F(Lifecycle, CopyOfAnInactiveTemplateWakesOnItsFirstActivation)
{
    engine::GameObject* prefab = m_engine.GetTemplates().CreateGameObject("Text");
    prefab->AddComponent<LifecycleProbe>();
    prefab->SetActive(false);

    engine::GameObject* copy = engine::Instantiate(*prefab);
    // A whole frame passes and the copy does not even get Awake, since it took over the template's
    // inactive flag.
    Frame();
    EXPECT_TRUE(TakeJournal().empty());

    copy->SetActive(true);
    EXPECT_EQ(TakeJournal(), (Calls{"Text.Awake", "Text.OnEnable"}));
    Frame();
    EXPECT_EQ(TakeJournal(), (Calls{"Text.Start", "Text.Update"}));
}

TEST_F(Lifecycle, DeactivationStopsUpdatesAndReactivationEnablesWithoutAwakeAgain)
{
    LifecycleProbe* probe = AddProbe("P");
    engine::GameObject* child = GetScene().CreateGameObject("C", &probe->GetTransform());
    child->AddComponent<LifecycleProbe>();
    Frame();
    TakeJournal();

    probe->GetGameObject().SetActive(false);
    EXPECT_EQ(TakeJournal(), (Calls{"P.OnDisable", "C.OnDisable"}));
    Frame();
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    // The child's own flag is untouched by its parent, which is why it comes back by itself when
    // the parent is activated again.
    EXPECT_TRUE(child->ActiveSelf());

    probe->GetGameObject().SetActive(true);
    Frame();
    // Neither Awake nor Start appears: both were spent in the first activation.
    EXPECT_EQ(TakeJournal(), (Calls{"P.OnEnable", "C.OnEnable", "P.Update", "C.Update"}));
}

TEST_F(Lifecycle, BehaviourSwitchedOffBeforeItsFirstFrameStartsWhenSwitchedOnAgain)
{
    LifecycleProbe* probe = AddProbe("P");
    // The probe woke when it was added but has not started. The pending Start must wait for the
    // next enabled frame, neither running now nor getting lost.
    probe->SetEnabled(false);
    Frame();
    EXPECT_EQ(TakeJournal(), (Calls{"P.Awake", "P.OnEnable", "P.OnDisable"}));

    probe->SetEnabled(true);
    Frame();
    EXPECT_EQ(TakeJournal(), (Calls{"P.OnEnable", "P.Start", "P.Update"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameChildrenFirst)
{
    LifecycleProbe* parent = AddProbe("Parent");
    AddProbe("Child", &parent->GetTransform());
    LifecycleProbe* other = AddProbe("Other");
    // Set on the parent alone, so the expected journal holds one LateUpdate and shows that a
    // queued object still gets it.
    parent->RecordLate = true;
    Frame();
    TakeJournal();
    engine::Ref<engine::GameObject> handle(&parent->GetGameObject());
    engine::Ref<LifecycleProbe> probeHandle(parent);

    engine::Destroy(&parent->GetGameObject());
    EXPECT_TRUE(handle) << "still there for the rest of the frame";
    EXPECT_TRUE(parent->GetGameObject().IsDestroyQueued());
    Frame();

    // The queued pair goes through the whole frame first. Then the child is disabled and destroyed
    // completely before its parent's turn.
    EXPECT_EQ(TakeJournal(), (Calls{"Parent.Update", "Child.Update", "Other.Update", "Parent.LateUpdate",
                                    "Child.OnDisable", "Child.OnDestroy", "Parent.OnDisable", "Parent.OnDestroy"}));
    EXPECT_FALSE(handle);
    EXPECT_FALSE(probeHandle);
    EXPECT_EQ(GetScene().Roots().size(), 1u);
    EXPECT_EQ(other->Updates, 2);
}

TEST_F(Lifecycle, DestroyImmediateTakesEffectAtOnceAndHandlesTestAsNone)
{
    LifecycleProbe* parent = AddProbe("Parent");
    engine::GameObject* child = GetScene().CreateGameObject("Child", &parent->GetTransform());
    engine::Ref<engine::GameObject> parentHandle(&parent->GetGameObject());
    engine::Ref<engine::GameObject> childHandle(child);
    engine::Ref<engine::Transform> transformHandle(&child->GetTransform());
    engine::Ref<LifecycleProbe> probeHandle(parent);
    // A handle to the base type made from the derived one must follow the same component and turn
    // empty with it.
    engine::Ref<engine::Behaviour> baseHandle = probeHandle;

    engine::DestroyImmediate(&parent->GetGameObject());

    EXPECT_FALSE(parentHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(transformHandle);
    EXPECT_FALSE(probeHandle);
    EXPECT_FALSE(baseHandle);
    EXPECT_EQ(probeHandle.Get(), nullptr);
    EXPECT_TRUE(probeHandle == nullptr);
    // The child is counted too, so 0 shows that the whole subtree left the scene.
    EXPECT_EQ(GetScene().ObjectCount(), 0u);
}

TEST_F(Lifecycle, DestroyedComponentGoesAtTheEndOfTheFrameAndItsObjectStays)
{
    LifecycleProbe* probe = AddProbe("P");
    Frame();
    TakeJournal();
    engine::Ref<LifecycleProbe> handle(probe);

    engine::Destroy(probe);
    EXPECT_EQ(probe->GetGameObject().GetComponent<LifecycleProbe>(), nullptr) << "lookups skip it at once";
    Frame();

    // The component still gets this frame's Update although lookups already skip it.
    EXPECT_EQ(TakeJournal(), (Calls{"P.Update", "P.OnDisable", "P.OnDestroy"}));
    EXPECT_FALSE(handle);
    EXPECT_EQ(GetScene().ObjectCount(), 1u);
}

TEST_F(Lifecycle, FindObjectOfTypeSkipsInactiveObjects)
{
    LifecycleProbe* hidden = AddProbe("Hidden");
    hidden->GetGameObject().SetActive(false);
    LifecycleProbe* shown = AddProbe("Shown");

    // Hidden was created first, so a search that ignored the active flag could return it instead.
    EXPECT_EQ(engine::FindObjectOfType<LifecycleProbe>(), shown);
    shown->GetGameObject().SetActive(false);
    EXPECT_EQ(engine::FindObjectOfType<LifecycleProbe>(), nullptr);
}

TEST_F(Lifecycle, OneFrameRunsFixedStepsUpdateDelayedCallsRoutinesLateUpdateThenEndOfFrame)
{
    LifecycleProbe* probe = AddProbe("P");
    probe->RecordFixed = true;
    probe->RecordLate = true;
    Frame();
    Frame();
    TakeJournal();
    // A delay of 0 does not run the call here: it waits for the delayed calls of the next frame,
    // after Update.
    probe->Invoke("Call", 0.0f, [] { scenetest::Journal().push_back("invoke"); });
    // The lambda captures nothing, because its closure is a temporary that dies with this
    // statement while the coroutine is resumed later. Captures would then be read through a dead
    // object; a parameter is copied into the coroutine's own frame.
    probe->StartRoutine("Wait", [](LifecycleProbe*) -> engine::Routine {
        co_await engine::NextFrame{};
        scenetest::Journal().push_back("routine");
        co_await engine::EndOfFrame{};
        scenetest::Journal().push_back("endOfFrame");
    }(probe));
    engine::Ref<engine::GameObject> doomed(GetScene().CreateGameObject("Doomed"));
    engine::Destroy(doomed.Get());
    // Tells whether the end-of-frame callbacks run before or after queued objects are destroyed.
    // It reads doomed by reference, so it may run only while this test body is live.
    m_engine.AddStageCallback(engine::FrameStage::EndOfFrame, 0, [&] {
        scenetest::Journal().push_back(doomed ? "beforeDestruction" : "afterDestruction");
    });

    // 1/30 s holds one or two fixed steps of 0.02 s; the first frames left 0.0133 s over.
    m_engine.Tick(1.0f / 30.0f);

    // Two fixed steps fit: 0.0133 s left over plus 0.0333 s is 0.0467 s, which is 0.04 s of steps
    // and 0.0067 s kept. The routine waiting for the end of the frame resumes before the callback,
    // and the callback before the destruction.
    EXPECT_EQ(TakeJournal(), (Calls{"P.FixedUpdate", "P.FixedUpdate", "P.Update", "invoke", "routine", "P.LateUpdate",
                                    "endOfFrame", "beforeDestruction"}));
    EXPECT_FALSE(doomed);
}

TEST_F(Lifecycle, BehaviourDestroyedBeforeItsFirstFrameNeverStartsOrUpdates)
{
    LifecycleProbe* parent = AddProbe("Parent");
    AddProbe("Child", &parent->GetTransform());
    LifecycleProbe* alone = AddProbe("Alone");
    TakeJournal();

    engine::Destroy(&parent->GetGameObject());
    engine::Destroy(alone);
    Frame();

    // Alone was queued last yet goes first: here the single component is destroyed ahead of the
    // queued object tree. OnDisable comes without any Start, since the probes were enabled when
    // they were added.
    EXPECT_EQ(TakeJournal(), (Calls{"Alone.OnDisable", "Alone.OnDestroy", "Child.OnDisable", "Child.OnDestroy",
                                    "Parent.OnDisable", "Parent.OnDestroy"}));
}

namespace
{
    /// Records when it makes its room and when it wakes.
    class RoomProbe : public engine::Behaviour
    {
    public:
        // Together with Awake this is all the probe records, so its Start and Update leave no
        // trace in the journal.
        void MakeRoom() override { Journal().push_back(GetName() + ".MakeRoom"); }
        void Awake() override { Journal().push_back(GetName() + ".Awake"); }

    private:
        static std::vector<std::string>& Journal() { return scenetest::Journal(); }
    };
}

TEST_F(Lifecycle, EveryComponentOfABuiltSceneMakesItsRoomOnceBeforeAnyWakesInactiveOnesToo)
{
    GetScene().BeginBatch();
    engine::GameObject* shown = GetScene().CreateGameObject("Shown");
    shown->AddComponent<RoomProbe>();
    engine::GameObject* hidden = GetScene().CreateGameObject("Hidden", &shown->GetTransform());
    hidden->AddComponent<RoomProbe>();
    hidden->SetActive(false);
    GetScene().CreateGameObject("Last")->AddComponent<RoomProbe>();
    EXPECT_TRUE(TakeJournal().empty()) << "nothing runs while the scene is being built";

    GetScene().EndBatch();
    // Each MakeRoom comes before the first Awake. Hidden is inactive, so it makes its room with
    // the others but is missing from the wakes.
    EXPECT_EQ(TakeJournal(), (Calls{"Shown.MakeRoom", "Hidden.MakeRoom", "Last.MakeRoom", "Shown.Awake", "Last.Awake"}));

    hidden->SetActive(true);
    Frame();
    EXPECT_EQ(TakeJournal(), (Calls{"Hidden.Awake"})) << "its room was made with the scene, once";

    m_engine.GetTemplates().CreateGameObject("Template")->AddComponent<RoomProbe>();
    Frame();
    EXPECT_TRUE(TakeJournal().empty()) << "a template is no part of the running scene";
}

/*
 * Builds a small menu from JSON and checks that its button calls the component methods named in
 * the content. The fixture registers the probe types and their methods by name, Build turns the
 * text into a live tree under the canvas, and a click then arrives through the input queue or
 * straight on the button. The probe's counter shows how often the content binding ran. Listeners
 * added in code are checked against it for order, for changes made during a click, for nested
 * clicks and for heap use.
 */
#include "CanvasTestSupport.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/scene/ContentValue.h"
#include "engine/ui/UIMethods.h"

#include "testkit/AllocationCounter.h"

using canvastest::CanvasTest;
using engine::Vector2;

namespace
{
    /// A screen-like component that offers its handlers to content.
    class LaunchProbe : public engine::Behaviour
    {
    public:
        void OnLaunch() { ++Launches; }
        // Both handlers add to this one counter, so it counts calls whichever method the content
        // names.
        int Launches = 0;
        /// A handler named as long as the game's own: too long to sit inside its string.
        void OnLaunchGameButtonClicked() { ++Launches; }
    };

    // Adds no methods and gets none registered under its own type, so a binding to it can work
    // only through the base type's entry.
    class DerivedProbe : public LaunchProbe
    {
    };

    class ButtonBindingTest : public CanvasTest
    {
    protected:
        // Registration has to come before Build, since the JSON refers to components and methods
        // by these names.
        ButtonBindingTest() : m_library(SPELLSLING_CONTENT_DIR)
        {
            engine::TypeRegistry::Get().RegisterComponent<LaunchProbe>("LaunchProbe");
            engine::TypeRegistry::Get().RegisterComponent<DerivedProbe>("DerivedProbe");
            engine::UIMethods::Register<LaunchProbe>("OnLaunch", &LaunchProbe::OnLaunch);
            engine::UIMethods::Register<LaunchProbe>("OnLaunchGameButtonClicked", &LaunchProbe::OnLaunchGameButtonClicked);
        }

        /// Builds a content tree below the canvas; returns its root, or nullptr with the error logged.
        engine::GameObject* Build(std::string_view json)
        {
            engine::ContentValue node;
            std::string error;
            // A failed parse is recorded but does not stop the function: the fatal assertions of
            // the test library cannot be used in a function that returns a value.
            EXPECT_TRUE(engine::ContentValue::Parse(json, "menu.json", node, error)) << error;
            engine::ReadContext ctx(&m_library);
            m_engine.GetScene().BeginBatch();
            engine::GameObject* root = m_library.BuildTree(node, m_engine.GetScene(), &m_canvasObject->GetTransform(), ctx);
            // The context needs the root before the fixups run, and both happen inside the batch,
            // so the tree is complete when EndBatch closes it.
            ctx.SetRoot(root);
            ctx.RunFixups();
            m_engine.GetScene().EndBatch();
            // Read after the fixups so that it covers errors from them as well as from the build.
            m_error = ctx.Error();
            return root;
        }

        /// The menu's launch button.
        engine::Button& LaunchButtonOf(engine::GameObject& menu)
        {
            // Nothing is checked here: the menu must have a child of this name with a button on
            // it, as the template below does.
            return *menu.GetTransform().Find("LaunchButton")->GetGameObject().GetComponent<engine::Button>();
        }

        engine::ContentLibrary m_library;
        std::string m_error;
    };

    // The menu fills the canvas and carries the probe, while the button sits on a child, so a
    // binding has to reach a different object from its own. The two marked words are filled in by
    // Menu.
    constexpr const char* c_Menu = R"({
        "name": "Menu",
        "components": [{"type": "RectTransform", "m_anchorMin": [0, 0], "m_anchorMax": [1, 1], "m_sizeDelta": [0, 0]},
                       {"type": "%PROBE%"}],
        "children": [{
            "name": "LaunchButton",
            "components": [
                {"type": "RectTransform", "m_sizeDelta": [400, 150]},
                {"type": "Image", "m_shape": "RoundedRectangle"},
                {"type": "Button", "m_onClick": [{"Target": {"path": ""}, "Method": "%METHOD%"}]}]
        }]
    })";

    std::string Menu(const std::string& probe, const std::string& method)
    {
        std::string json = c_Menu;
        // 7 and 8 are the lengths of the markers and must change with them. A marker missing from
        // the template would make replace throw.
        json.replace(json.find("%PROBE%"), 7, probe);
        json.replace(json.find("%METHOD%"), 8, method);
        return json;
    }
}

TEST_F(ButtonBindingTest, ContentBindingCallsTheNamedMethodOfTheTargetObject)
{
    engine::GameObject* menu = Build(Menu("LaunchProbe", "OnLaunch"));
    ASSERT_NE(menu, nullptr) << m_error;

    Click(ScreenPoint(Vector2(0.0f)));

    EXPECT_EQ(menu->GetComponent<LaunchProbe>()->Launches, 1);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(ButtonBindingTest, MethodOfferedByABaseTypeServesDerivedTypes)
{
    // The method was registered for LaunchProbe only, yet the menu carries the derived type.
    engine::GameObject* menu = Build(Menu("DerivedProbe", "OnLaunch"));
    ASSERT_NE(menu, nullptr) << m_error;

    Click(ScreenPoint(Vector2(0.0f)));

    EXPECT_EQ(menu->GetComponent<DerivedProbe>()->Launches, 1);
}

TEST_F(ButtonBindingTest, BindingToAMethodNoOneOffersIsReportedWithTheObjectAndField)
{
    // The misspelt name is deliberate. The menu must still be built, with the bad binding reported
    // while loading, before any click.
    engine::GameObject* menu = Build(Menu("LaunchProbe", "OnLanch"));
    ASSERT_NE(menu, nullptr) << m_error;

    EXPECT_TRUE(m_log.Contains("Canvas/Menu/LaunchButton\": m_onClick/0/Method \"OnLanch\"", engine::LogLevel::Error));
    Click(ScreenPoint(Vector2(0.0f)));
    EXPECT_EQ(menu->GetComponent<LaunchProbe>()->Launches, 0);
}

TEST_F(ButtonBindingTest, CodeListenersRunAfterTheContentBindings)
{
    engine::GameObject* menu = Build(Menu("LaunchProbe", "OnLaunch"));
    ASSERT_NE(menu, nullptr) << m_error;
    auto* probe = menu->GetComponent<LaunchProbe>();
    auto* button = menu->GetTransform().Find("LaunchButton")->GetGameObject().GetComponent<engine::Button>();
    // -1 means the listener has not run. A listener that ran before the content binding would
    // store 0, one that ran after it stores 1.
    int seenLaunches = -1;
    const int id = button->AddListener([&] { seenLaunches = probe->Launches; });

    button->Click();
    EXPECT_EQ(seenLaunches, 1);
    button->RemoveListener(id);
    seenLaunches = -1;
    button->Click();
    EXPECT_EQ(seenLaunches, -1);
    // Removing the listener leaves the content binding alone, so both clicks count here.
    EXPECT_EQ(probe->Launches, 2);
}

TEST_F(ButtonBindingTest, CopiesOfAButtonCallTheCopiedTarget)
{
    engine::GameObject* menu = Build(Menu("LaunchProbe", "OnLaunch"));
    ASSERT_NE(menu, nullptr) << m_error;
    // Both menus cover the same place, so the original is switched off to let the click reach only
    // the copy. The copy is switched on separately.
    menu->SetActive(false);
    engine::GameObject* copy = engine::Instantiate(*menu, &m_canvasObject->GetTransform());
    copy->SetActive(true);

    Click(ScreenPoint(Vector2(0.0f)));

    EXPECT_EQ(copy->GetComponent<LaunchProbe>()->Launches, 1);
    EXPECT_EQ(menu->GetComponent<LaunchProbe>()->Launches, 0);
}

// A click runs what the button held when it was pressed: a listener that removes another, or adds
// one, changes the next click, not this one; a click from within a click runs everything again.
TEST_F(ButtonBindingTest, ListsChangedDuringAClickApplyFromTheNextClick)
{
    engine::GameObject* menu = Build(Menu("LaunchProbe", "OnLaunch"));
    ASSERT_NE(menu, nullptr) << m_error;
    auto* probe = menu->GetComponent<LaunchProbe>();
    engine::Button* button = &LaunchButtonOf(*menu);
    int secondRuns = 0;
    int addedRuns = 0;
    // The first listener captures this by reference and reads it when clicked, by which time it
    // holds the id assigned further down.
    int second = 0;
    bool changed = false;
    button->AddListener([&] {
        // Makes the change once only; otherwise the second click would add yet another listener.
        if (changed)
            return;
        changed = true;
        button->RemoveListener(second);
        button->AddListener([&] { ++addedRuns; });
    });
    second = button->AddListener([&] { ++secondRuns; });

    button->Click();
    // The first listener had already removed this one when its turn came, and it still ran.
    EXPECT_EQ(secondRuns, 1);
    EXPECT_EQ(addedRuns, 0);
    button->Click();
    EXPECT_EQ(secondRuns, 1);
    EXPECT_EQ(addedRuns, 1);
    EXPECT_EQ(probe->Launches, 2);
}

TEST_F(ButtonBindingTest, AClickFromWithinAClickRunsEverythingAgain)
{
    engine::GameObject* menu = Build(Menu("LaunchProbe", "OnLaunch"));
    ASSERT_NE(menu, nullptr) << m_error;
    auto* probe = menu->GetComponent<LaunchProbe>();
    engine::Button* button = &LaunchButtonOf(*menu);
    int depth = 0;
    int runs = 0;
    int after = 0;
    button->AddListener([&] {
        ++runs;
        // Only the first call clicks again; without the counter the listener would call itself
        // without end.
        if (depth++ == 0)
            button->Click();
    });
    button->AddListener([&] { ++after; });

    button->Click();
    // The outer click calls the binding and this listener, the inner click runs the binding and
    // both listeners, then the outer one goes on to its second listener. That makes two runs of
    // each.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(probe->Launches, 2);
    // The outer click went on with its own lists after the inner one.
    depth = 1;
    // With depth already at 1 the listener does not click again, so each count rises by one.
    button->Click();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(after, 3);
}

// The first click on a loaded button takes nothing from the heap, whatever was added to it in code
// after it woke: more listeners than its room, a binding with a long method name.
namespace
{
    struct ClickAllocationCase
    {
        // Also the suffix of the generated test name, so it must be unique and made of letters and
        // digits.
        const char* Name;
        /// Listeners added in code once the button woke.
        int CodeListeners;
        /// Whether a binding is added in code once the button woke.
        bool CodeBinding;
    };

    class ButtonClickAllocation : public ButtonBindingTest, public ::testing::WithParamInterface<ClickAllocationCase>
    {
    };
}

TEST_P(ButtonClickAllocation, TheFirstClickAllocatesNothing)
{
    const ClickAllocationCase& c = GetParam();
    engine::GameObject* menu = Build(Menu("LaunchProbe", "OnLaunchGameButtonClicked"));
    ASSERT_NE(menu, nullptr) << m_error;
    auto* probe = menu->GetComponent<LaunchProbe>();
    engine::Button& button = LaunchButtonOf(*menu);
    int listenerRuns = 0;
    for (int i = 0; i < c.CodeListeners; ++i)
        button.AddListener([&listenerRuns] { ++listenerRuns; });
    if (c.CodeBinding)
        button.AddBinding(*menu, "OnLaunchGameButtonClicked");

    // Counting starts after the listeners and the binding were added, since adding them may
    // allocate. No click comes before this one, so whatever a click needs must already be in
    // place.
    spellsling::testkit::AllocationCounter::Start();
    button.Click();
    const long allocations = spellsling::testkit::AllocationCounter::Stop();

    EXPECT_EQ(allocations, 0);
    // The content binding runs in each case; the one added in code calls the same method again.
    EXPECT_EQ(probe->Launches, c.CodeBinding ? 2 : 1);
    EXPECT_EQ(listenerRuns, c.CodeListeners);
}

INSTANTIATE_TEST_SUITE_P(Button, ButtonClickAllocation,
                         ::testing::Values(ClickAllocationCase{"ContentBindingAndOneListener", 1, false},
                                           ClickAllocationCase{"MoreListenersThanItsRoom", 9, false},
                                           ClickAllocationCase{"BindingAddedInCode", 1, true}),
                         [](const ::testing::TestParamInfo<ClickAllocationCase>& info) { return std::string(info.param.Name); });

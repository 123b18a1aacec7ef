/*
 * Opens the game's screens from the real canvas prefab on a range of screen shapes and checks that
 * what the player reads or presses stays inside the safe area and apart from its neighbours. A
 * case applies its shape, loads the prefab, enters a state, opens a further view over it where one
 * is named and waits for the animations to end. Collect then walks the view's transforms and
 * gathers the controls, whose screen rectangles are compared with the safe area and with one
 * another. Six shapes times six screens make 36 cases.
 */
#include "support/UiTestSupport.h"

#include "core/BaseGameManager.h"
#include "engine/anim/AnimationTypes.h"
#include "ui/LevelGauge.h"
#include "ui/ToggleButton.h"
#include "testkit/ScreenShapes.h"

#include <sstream>

using uitest::UiTest;
using namespace Vexa::UI;

namespace
{
    using testkit::ScreenShape;

    /// One screen of the game as a player meets it: the state to enter and, for the pop-ups, the
    /// view opened over it.
    struct ScreenCase
    {
        const char* Name;
        const char* State;
        const char* ViewObject;
        // Null when the state's own view is the one to check.
        const char* Additive = nullptr;
    };

    using LayoutCase = std::tuple<ScreenShape, ScreenCase>;

    void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.Name; }

    /// A control as the player sees it: something to read or to press, with its rectangle on screen.
    struct Control
    {
        std::string Path;
        engine::Rect Rect;
    };

    std::string Describe(const engine::Rect& r)
    {
        std::ostringstream s;
        s << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
        return s.str();
    }

    // The width and height of the shared area decide, and each is negative where there is a gap on
    // that axis. If one rectangle ends at x = 100 and the next begins at 99.7, w is 0.3 and they
    // count as apart; if it begins at 90, w is 10 and they overlap, provided that h is above 0.5
    // as well.
    bool Overlap(const engine::Rect& a, const engine::Rect& b)
    {
        // Half a pixel of slack: rectangles that only touch do not overlap.
        const float w = std::min(a.Max().x, b.Max().x) - std::max(a.x, b.x);
        const float h = std::min(a.Max().y, b.Max().y) - std::max(a.y, b.y);
        return w > 0.5f && h > 0.5f;
    }

    // Each side may stick out by up to half a pixel, which takes up rounding in the layout.
    bool Inside(const engine::Rect& inner, const engine::Rect& outer)
    {
        constexpr float slack = 0.5f;
        return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.Max().x <= outer.Max().x + slack &&
               inner.Max().y <= outer.Max().y + slack;
    }

    /// The game's canvas prefab on screens of every shape, each screen opened the way the game opens
    /// it and left to settle (fades and pop-up animations played out).
    class ScreenLayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase>
    {
    protected:
        ScreenLayoutTest()
        {
            engine::RegisterAnimationTypes();
            // The base fixture's canvas makes way for the prefab's. The pointer is cleared because
            // the object it named is gone.
            engine::DestroyImmediate(m_canvasObject);
            m_canvasObject = nullptr;
            GetScene().CreateGameObject("GameManager")->AddComponent<Vexa::Core::BaseGameManager>();
            // The shape is applied before the canvas is created, so the canvas starts out on the
            // screen it is measured on.
            std::get<0>(GetParam()).Apply();
            std::string error;
            engine::GameObject* prefab = m_library->LoadPrefab("ui/canvas", error);
            // A fatal assertion cannot be used in a constructor, so a failed load is noted here,
            // m_root stays null and the test body stops on it.
            EXPECT_NE(prefab, nullptr) << error;
            if (prefab)
                m_root = engine::Instantiate(*prefab);
        }

        /// Every shown control below `t`: buttons and toggles (with what they hold), labels and
        /// gauges. Their parts are not controls of their own.
        static void Collect(const engine::Transform& t, const std::string& path, std::vector<Control>& out)
        {
            for (engine::Transform* child : t.Children())
            {
                engine::GameObject& go = child->GetGameObject();
                if (!go.ActiveInHierarchy())
                    continue;
                const std::string childPath = path + "/" + go.GetName();
                auto* rect = go.GetComponent<engine::RectTransform>();
                // A button, toggle or gauge is taken as one piece and not entered, or the label on
                // a button would count as overlapping that button. A plain label is recorded too,
                // but the walk goes on below it.
                const bool whole = go.GetComponent<engine::Button>() || go.GetComponent<ToggleButton>() ||
                                   go.GetComponent<LevelGauge>();
                if (rect && (whole || go.GetComponent<engine::Label>()))
                    out.push_back({childPath, rect->GetScreenRect()});
                if (!whole)
                    Collect(*child, childPath, out);
            }
        }

        engine::GameObject* m_root = nullptr;
    };
}

TEST_P(ScreenLayoutTest, ControlsNeitherOverlapNorLeaveTheSafeArea)
{
    ASSERT_NE(m_root, nullptr);
    const ScreenCase& screen = std::get<1>(GetParam());
    UIManager* manager = UIManager::Instance();
    ASSERT_NE(manager, nullptr);
    Frames(1);
    // The game comes up in "menu" by itself, so a change is requested for the other states alone.
    if (std::string(screen.State) != "menu")
        m_states->ChangeState(screen.State);
    // A second and a half at 60 frames a second, enough for the fades to end before anything is
    // measured.
    Frames(90);
    if (screen.Additive)
    {
        // The same text goes to whichever view is opened; it gives the message view a label with
        // real content to measure.
        manager->OpenViewAdditive(screen.Additive, std::string("Zone cleared"));
        Frames(40);
    }
    // The rectangles are read right after this without another frame, so the layout has to be
    // current.
    m_engine.GetSystem<engine::UISystem>().UpdateLayout();

    engine::Transform* view = m_root->GetTransform().Find(screen.ViewObject);
    ASSERT_NE(view, nullptr) << screen.ViewObject;
    ASSERT_TRUE(view->GetGameObject().ActiveInHierarchy()) << screen.ViewObject << " is not shown";
    std::vector<Control> controls;
    Collect(*view, screen.ViewObject, controls);
    // With an empty list the loops below would pass without having checked anything.
    ASSERT_FALSE(controls.empty()) << screen.ViewObject << " shows nothing";

    const engine::Rect safe = engine::Screen::SafeArea();
    for (size_t i = 0; i < controls.size(); ++i)
    {
        // A control collapsed to nothing would overlap no other and could lie inside the safe
        // area, so its size is checked separately.
        EXPECT_GT(controls[i].Rect.width, 1.0f) << controls[i].Path;
        EXPECT_GT(controls[i].Rect.height, 1.0f) << controls[i].Path;
        EXPECT_TRUE(Inside(controls[i].Rect, safe))
            << controls[i].Path << " " << Describe(controls[i].Rect) << " leaves the safe area " << Describe(safe);
        // Starting at i + 1 compares each pair once and no control with itself.
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Overlap(controls[i].Rect, controls[j].Rect))
                << controls[i].Path << " " << Describe(controls[i].Rect) << " overlaps " << controls[j].Path << " "
                << Describe(controls[j].Rect);
    }
}

namespace
{
    const ScreenShape c_Shapes[] = {testkit::c_Phone,   testkit::c_NotchedPhone,   testkit::c_Desktop,
                                    testkit::c_Ultrawide, testkit::c_SmallestWindow, testkit::c_DefaultWindow};

    const ScreenCase c_Screens[] = {
        {"Menu", "menu", "MenuView"},
        {"InGame", "game", "InGameView"},
        {"Success", "success", "SuccessView"},
        {"Failed", "failed", "FailedView"},
        {"Settings", "game", "SettingsView", "settings"},
        {"Message", "game", "MessageView", "message"},
    };

    // GoogleTest needs names that are unique and made of letters, digits and underscores; joining
    // the shape's name and the screen's gives one for each pair.
    std::string CaseName(const ::testing::TestParamInfo<LayoutCase>& info)
    {
        return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ScreenLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(c_Shapes), ::testing::ValuesIn(c_Screens)), CaseName);

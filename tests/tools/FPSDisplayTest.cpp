/*
 * Exercises an on-screen frame-time readout on the headless engine: how it smooths frame times,
 * words its text, sizes its font and places its label. The engine-backed tests add the component
 * to a scene, tick frames, then read either the smoothed value or the labels the overlay system
 * collected. The text and font-size tables call static functions and need no engine. Smoothing
 * starts from zero, so a test that expects a steady reading has to run many frames first.
 */
#include "tools/FPSDisplay.h"

#include "ToolsTestSupport.h"

#include "core/support/CoreTestSupport.h"

#include "engine/render/OverlaySystem.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"

#include <string>
#include <vector>

using Vexa::Tools::Monitoring::FPSDisplay;

namespace
{
    class FPSDisplayTest : public toolstest::ToolsTest
    {
    protected:
        FPSDisplay* AddDisplay()
        {
            return m_engine->GetScene().CreateGameObject("FPSDisplay")->AddComponent<FPSDisplay>();
        }

        // The result is a reference to the overlay system's own list, so its contents change as
        // further frames run.
        const std::vector<engine::OverlaySystem::PlacedLabel>& Labels()
        {
            return m_engine->GetSystem<engine::OverlaySystem>().Labels();
        }
    };

    // A stretch of equally long frames. A case chains several to put a sudden change after a
    // steady period.
    struct FrameRun
    {
        int Frames;
        float Seconds;
    };

    struct SmoothingCase
    {
        // Becomes part of the generated test name, so it must be unique and hold only letters,
        // digits and underscores.
        const char* Name;
        float TimeScale;
        std::vector<FrameRun> Runs;
        float Expected; // smoothed frame time, s
        float Tolerance;
    };

    class Smoothing : public FPSDisplayTest, public ::testing::WithParamInterface<SmoothingCase>
    {
    };
}

// Each frame moves the stored value a tenth of the way to the newest frame time. From 0, a 0.02 s
// frame gives 0.002; a second gives 0.002 + 0.1 * (0.02 - 0.002) = 0.0038.
TEST_P(Smoothing, AveragesRealFrameTimeWithATenthOnTheNewestFrame)
{
    const SmoothingCase& c = GetParam();
    FPSDisplay* display = AddDisplay();
    engine::Time::SetTimeScale(c.TimeScale);
    for (const FrameRun& run : c.Runs)
    {
        for (int i = 0; i < run.Frames; ++i)
            m_engine->Tick(run.Seconds);
    }
    // The time scale is static state, so it goes back to 1 before the check.
    engine::Time::SetTimeScale(1.0f);
    EXPECT_NEAR(display->SmoothedDeltaTime(), c.Expected, c.Tolerance);
}

// After 200 equal frames the remaining error is a factor of 0.9^200, far below the tolerance. The
// slow frame gives 0.9 / 60 + 0.1 * 0.1 = 0.025. With a time scale of 0 the value still settles,
// so it is fed by unscaled time.
INSTANTIATE_TEST_SUITE_P(
    Cases, Smoothing,
    ::testing::Values(SmoothingCase{"FirstFrameIsATenth", 1.0f, {{1, 0.02f}}, 0.002f, 1e-7f},
                      SmoothingCase{"SecondFrameFoldsIn", 1.0f, {{2, 0.02f}}, 0.0038f, 1e-7f},
                      SmoothingCase{"SteadySixtySettles", 1.0f, {{200, 1.0f / 60.0f}}, 1.0f / 60.0f, 1e-6f},
                      SmoothingCase{"OneSlowFrameShowsGradually", 1.0f, {{300, 1.0f / 60.0f}, {1, 0.1f}}, 0.025f, 1e-4f},
                      SmoothingCase{"TimeScaleDoesNotTouchIt", 0.0f, {{200, 1.0f / 30.0f}}, 1.0f / 30.0f, 1e-6f}),
    [](const ::testing::TestParamInfo<SmoothingCase>& info) { return std::string(info.param.Name); });

// The first frame stores 1/600 s, which reads as 600 fps. After 40 frames the value has reached 1
// - 0.9^40, about 98.5 percent, of 1/60 s, which reads as roughly 60.9 fps.
TEST_F(FPSDisplayTest, RateStartsTenTimesTooHighAndSettlesWithinAFewDozenFrames)
{
    FPSDisplay* display = AddDisplay();
    m_engine->Tick(1.0f / 60.0f);
    EXPECT_NEAR(1.0f / display->SmoothedDeltaTime(), 600.0f, 0.1f);
    m_engine->RunFrames(39);
    EXPECT_LT(1.0f / display->SmoothedDeltaTime(), 61.0f);
}

struct TextCase
{
    float Smoothed;
    const char* Text;
};

class FPSText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(FPSText, ReadsMillisecondsWithOneDecimalAndWholeFramesPerSecond)
{
    EXPECT_EQ(FPSDisplay::FormatText(GetParam().Smoothed), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FPSText,
                         ::testing::Values(TextCase{1.0f / 60.0f, "16.7 ms (60 fps)"},
                                           TextCase{0.025f, "25.0 ms (40 fps)"},
                                           TextCase{0.1f, "100.0 ms (10 fps)"},
                                           TextCase{1.0f / 30.0f, "33.3 ms (30 fps)"},
                                           TextCase{0.0016f, "1.6 ms (625 fps)"}));

struct SizeCase
{
    int Height;
    int Size;
};

class FPSFontSize : public ::testing::TestWithParam<SizeCase>
{
};

// Truncation, not rounding: 1080 * 2 / 75 = 28.8 gives 28, and 74 gives 1.97 and so 1. A height of
// 37 is already small enough for size 0.
TEST_P(FPSFontSize, IsTwiceTheHeightOverSeventyFiveTruncated)
{
    EXPECT_EQ(FPSDisplay::FontSizeFor(GetParam().Height), GetParam().Size);
}

INSTANTIATE_TEST_SUITE_P(Cases, FPSFontSize,
                         ::testing::Values(SizeCase{1080, 28}, SizeCase{1920, 51}, SizeCase{960, 25}, SizeCase{75, 2},
                                           SizeCase{74, 1}, SizeCase{37, 0}));

TEST_F(FPSDisplayTest, LabelFillsTheTopStripWhoseHeightFollowsTheScreenHeightOnly)
{
    FPSDisplay* display = AddDisplay();
    ASSERT_EQ(coretest::SetFields(*display, R"({"m_color": [1, 1, 0, 1]})"), "");
    // The second shape changes only the width and the third changes the height, which separates
    // the two influences: the strip is 51 high for the first two and 28 for the last.
    for (auto [width, height] : {std::pair{1080, 1920}, std::pair{600, 1920}, std::pair{1920, 1080}})
    {
        engine::Screen::SetSize(width, height);
        // 200 frames let the smoothed time settle so that the text can be compared exactly. The
        // list still holds one label afterwards, so labels do not pile up from frame to frame.
        m_engine->RunFrames(200);
        ASSERT_EQ(Labels().size(), 1u);
        const auto& label = Labels().front();
        const int size = FPSDisplay::FontSizeFor(height);
        EXPECT_EQ(label.Area, engine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(size)));
        EXPECT_EQ(label.Style.FontSize, size);
        EXPECT_EQ(label.Style.Alignment, engine::TextAlignment::TopLeft);
        EXPECT_EQ(label.Style.TextColor, engine::Color(1, 1, 0, 1));
        EXPECT_EQ(label.Text, "16.7 ms (60 fps)");
    }
    // The strip sits at the top: bottom-left origin puts it at H - s.
    const auto& commands = m_engine->GetSystem<engine::OverlaySystem>().RunGuiPass(1920, 1080);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_FLOAT_EQ(commands.front().Bounds.y, 1080.0f - 28.0f);
}

TEST_F(FPSDisplayTest, DefaultColourIsInvisibleAndASwitchedOffDisplayPlacesNothing)
{
    FPSDisplay* display = AddDisplay();
    m_engine->RunFrames(2);
    ASSERT_EQ(Labels().size(), 1u);
    EXPECT_EQ(Labels().front().Style.TextColor.a, 0.0f);
    // The label is still placed, but with alpha 0 it yields no draw command.
    EXPECT_TRUE(m_engine->GetSystem<engine::OverlaySystem>().RunGuiPass(270, 480).empty());

    display->GetGameObject().SetActive(false);
    m_engine->RunFrames(1);
    EXPECT_TRUE(Labels().empty());
}

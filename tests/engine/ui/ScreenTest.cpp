/*
 * Checks the reported screen size, safe area and orientation, the parsing of the two options that
 * set size and safe area, and the filter that decides which addresses may be opened. Screen and
 * UrlOpener are used through static calls, so their state outlives a single test and the fixtures
 * put it back. The parsers and the filter run over tables in which each row pairs a text with the
 * expected verdict, and the accepted rows of the parsers also carry the expected values.
 */
#include "engine/ui/Screen.h"
#include "engine/ui/UrlOpener.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Rect;
using engine::Screen;
using engine::ScreenOrientation;

namespace
{
    class ScreenTest : public ::testing::Test
    {
    protected:
        // Reset on the way in and on the way out, so a size or orientation set by one test can't
        // reach another, whatever the order they run in.
        ScreenTest() { Screen::Reset(); }
        ~ScreenTest() override { Screen::Reset(); }
    };

    struct SizeCase
    {
        const char* Text;
        bool Valid;
        // Width and height are compared only in valid rows; the zeros in the others are filler.
        int Width;
        int Height;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
    // type. Without it a failing row would be printed as raw bytes. The same goes for the other
    // two overloads.
    void PrintTo(const SizeCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

    class ScreenSizeOptionTest : public ::testing::TestWithParam<SizeCase>
    {
    };

    struct SafeAreaCase
    {
        const char* Text;
        bool Valid;
        Rect Area;
    };

    void PrintTo(const SafeAreaCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

    class SafeAreaOptionTest : public ::testing::TestWithParam<SafeAreaCase>
    {
    };

    struct UrlCase
    {
        const char* Url;
        bool Opens;
    };

    void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.Url << '"'; }

    class UrlOpenerTest : public ::testing::TestWithParam<UrlCase>
    {
    protected:
        UrlOpenerTest()
        {
            // Stands in for the real opener: it records the address and reports success, so a
            // false result from Open can only mean that the address was refused.
            engine::UrlOpener::SetBackend([this](const std::string& url) {
                m_opened.push_back(url);
                return true;
            });
        }
        // The backend captured `this`, so it must be removed before the fixture dies or a later
        // call would write into a dead object.
        ~UrlOpenerTest() override { engine::UrlOpener::SetBackend(nullptr); }

        engine::LogCapture m_log;
        std::vector<std::string> m_opened;
    };
}

TEST_F(ScreenTest, DefaultsToAPortraitPhoneWithTheWholeScreenSafe)
{
    EXPECT_EQ(Screen::Width(), 1080);
    EXPECT_EQ(Screen::Height(), 1920);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1080, 1920));
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::Portrait);
}

TEST_F(ScreenTest, SafeAreaAndOrientationFollowTheSizeUntilSet)
{
    // Wider than tall, so the derived orientation turns to landscape and the derived safe area
    // grows with the screen.
    Screen::SetSize(1920, 1080);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::LandscapeLeft);

    Screen::SetSafeArea(Rect(0, 100, 1080, 1720));
    Screen::SetOrientation(ScreenOrientation::PortraitUpsideDown);
    // Values set by hand win over a change of size. Here the derived ones would be the full 1080
    // by 1920 and plain Portrait.
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 100, 1080, 1720));
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::PortraitUpsideDown);

    // Clearing doesn't restore an earlier value; it goes back to deriving both from the current
    // size.
    Screen::ClearSafeArea();
    Screen::ClearOrientation();
    EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1080, 1920));
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::Portrait);
}

TEST_P(ScreenSizeOptionTest, ParsesWidthByHeight)
{
    // No valid size is negative, so -1 still being there after a failure proves that nothing was
    // written.
    int width = -1;
    int height = -1;
    std::string error;
    EXPECT_EQ(Screen::ParseSize(GetParam().Text, width, height, error), GetParam().Valid);
    if (GetParam().Valid)
    {
        EXPECT_EQ(width, GetParam().Width);
        EXPECT_EQ(height, GetParam().Height);
        EXPECT_TRUE(error.empty());
    }
    else
    {
        EXPECT_EQ(width, -1) << "a bad option leaves the outputs alone";
        // The message has to name the option, so a user can tell which argument was wrong.
        EXPECT_NE(error.find("--size"), std::string::npos) << error;
    }
}

// Either case of the separator is accepted. Both numbers must be present and above zero, and the
// whole text must be used up, which is why the trailing "px" fails.
INSTANTIATE_TEST_SUITE_P(Options, ScreenSizeOptionTest,
                         ::testing::Values(SizeCase{"1080x1920", true, 1080, 1920}, SizeCase{"720X1280", true, 720, 1280},
                                           SizeCase{"1080", false, 0, 0}, SizeCase{"x1920", false, 0, 0},
                                           SizeCase{"0x1920", false, 0, 0}, SizeCase{"1080x-5", false, 0, 0},
                                           SizeCase{"1080x1920px", false, 0, 0}, SizeCase{"", false, 0, 0}));

TEST_P(SafeAreaOptionTest, ParsesFourNumbers)
{
    Rect area(-1, -1, -1, -1);
    std::string error;
    EXPECT_EQ(Screen::ParseSafeArea(GetParam().Text, area, error), GetParam().Valid);
    if (GetParam().Valid)
    {
        EXPECT_EQ(area, GetParam().Area);
    }
    else
    {
        EXPECT_NE(error.find("--safe-area"), std::string::npos) << error;
    }
}

// The origin may be negative or fractional, but a negative width is refused. NaN needs its own
// check, since comparing it with a number is false and a plain "less than zero" test would let it
// pass. The fractions used are exact in a float, so they can be compared for equality.
INSTANTIATE_TEST_SUITE_P(Options, SafeAreaOptionTest,
                         ::testing::Values(SafeAreaCase{"0,100,1080,1720", true, {0, 100, 1080, 1720}},
                                           SafeAreaCase{"-10,0,1100,1920", true, {-10, 0, 1100, 1920}},
                                           SafeAreaCase{"0.5,1.5,100,200", true, {0.5f, 1.5f, 100, 200}},
                                           SafeAreaCase{"0,100,1080", false, {}},
                                           SafeAreaCase{"0,100,1080,1720,5", false, {}},
                                           SafeAreaCase{"0,100,-1080,1720", false, {}},
                                           SafeAreaCase{"a,b,c,d", false, {}}, SafeAreaCase{"0,,1080,1720", false, {}},
                                           SafeAreaCase{"nan,0,10,10", false, {}},
                                           SafeAreaCase{"0,0,10,nan", false, {}},
                                           SafeAreaCase{"0,0,inf,10", false, {}}));

TEST_P(UrlOpenerTest, OnlyWebAddressesReachTheBackend)
{
    const bool opened = engine::UrlOpener::Open(GetParam().Url);

    EXPECT_EQ(opened, GetParam().Opens);
    // Checks the backend as well as the result: a refused address must never get as far as being
    // recorded.
    EXPECT_EQ(m_opened.size(), GetParam().Opens ? 1u : 0u);
    EXPECT_EQ(m_log.Contains("not an http or https address", engine::LogLevel::Warning), !GetParam().Opens);
}

// The scheme is matched without regard to case but in full, so "httpx" fails. Something must
// follow the slashes, and a space is refused both inside the address and in front of it.
INSTANTIATE_TEST_SUITE_P(Addresses, UrlOpenerTest,
                         ::testing::Values(UrlCase{"https://support.spellsling.example/help", true},
                                           UrlCase{"http://example.org", true}, UrlCase{"HTTPS://EXAMPLE.ORG", true},
                                           UrlCase{"", false}, UrlCase{"https://", false},
                                           UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                                           UrlCase{"mailto:help@example.org", false}, UrlCase{"httpx://example.org", false},
                                           UrlCase{"https://example.org/a b", false}, UrlCase{" https://example.org", false}));

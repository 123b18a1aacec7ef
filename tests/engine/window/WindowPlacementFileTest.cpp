/*
 * Saves window settings to a JSON file, loads them back and pins what survives the trip and what a
 * bad file may change. The fixture gives each test its own folder and path and captures the log,
 * so return value, settings and warnings can be checked together. The broken texts share one
 * parameterised test, which demands default settings and a single warning holding the path and the
 * fault.
 */
#include "engine/log/Log.h"
#include "engine/window/WindowPlacementFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using engine::WindowPlacementFile;
using engine::WindowSettings;

namespace
{
    /// A fresh folder under the system's temporary one, removed afterwards.
    class PlacementFileTest : public ::testing::Test
    {
    protected:
        // The random number keeps runs apart, so two at the same time do not write to or delete
        // each other's files.
        PlacementFileTest()
            : m_folder(fs::temp_directory_path() / ("spellsling-window-" + std::to_string(std::random_device{}())))
        {
            fs::create_directories(m_folder);
        }
        ~PlacementFileTest() override
        {
            // With an error code, remove_all reports trouble instead of throwing; a throw out of
            // this destructor would end the whole test program.
            std::error_code ec;
            fs::remove_all(m_folder, ec);
        }
        // The constructor does not make the middle folder, so a test that saves without calling
        // Write first also shows that Save creates what is missing.
        fs::path File() const { return m_folder / "spellsling" / "window.json"; }
        void Write(const std::string& text) const
        {
            fs::create_directories(File().parent_path());
            // The stream is a temporary and closes at the end of the statement, so the text is
            // written out before Load opens the file.
            std::ofstream(File()) << text;
        }

        fs::path m_folder;
        engine::LogCapture m_log;
    };

    struct BrokenCase
    {
        const char* Name;
        const char* Text;
        const char* Complaint; // a part of the one warning
    };

    void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }

    class BrokenPlacementFile : public PlacementFileTest, public ::testing::WithParamInterface<BrokenCase>
    {
    };
}

TEST_F(PlacementFileTest, SizePlaceAndFullscreenComeBackAsTheyWereLeft)
{
    WindowSettings left;
    left.Width = 1280;
    left.Height = 720;
    left.X = -1200; // a display left of the main one
    left.Y = 40;
    left.Fullscreen = true;
    ASSERT_TRUE(WindowPlacementFile::Save(File(), left));

    WindowSettings back;
    ASSERT_TRUE(WindowPlacementFile::Load(File(), back));
    EXPECT_EQ(back.Width, 1280);
    EXPECT_EQ(back.Height, 720);
    EXPECT_EQ(back.X, -1200);
    EXPECT_EQ(back.Y, 40);
    EXPECT_TRUE(back.Fullscreen);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 0);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp")) << "the temporary file is renamed into place";
}

TEST_F(PlacementFileTest, AWindowNeverPlacedIsCentredNextTime)
{
    WindowSettings left;
    left.Width = 800;
    left.Height = 600;
    ASSERT_TRUE(WindowPlacementFile::Save(File(), left));
    WindowSettings back;
    // A stale value, so the check below proves that Load clears the place; an X that began empty
    // would pass even if Load never touched it.
    back.X = 5;
    ASSERT_TRUE(WindowPlacementFile::Load(File(), back));
    EXPECT_FALSE(back.X.has_value());
    EXPECT_FALSE(back.Y.has_value());
}

TEST_F(PlacementFileTest, NoFileChangesNothingAndSaysNothing)
{
    WindowSettings settings;
    EXPECT_FALSE(WindowPlacementFile::Load(File(), settings));
    EXPECT_EQ(settings.Width, WindowSettings{}.Width);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 0);
}

TEST_F(PlacementFileTest, TheFolderFollowsXdgConfigHomeThenHome)
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Copied because setenv may invalidate what getenv returned. After this the two pointers serve
    // just to tell a variable that was set from one that was not.
    const std::string savedXdg = xdg ? xdg : "";
    const std::string savedHome = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(WindowPlacementFile::DefaultPath(), fs::path("/tmp/cfg/spellsling/window.json"));
    setenv("XDG_CONFIG_HOME", "", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(WindowPlacementFile::DefaultPath(), fs::path("/home/player/.config/spellsling/window.json"));
    // The checks above are EXPECTs, which do not leave the test, so this is reached even when one
    // fails. A variable that was unset is removed again, not left behind empty.
    xdg ? setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

TEST_F(PlacementFileTest, AFileThatCannotBeWrittenWarnsAndKeepsNothing)
{
    Write("{}");
    const fs::path blocked = File() / "window.json"; // under a file, not a folder
    WindowSettings left;
    EXPECT_FALSE(WindowPlacementFile::Save(blocked, left));
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 1);
}

TEST_P(BrokenPlacementFile, IsIgnoredWithOneWarningNamingTheFileAndTheFault)
{
    Write(GetParam().Text);
    WindowSettings settings;
    EXPECT_FALSE(WindowPlacementFile::Load(File(), settings));
    // A fault in one field must not let the others through: NegativeHeight has a usable width of
    // 800, yet Width has to stay at its default.
    const WindowSettings defaults;
    EXPECT_EQ(settings.Width, defaults.Width);
    EXPECT_EQ(settings.Height, defaults.Height);
    EXPECT_FALSE(settings.X.has_value());
    EXPECT_FALSE(settings.Fullscreen);
    // An ASSERT, because the next line takes the last log line and there must be one. That line
    // has to be the warning itself.
    ASSERT_EQ(m_log.Count(engine::LogLevel::Warning), 1);
    const std::string warning = m_log.Lines().back().Text;
    EXPECT_NE(warning.find(File().string()), std::string::npos) << warning;
    EXPECT_NE(warning.find(GetParam().Complaint), std::string::npos) << warning;
}

// Each complaint is a fragment, so the wording around it may change. HugeWidth is a whole number
// and fails on its range, FractionalX is a number but not a whole one, and XWithoutY shows that
// half a place is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenPlacementFile,
    ::testing::Values(BrokenCase{"NotJson", "{\"width\": 800,", "is not JSON"},
                      BrokenCase{"Empty", "", "is not JSON"},
                      BrokenCase{"NotAnObject", "[800, 600]", "one object"},
                      BrokenCase{"WidthMissing", "{\"height\": 600}", "\"width\" is missing"},
                      BrokenCase{"WidthAsText", "{\"width\": \"800\", \"height\": 600}", "\"width\" must be"},
                      BrokenCase{"NegativeHeight", "{\"width\": 800, \"height\": -600}", "\"height\" must be"},
                      BrokenCase{"HugeWidth", "{\"width\": 99999999, \"height\": 600}", "\"width\" must be"},
                      BrokenCase{"XWithoutY", "{\"width\": 800, \"height\": 600, \"x\": 10}", "\"y\" is missing"},
                      BrokenCase{"FractionalX", "{\"width\": 800, \"height\": 600, \"x\": 1.5, \"y\": 2}", "\"x\" must be"},
                      BrokenCase{"FullscreenAsNumber", "{\"width\": 800, \"height\": 600, \"fullscreen\": 1}",
                                 "\"fullscreen\" must be"}),
    [](const auto& info) { return std::string(info.param.Name); });

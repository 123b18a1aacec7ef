/*
 * Runs the built spellsling executable as a child process and judges it from outside: by exit
 * status, printed output, the events log, the SQLite preference store and the files it leaves.
 * RunSpellsling() starts it through a shell, while CommandLineTest gives each test its own scratch
 * folder and Common() points the program at a data folder inside it. A typical test writes its
 * inputs, runs the program, checks the status and then searches the log for exact JSON fragments,
 * which therefore depend on the key order and spacing the program writes. Parameterised suites
 * cover refused options, broken content, damaged stores and pictures of level ends.
 */
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    struct RunResult
    {
        // -1 stands for a run without an exit status: popen() failed, or the process it waited for
        // was ended by a signal. Real statuses are 0 to 255.
        int Status = -1;
        std::string Output;
    };

    // Runs the real executable, as a player's shell would, and collects its status and output.
    RunResult RunSpellsling(const std::string& args)
    {
        // The executable's path is quoted here but args goes to the shell as it is, so callers
        // quote their own paths, and a path must not hold a single quote. popen() reads standard
        // output alone; 2>&1 folds the error messages into the same text.
        std::string cmd = std::string("'") + SPELLSLING_EXECUTABLE + "' " + args + " 2>&1";
        RunResult r;
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe)
            return r;
        char buf[4096];
        size_t n;
        // Reads until the child closes its end of the pipe. Closing earlier would lose output and
        // could stop the child with SIGPIPE. The count from fread() is passed on, as buf has no
        // terminating zero.
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            r.Output.append(buf, n);
        int raw = pclose(pipe);
        // pclose() returns a wait status and not the exit code: on Linux an exit with 2 arrives as
        // 512, and WEXITSTATUS turns it back into 2.
        r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return r;
    }

    // A file that cannot be opened reads as an empty string, so a log that was never written shows
    // up as a failed find() in the test.
    std::string ReadFile(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    class CommandLineTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            char pattern[] = "/tmp/spellsling-cli-XXXXXX";
            // mkdtemp() replaces the six X's in place, which is why pattern is a writable array
            // and not a pointer to a literal. The name it makes is unique, so tests running side
            // by side do not share a folder.
            m_tmp = mkdtemp(pattern);
            // Named but not created, so that tests of refused input can check that the program
            // never made it.
            m_data = m_tmp / "data";
        }
        void TearDown() override { fs::remove_all(m_tmp); }

        // SPELLSLING_CONTENT_DIR is a string literal from the build, joined at compile time to the
        // literals beside it; hence no + around it. The same form is used in the longer commands
        // below.
        std::string Common() const { return "--data-dir '" + m_data.string() + "' --content '" SPELLSLING_CONTENT_DIR "'"; }

        fs::path m_tmp;
        fs::path m_data;
    };
}

TEST_F(CommandLineTest, HelpAndVersionSucceed)
{
    RunResult help = RunSpellsling("--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("validate"), std::string::npos);
    EXPECT_NE(help.Output.find("--data-dir"), std::string::npos);
    RunResult version = RunSpellsling("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_NE(version.Output.find("spellsling 0.1.0"), std::string::npos);
}

TEST_F(CommandLineTest, UnknownOptionOrSubcommandIsAnErrorWithUsage)
{
    // An unknown option, an unknown subcommand, a negative count, and two options that both set
    // the length of the run: each has to end in status 2 with the usage shown.
    for (const char* args : {"--bogus", "frobnicate", "run --frames -3", "run --frames 2 --seconds 1"})
    {
        RunResult r = RunSpellsling(args);
        EXPECT_EQ(r.Status, 2) << args;
        EXPECT_NE(r.Output.find("spellsling: error:"), std::string::npos) << args << "\n" << r.Output;
        EXPECT_NE(r.Output.find("Usage:"), std::string::npos) << args;
    }
}

TEST_F(CommandLineTest, HeadlessRunEntersMenuAndLogsTheStateChange)
{
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("run --headless --frames 5 " + Common() + " --events '" + events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::string log = ReadFile(events);
    // The time is the frame number divided by 60, rounded to milliseconds: 1/60 is 0.0167, written
    // as 0.017.
    EXPECT_NE(log.find(R"({"frame":1,"time":0.017,"event":"state","state":"menu"})"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(m_data / "prefs.sqlite"));
    EXPECT_NE(log.find(R"("event":"analytics","call":"Setup")"), std::string::npos) << log;
}

// A fresh data folder: the save version is written, the first level is built, and the first read
// of each setting stores its default; every one of them is a line of the log.
TEST_F(CommandLineTest, FreshRunLogsTheLevelItBuildsAndEveryWriteOfTheStore)
{
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("run --headless --frames 5 " + Common() + " --events '" + events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::string log = ReadFile(events);
    EXPECT_NE(log.find(R"("event":"save","key":"v","value":"1.0"})"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("event":"save","key":"Level","value":1})"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("event":"level","level":1,"asset":"levels/level1","zones":3})"), std::string::npos) << log;
}

TEST_F(CommandLineTest, ScriptedResumeReachesEveryAnalyticsEngine)
{
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("run --headless --frames 10 --resume-at 5 " + Common() + " --events '" +
                                events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    // A resume asked for at 5 is logged under frame 4, with the time 4/60 = 0.0667 written as
    // 0.067.
    EXPECT_NE(ReadFile(events).find(R"({"frame":4,"time":0.067,"event":"analytics","call":"OnResume"})"),
              std::string::npos)
        << ReadFile(events);
    // The Facebook engine reports an activation on resume.
    EXPECT_NE(ReadFile(m_data / "analytics" / "facebook_analytics.jsonl").find("fb_mobile_activate_app"),
              std::string::npos);
}

TEST_F(CommandLineTest, AnalyticsFailureSwitchIsCheckedAndLeavesTheRunGoing)
{
    // A service name that is not known is a usage error, while a known one makes that service fail
    // and lets the run finish with status 0.
    RunResult bad = RunSpellsling("run --headless --frames 2 --analytics-fail nobody " + Common());
    EXPECT_EQ(bad.Status, 2);
    RunResult r = RunSpellsling("run --headless --frames 10 --analytics-fail firebase_analytics " + Common());
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("Firebase"), std::string::npos) << r.Output;
}

TEST_F(CommandLineTest, BadContentIsRefusedBeforeTheDataFolderIsTouched)
{
    fs::path content = m_tmp / "content";
    // The test works on a copy, so the shipped content stays unchanged.
    fs::copy(SPELLSLING_CONTENT_DIR, content, fs::copy_options::recursive);
    fs::create_directories(content / "prefabs");
    std::ofstream(content / "prefabs" / "broken.json") << "{\n  \"name\": \"Broken\",\n  \"components\": [{\"type\": \"NoSuchThing\"}]\n}\n";
    RunResult r = RunSpellsling("run --headless --frames 5 --data-dir '" + m_data.string() + "' --content '" +
                                content.string() + "'");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Output.find("prefabs/broken.json:3 at /components/0/type: unknown component type \"NoSuchThing\""),
              std::string::npos)
        << r.Output;
    EXPECT_FALSE(fs::exists(m_data));

    // The separate check has to find the same broken file without a run and without a data folder.
    RunResult v = RunSpellsling("validate '" + content.string() + "'");
    EXPECT_EQ(v.Status, 2);
    EXPECT_NE(v.Output.find("prefabs/broken.json"), std::string::npos);
}

TEST_F(CommandLineTest, ShippedContentValidates)
{
    // No folder is given here, unlike in the test above, so the default content location is
    // covered too.
    RunResult v = RunSpellsling("validate");
    EXPECT_EQ(v.Status, 0) << v.Output;
}

TEST_F(CommandLineTest, CorruptPreferenceFileIsMovedAsideAndTheRunGoesOn)
{
    fs::create_directories(m_data);
    // The text does not begin with SQLite's file header, so it cannot be opened as a database.
    std::ofstream(m_data / "prefs.sqlite") << "this is not a database, just some bytes that were left here";
    RunResult r = RunSpellsling("run --headless --frames 3 " + Common());
    EXPECT_EQ(r.Status, 0) << r.Output;
    bool movedAside = false;
    // The test does not rely on the full name the file gets; any entry that begins with
    // "prefs.sqlite.corrupt" counts.
    for (const auto& e : fs::directory_iterator(m_data))
        movedAside = movedAside || e.path().filename().string().rfind("prefs.sqlite.corrupt", 0) == 0;
    EXPECT_TRUE(movedAside);
    EXPECT_NE(r.Output.find("prefs.sqlite"), std::string::npos) << r.Output;
}

TEST_F(CommandLineTest, ScriptedClickOnTheLaunchButtonEntersTheGame)
{
    // In a script x 540 is the middle of the 1080 wide screen, and y counts up from the bottom
    // edge, so 380 of 1920 is low on it. The click comes at frame 40, well after the menu is
    // entered at frame 1.
    fs::path script = m_tmp / "launch.txt";
    // The launch button sits at the bottom centre of the 1080 x 1920 menu.
    std::ofstream(script) << "# frame action x y\n40 click 540 380\n";
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("run --headless --frames 60 --script '" + script.string() + "' " + Common() +
                                " --events '" + events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(ReadFile(events).find(R"("event":"state","state":"game")"), std::string::npos) << ReadFile(events);
}

TEST_F(CommandLineTest, MalformedScriptNamesItsLine)
{
    fs::path script = m_tmp / "bad.txt";
    std::ofstream(script) << "10 click 1 2\n11 jump 3 4\n";
    RunResult r = RunSpellsling("run --headless --frames 5 --script '" + script.string() + "' " + Common());
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Output.find("bad.txt:2: unknown action \"jump\""), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(m_data));
}

TEST_F(CommandLineTest, SameSeedAndScriptReplayTheRunExactly)
{
    fs::path script = m_tmp / "launch.txt";
    std::ofstream(script) << "40 click 540 380\n70 click 1000 1850\n";
    std::string logs[2];
    for (int i = 0; i < 2; ++i)
    {
        fs::path events = m_tmp / ("events" + std::to_string(i) + ".jsonl");
        // Each run gets its own data folder, or the second would start from the progress and
        // settings stored by the first.
        fs::path data = m_tmp / ("data" + std::to_string(i));
        RunResult r = RunSpellsling("run --headless --frames 120 --seed 7 --script '" + script.string() +
                                    "' --data-dir '" + data.string() + "' --content '" SPELLSLING_CONTENT_DIR
                                    "' --events '" + events.string() + "'");
        ASSERT_EQ(r.Status, 0) << r.Output;
        logs[i] = ReadFile(events);
    }
    // Two empty logs would also be equal, so the first is shown to hold something before the
    // byte-for-byte comparison.
    EXPECT_FALSE(logs[0].empty());
    EXPECT_EQ(logs[0], logs[1]);
}

TEST_F(CommandLineTest, BrokenLayerTableIsRefusedWithItsLine)
{
    fs::path content = m_tmp / "content";
    fs::copy(SPELLSLING_CONTENT_DIR, content, fs::copy_options::recursive);
    std::ofstream(content / "resources" / "layers.json") << "{\n  \"layers\": 7\n}\n";
    RunResult r = RunSpellsling("run --headless --frames 2 --data-dir '" + m_data.string() + "' --content '" +
                                content.string() + "'");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Output.find("layers.json:2"), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(m_data));
}

TEST_F(CommandLineTest, IconsRendersEveryModelToATransparentPngInTheOutFolder)
{
    const fs::path out = m_tmp / "icons" / "nested";
    // The child inherits this process's working folder. If a Screenshots folder is already there
    // before the run, the last check of this test is left out, as it could not tell old from new.
    const fs::path workingFolder = fs::current_path() / "Screenshots";
    const bool hadWorkingFolder = fs::exists(workingFolder);
    RunResult r = RunSpellsling("icons --out '" + out.string() + "' " + Common());
    // Without an offscreen renderer there are no pictures to judge, so the test is skipped and not
    // failed.
    if (r.Output.find("offscreen rendering is not available") != std::string::npos)
        GTEST_SKIP() << r.Output;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("STARTING CAPTURE"), std::string::npos);
    EXPECT_NE(r.Output.find("Screenshots complete"), std::string::npos);
    // Every character skin and boss, each projectile and each obstacle, one picture each.
    std::set<std::string> models;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(out))
    {
        ++files;
        const std::string name = entry.path().filename().string();
        // The copy's name, then "-" and the date and time ("yyyy-MM-dd_HH-mm-ss-fff.png", 27 characters).
        ASSERT_GT(name.size(), 28u) << name;
        // 28 is the hyphen plus the 27 characters of date, time and extension: for "Rock" the file
        // name has 32 characters, and 32 - 28 gives back the 4 of the model's name. The assertion
        // above keeps the unsigned subtraction from wrapping on a short name.
        models.insert(name.substr(0, name.size() - 28));
        EXPECT_EQ(entry.path().extension(), ".png");
        engine::PixelBuffer pixels;
        std::string error;
        ASSERT_TRUE(engine::Png::Read(entry.path().string(), pixels, error)) << error;
        ASSERT_EQ(pixels.Width, 256);
        ASSERT_EQ(pixels.Height, 256);
        // A clear background around a solid model.
        EXPECT_EQ(pixels.GetPixel(0, 0).a, 0);
        EXPECT_EQ(pixels.GetPixel(255, 255).a, 0);
        // Counts the fully opaque pixels; blended ones at the model's edge, with an alpha below
        // 255, are left out.
        int opaque = 0;
        for (int y = 0; y < pixels.Height; ++y)
            for (int x = 0; x < pixels.Width; ++x)
                opaque += pixels.GetPixel(x, y).a == 255;
        // 256 * 256 / 20 is 3276 in integer arithmetic, about 5 percent of the picture, so an
        // empty or nearly empty render fails.
        EXPECT_GT(opaque, 256 * 256 / 20);
    }
    // Files are counted apart from the names, because two pictures of one model would fold into a
    // single entry of the set.
    EXPECT_EQ(files, 12);
    EXPECT_EQ(models, (std::set<std::string>{"HumanoidSkin", "HumanoidStockySkin", "BossSkin", "BossStockySkin", "bullet-leviosa",
                                             "bullet-petrificus", "bullet-glacius", "bullet-incendio", "bullet", "Rock",
                                             "Crates", "Barrels"}));
    EXPECT_NE(r.Output.find("wrote 12 icon pictures to " + out.string()), std::string::npos);
    // Nothing lands in the working directory's folder.
    if (!hadWorkingFolder)
    {
        EXPECT_FALSE(fs::exists(workingFolder));
    }
}

TEST_F(CommandLineTest, IconsRefusesAnOutFolderItCannotWrite)
{
    const fs::path file = m_tmp / "taken";
    std::ofstream(file) << "x";
    // Neither path can become a folder, even for root: /proc takes no new entries, and the second
    // path is already a regular file.
    for (const std::string& folder : {std::string("/proc/spellsling-icons"), file.string()})
    {
        RunResult r = RunSpellsling("icons --out '" + folder + "' " + Common());
        EXPECT_EQ(r.Status, 2) << r.Output;
        // The whole output is compared, so neither a usage text nor a started capture may appear
        // beside the error.
        EXPECT_EQ(r.Output, "spellsling: error: --out " + folder + ": the folder cannot be written\n");
    }
    EXPECT_FALSE(fs::exists(m_data));
}

TEST_F(CommandLineTest, AutoplayWinsThroughTheScreensAndEachWinAdvancesTheLevel)
{
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("autoplay --levels 2 --policy win --seed 1 " + Common() + " --events '" + events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("level 1: won in "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("level 2: won in "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("played 2 levels: 2 won, 0 lost, 0 unfinished"), std::string::npos) << r.Output;
    // The success screen reported each end, and the saved level moved on between them.
    const std::string log = ReadFile(events);
    EXPECT_NE(log.find(R"("call":"LogLevelEnd","success":true,"world":"level","level":"level1")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("call":"LogLevelStart","world":"level","level":"level2")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("call":"LogLevelEnd","success":true,"world":"level","level":"level2")"), std::string::npos) << log;
    // Every kill counts, the last one of a level too (the win is announced before that death):
    // the bot's count for level 1 is the deaths the log holds before the next level's menu.
    const size_t firstWin = log.find(R"("event":"state","state":"success")");
    ASSERT_NE(firstWin, std::string::npos);
    // Searched from the first win onward, because the log also holds the menu state from the start
    // of the run.
    const size_t nextMenu = log.find(R"("event":"state","state":"menu")", firstWin);
    int deaths = 0;
    // find() returns npos, the largest size_t, when no death is left, so the one comparison ends
    // the loop both at the next menu and at the end of the log.
    for (size_t at = log.find(R"("event":"enemy-death")"); at < nextMenu; at = log.find(R"("event":"enemy-death")", at + 1))
        ++deaths;
    const size_t line = r.Output.find("level 1: won in ");
    ASSERT_NE(line, std::string::npos);
    // Cuts out the line for level 1 alone, so that the kill count cannot be matched on the line
    // for level 2.
    const std::string first = r.Output.substr(line, r.Output.find('\n', line) - line);
    // The leading comma and space keep a shorter number from matching inside a longer one: ", 3
    // kills" is not found in ", 13 kills".
    EXPECT_NE(first.find(", " + std::to_string(deaths) + " kills"), std::string::npos) << deaths << " deaths, " << first;
    // Each win is saved, each level built is logged, and the throws name their spells.
    EXPECT_NE(log.find(R"("event":"save","key":"Level","value":2})"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("event":"level","level":2,"asset":"levels/level2","zones":3})"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("event":"throw","pool":"bullet")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("event":"throw","pool":"bullet-leviosa")"), std::string::npos) << log;
}

TEST_F(CommandLineTest, AutoplayThatLetsTheEnemiesComeLosesAndRetriesTheSameLevel)
{
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("autoplay --levels 2 --policy lose " + Common() + " --events '" + events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("played 2 levels: 0 won, 2 lost, 0 unfinished"), std::string::npos) << r.Output;
    const std::string log = ReadFile(events);
    const std::string lost = R"("call":"LogLevelEnd","success":false,"world":"level","level":"level1")";
    const size_t first = log.find(lost);
    ASSERT_NE(first, std::string::npos) << log;
    // The search starts one character past the first hit, so it can only find a second line: both
    // played levels have to be reported as level 1.
    EXPECT_NE(log.find(lost, first + 1), std::string::npos) << "the retry plays level 1 again";
    // A loss does not move the saved level on, so level 2 must not appear anywhere in the log.
    EXPECT_EQ(log.find(R"("level":"level2")"), std::string::npos);
}

TEST_F(CommandLineTest, AutoplayWithTheSameSeedPlaysTheSameRun)
{
    std::string outputs[2], logs[2];
    for (int i = 0; i < 2; ++i)
    {
        fs::path events = m_tmp / ("events" + std::to_string(i) + ".jsonl");
        fs::path data = m_tmp / ("data" + std::to_string(i));
        RunResult r = RunSpellsling("autoplay --levels 2 --policy random --seed 5 --data-dir '" + data.string() +
                                    "' --content '" SPELLSLING_CONTENT_DIR "' --events '" + events.string() + "'");
        ASSERT_EQ(r.Status, 0) << r.Output;
        outputs[i] = r.Output;
        logs[i] = ReadFile(events);
    }
    // Equal outputs prove little if both runs did nothing, so the first run is shown to have
    // played levels, saved and thrown before the two are compared.
    EXPECT_NE(outputs[0].find("played 2 levels"), std::string::npos) << outputs[0];
    for (const char* event : {R"("event":"level")", R"("event":"save")", R"("event":"throw")"})
        EXPECT_NE(logs[0].find(event), std::string::npos) << event;
    // The printed text has to match as well, although the two runs were given different folders.
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(logs[0], logs[1]);
}

namespace
{
    /// Every "sound" line of an events log as (id, played).
    std::vector<std::pair<std::string, bool>> SoundEvents(const std::string& log)
    {
        std::vector<std::pair<std::string, bool>> sounds;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
        {
            if (line.find(R"("event":"sound")") == std::string::npos)
                continue;
            // 6 is the length of the searched key with its colon and opening quote, so id is the
            // index of the value's first character. The substring ends before the next quote: for
            // "id":"ui-press" it is ui-press.
            const size_t id = line.find(R"("id":")") + 6;
            sounds.emplace_back(line.substr(id, line.find('"', id) - id),
                                line.find(R"("played":true)") != std::string::npos);
        }
        return sounds;
    }

    // True when at least one entry with this id was really played. The log also lists sounds asked
    // for while sound is off, marked as not played, and those do not count as heard.
    bool Played(const std::vector<std::pair<std::string, bool>>& sounds, const std::string& id)
    {
        for (const auto& [name, played] : sounds)
        {
            if (name == id && played)
                return true;
        }
        return false;
    }
}

TEST_F(CommandLineTest, SoundToggleIsStoredAndRestoredAcrossARestart)
{
    // The launch button, then the settings button at the top right of the in-game screen, then the
    // sound toggle, the first row of the settings pop-up.
    fs::path script = m_tmp / "sound.txt";
    // The clicks come at frames 40, 140 and 200 because each needs the screen opened by the one
    // before. The same script serves both runs, since the last click flips whatever state was
    // stored.
    std::ofstream(script) << "40 click 540 380\n140 click 975 1815\n200 click 540 1065\n";

    fs::path events = m_tmp / "first.jsonl";
    RunResult r = RunSpellsling("run --headless --frames 240 --script '" + script.string() + "' " + Common() +
                                " --events '" + events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    auto sounds = SoundEvents(ReadFile(events));
    EXPECT_TRUE(Played(sounds, "music-loop"));
    EXPECT_TRUE(Played(sounds, "ui-press")) << "the buttons are heard while sound is on";
    EXPECT_FALSE(Played(sounds, "ui-toggle")) << "switching sound off is the last thing heard of it";
    {
        // The block closes this store before the program is started again, so that the two do not
        // hold the file at the same time.
        engine::PreferenceStore store = engine::PreferenceStore::Open(m_data);
        // -1 is the default for an absent key, which tells a setting never stored from a stored 0.
        EXPECT_EQ(store.GetInt("SoundEnabled", -1), 0);
    }

    // Started again, the game is silent from the first frame; the same clicks turn sound back on.
    events = m_tmp / "second.jsonl";
    r = RunSpellsling("run --headless --frames 240 --script '" + script.string() + "' " + Common() + " --events '" +
                      events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    sounds = SoundEvents(ReadFile(events));
    // Muted sounds still appear in the log. Without any of them the check that ui-press was not
    // played would pass on an empty list.
    ASSERT_FALSE(sounds.empty());
    // The launch and settings presses both come before the toggle turns sound on, and no button is
    // pressed after it.
    EXPECT_FALSE(Played(sounds, "ui-press")) << "nothing plays while sound is off";
    EXPECT_TRUE(Played(sounds, "ui-toggle")) << "the toggle showed off, so the click switched sound on";
    EXPECT_TRUE(Played(sounds, "music-loop")) << "and the music came back";
    engine::PreferenceStore store = engine::PreferenceStore::Open(m_data);
    EXPECT_EQ(store.GetInt("SoundEnabled", -1), 1);
}

namespace
{
    // One abusive command line: `{data}`, `{tmp}` and `{script}` stand for the test's data folder,
    // its scratch folder and a script file written from `Script`.
    struct BadCommandLine
    {
        const char* Name;
        // Leaves out --content, which the test adds to each command line.
        std::string Args;
        // A part of the message that must appear in the output; its placeholders are expanded like
        // those in Args.
        std::string Expected;
        // Empty for the cases that need no script, and then no file is written.
        std::string Script;
    };

    class RefusedCommandLineTest : public CommandLineTest, public ::testing::WithParamInterface<BadCommandLine>
    {
    protected:
        std::string Expand(std::string text) const
        {
            const std::pair<std::string, std::string> names[] = {
                {"{data}", m_data.string()}, {"{tmp}", m_tmp.string()}, {"{script}", (m_tmp / "script.txt").string()}};
            for (const auto& [from, to] : names)
            {
                // The search goes on behind the inserted text, so a path that happened to hold the
                // placeholder would not be expanded again without end. "{data}/e.jsonl" becomes
                // the data folder's path followed by "/e.jsonl".
                for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
            }
            return text;
        }
    };
}

// Each line once ran (or crashed) instead of being refused; now each gets a one-line error naming
// the option, status 2, and the data folder is never made.
TEST_P(RefusedCommandLineTest, WithOneLineNamingTheOptionAndNothingWritten)
{
    if (!GetParam().Script.empty())
        std::ofstream(m_tmp / "script.txt") << GetParam().Script;
    RunResult r = RunSpellsling(Expand(GetParam().Args) + " --content '" SPELLSLING_CONTENT_DIR "'");
    EXPECT_EQ(r.Status, 2) << r.Output;
    EXPECT_NE(r.Output.find(Expand(GetParam().Expected)), std::string::npos) << r.Output;
    // The option must be named once in the message and not twice in a row.
    EXPECT_EQ(r.Output.find("--size --size"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("OPTIONS:"), std::string::npos) << "the whole help buries the error:\n" << r.Output;
    EXPECT_FALSE(fs::exists(m_data)) << r.Output;
}

// Several values lie just past a limit. 18446744073709551616 is 2 to the power 64, one more than a
// 64-bit seed can hold; a safe area 101 wide is one more than its screen of 100;
// 9223372036854775807 still fits a signed 64-bit number but is far above the frame limit of
// 1000000000; 1e39 is beyond the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedCommandLineTest,
    ::testing::Values(
        BadCommandLine{"SecondsNaN", "run --headless --seconds nan --data-dir {data}", "--seconds: must be a number of seconds"},
        BadCommandLine{"SecondsHuge", "run --headless --seconds 1e300 --data-dir {data}", "--seconds: must be a number"},
        BadCommandLine{"SecondsZero", "run --headless --seconds 0 --data-dir {data}", "--seconds: must be a number"},
        BadCommandLine{"FramesHuge", "run --headless --frames 99999999999 --data-dir {data}", "--frames"},
        BadCommandLine{"NegativeSeed", "run --headless --frames 1 --seed -1 --data-dir {data}", "--seed: must be a whole number"},
        BadCommandLine{"SeedBeyond64Bits", "run --headless --frames 1 --seed 1e24 --data-dir {data}", "--seed: must be a whole number"},
        BadCommandLine{"SeedTooLarge", "run --headless --frames 1 --seed 18446744073709551616 --data-dir {data}", "--seed"},
        BadCommandLine{"EmptyDataDir", "run --headless --frames 1 --data-dir '' --events {data}/e.jsonl", "--data-dir: must not be empty"},
        BadCommandLine{"EmptySafeArea", "run --headless --frames 1 --safe-area 0,0,0,0 --data-dir {data}",
                       "--safe-area: \"0,0,0,0\" is not a non-empty part of the 1080x1920 screen"},
        BadCommandLine{"NegativeSafeArea", "run --headless --frames 1 --safe-area -5,0,100,100 --data-dir {data}", "--safe-area"},
        BadCommandLine{"SafeAreaOffScreen", "run --headless --frames 1 --size 100x200 --safe-area 0,0,101,200 --data-dir {data}",
                       "not a non-empty part of the 100x200 screen"},
        BadCommandLine{"SafeAreaNaN", "run --headless --frames 1 --safe-area nan,0,10,10 --data-dir {data}", "--safe-area"},
        BadCommandLine{"BadSize", "run --headless --frames 1 --size 10by20 --data-dir {data}", "spellsling: error: --size: expected"},
        BadCommandLine{"HugeSize", "run --headless --frames 1 --size 100000x100000 --data-dir {data}", "--size: at most 16384x16384"},
        BadCommandLine{"UnwritableEvents", "run --headless --frames 1 --events {tmp}/no/such/folder/e.jsonl --data-dir {data}",
                       "--events {tmp}/no/such/folder/e.jsonl: cannot be written"},
        BadCommandLine{"UnwritableShot", "shot --state menu --out {tmp}/no/such/folder/x.png --data-dir {data}",
                       "--out {tmp}/no/such/folder/x.png: the file cannot be written"},
        BadCommandLine{"ShotIntoAFolder", "shot --state menu --out {tmp} --data-dir {data}", "the file cannot be written"},
        BadCommandLine{"ScriptFrameOverflow", "run --headless --frames 1 --script {script} --data-dir {data}",
                       "script.txt:2: the frame must be a whole number from 1 to 1000000000", "1 press 1 1\n9223372036854775807 click 1 1\n"},
        BadCommandLine{"ScriptFrameBeyondRange", "run --headless --frames 1 --script {script} --data-dir {data}",
                       "script.txt:1: the frame must be a whole number", "99999999999999999999999 press 1 1\n"},
        BadCommandLine{"ScriptPointerOverflow", "run --headless --frames 1 --script {script} --data-dir {data}",
                       "script.txt:1: the pointer id must be 0 to 9", "5 press 1 1 99999999999\n"},
        BadCommandLine{"ScriptPositionOverflow", "run --headless --frames 1 --script {script} --data-dir {data}",
                       "script.txt:1: \"move\" needs a position", "5 move 1e39 1\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

namespace
{
    // The shipped content with one file broken by hand: which file, what is replaced by what, and
    // the start of the error that `validate` and a run give.
    struct BrokenContent
    {
        const char* Name;
        // Path below the content folder.
        const char* File;
        // Must occur in the shipped file exactly as written, spacing included; the first
        // occurrence is the one replaced.
        std::string From;
        std::string To;
        std::string Expected;
    };

    class BrokenContentTest : public CommandLineTest, public ::testing::WithParamInterface<BrokenContent>
    {
    };
}

// Each mutant passed `validate` and then hung a level, ate memory or crashed the game.
TEST_P(BrokenContentTest, IsRefusedByValidateAndByTheGameAlike)
{
    const BrokenContent& c = GetParam();
    fs::path content = m_tmp / "content";
    fs::copy(SPELLSLING_CONTENT_DIR, content, fs::copy_options::recursive);
    // For the main scene an empty To means that the file is removed. The other cases replace text
    // and leave the file in place.
    if (std::string(c.File) == "scenes/main.json" && c.To.empty())
        fs::remove(content / c.File);
    else
    {
        std::string text = ReadFile(content / c.File);
        const size_t at = text.find(c.From);
        // Stops the case when the shipped file has changed and the text is gone; otherwise
        // replace() would throw on npos instead of naming the file.
        ASSERT_NE(at, std::string::npos) << c.From << " is no longer in " << c.File;
        text.replace(at, c.From.size(), c.To);
        // Binary mode writes bytes such as 0xFF and 0x01 of the cases unchanged, and trunc drops
        // the old text.
        std::ofstream(content / c.File, std::ios::binary | std::ios::trunc) << text;
    }
    RunResult v = RunSpellsling("validate '" + content.string() + "'");
    EXPECT_EQ(v.Status, 2) << v.Output;
    EXPECT_NE(v.Output.find(c.Expected), std::string::npos) << v.Output;
    // The game has to refuse the same content with the same message as validate, so the two cannot
    // drift apart in what they accept.
    RunResult r = RunSpellsling("run --headless --frames 5 --data-dir '" + m_data.string() + "' --content '" +
                                content.string() + "'");
    EXPECT_EQ(r.Status, 2) << r.Output;
    EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(m_data));
}

// The line numbers and JSON paths in the messages follow the layout of the shipped files, so a
// line added above a changed value means updating its case. Indexes in a path count from 0:
// /ZoneOffset/2 is the third number, where 30 becomes 1e39, and /Bullets/1 is the second spell. In
// ZoneCountBackwards the max drops from 4 to 2 and leaves the min of 3 above it.
INSTANTIATE_TEST_SUITE_P(
    Content, BrokenContentTest,
    ::testing::Values(
        BrokenContent{"EndlessZoneCount", "levels/level1.json", R"("ZoneCount": {"min": 3, "max": 4})",
                      R"("ZoneCount": {"min": 3, "max": 2147483647})", "levels/level1.json:7 at /ZoneCount/max: at most 101"},
        BrokenContent{"ZoneCountBackwards", "levels/level1.json", R"("ZoneCount": {"min": 3, "max": 4})",
                      R"("ZoneCount": {"min": 3, "max": 2})", "levels/level1.json:7 at /ZoneCount/min: 3 is above max 2"},
        BrokenContent{"NegativeHealth", "prefabs/enemies/grunt.json", R"("m_health": {"min": 1, "max": 3})",
                      R"("m_health": {"min": -4, "max": 3})", "prefabs/enemies/grunt.json:11 at /components/0/m_health/min: must be at least 1"},
        BrokenContent{"FarOffset", "levels/level1.json", R"("ZoneOffset": [0, -2, 30])", R"("ZoneOffset": [0, -2, 1e39])",
                      "levels/level1.json:8 at /ZoneOffset/2: number out of range"},
        BrokenContent{"NotUtf8Text", "levels/level1.json", R"("bullet-leviosa")", "\"bullet-\xff\"",
                      "levels/level1.json:13:"},
        BrokenContent{"RawControlCharacter", "levels/level1.json", R"("bullet-leviosa")", "\"bullet\x01\"",
                      "control character 0x01"},
        BrokenContent{"UnknownSpell", "levels/level1.json", R"("bullet-leviosa")", R"("bullet-lumos")",
                      "levels/level1.json:13 at /Bullets/1: \"bullet-lumos\" is not in resources/PoolIds.json"},
        BrokenContent{"LongReference", "levels/level1.json", R"({"prefab": "enemies/grunt"})",
                      "{\"prefab\": \"" + std::string(400, 'g') + "\"}", "a name longer than 200 characters"},
        BrokenContent{"NoMainScene", "scenes/main.json", "", "", "scenes/main.json: missing"},
        // Every field that takes its value from an id list is checked against that list.
        BrokenContent{"UnknownViewOfAView", "prefabs/ui/message.json", R"("m_viewId": "message")", R"("m_viewId": "mesage")",
                      "prefabs/ui/message.json:8 at /components/2/m_viewId: \"mesage\" is not in resources/ViewIds.json"},
        BrokenContent{"UnknownStateOfAViewLink", "prefabs/ui/canvas.json", R"({"State": "game", "View": "game"})",
                      R"({"State": "play", "View": "game"})", "prefabs/ui/canvas.json:15 at /components/"},
        BrokenContent{"UnknownViewOfAViewLink", "prefabs/ui/canvas.json", R"({"State": "game", "View": "game"})",
                      R"({"State": "game", "View": "hud"})", "\"hud\" is not in resources/ViewIds.json"},
        BrokenContent{"UnknownStateOfACameraLink", "scenes/main.json", R"({"StateId": "game",)", R"({"StateId": "Game",)",
                      "/m_autolinkedCameras/1/StateId: \"Game\" is not in resources/StateIds.json"},
        BrokenContent{"UnknownPoolId", "prefabs/bullets/bullet-petrificus.json", R"("m_poolId": "bullet-petrificus")",
                      R"("m_poolId": "bullet-petrify")", "\"bullet-petrify\" is not in resources/PoolIds.json"},
        BrokenContent{"UnknownParticleOfABullet", "prefabs/bullets/bullet-leviosa.json", R"("m_particles": "impact-leviosa")",
                      R"("m_particles": "impact-levitate")", "prefabs/bullets/bullet-leviosa.json:14 at /components/2/m_particles: \"impact-levitate\" is not in resources/ParticleIds.json"},
        BrokenContent{"UnknownParticleOfTheRegistry", "prefabs/fx/particle-registry.json", R"({"Id": "ice-explosion",)",
                      R"({"Id": "ice-explode",)", "prefabs/fx/particle-registry.json:4 at /components/"},
        BrokenContent{"UnknownHitText", "prefabs/bullets/bullet-leviosa.json", R"("m_textId": "headshot-text")",
                      R"("m_textId": "headshot")", "\"headshot\" is not in resources/PoolIds.json"},
        BrokenContent{"MissingGroundModel", "prefabs/zones/arena.json", R"({"asset": "models/ground-arena"})",
                      R"({"asset": "models/ground-plain"})",
                      "prefabs/zones/arena.json:18 at /children/0/children/0/components/0/m_model/asset: asset \"models/ground-plain\" not found"}),
    [](const auto& info) { return std::string(info.param.Name); });

namespace
{
    // Runs SQL straight on a store file; returns the first column of the first row, if any.
    std::string Sql(const fs::path& file, const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string first;
        if (sqlite3_open(file.string().c_str(), &db) == SQLITE_OK)
        {
            // Runs the statements of sql one after another. Errors are not reported: a failed
            // statement and a query without rows both leave the result empty, and the caller's
            // comparison has to catch it.
            sqlite3_exec(
                db, sql.c_str(),
                [](void* out, int columns, char** values, char**) {
                    // SQLite takes a plain function pointer, so the lambda has no captures and the
                    // string comes in through the void pointer. It runs once per row and keeps the
                    // first value that is not empty; a NULL column arrives as a null pointer.
                    // Returning 0 lets the query go on.
                    auto* text = static_cast<std::string*>(out);
                    if (text->empty() && columns > 0 && values[0])
                        *text = values[0];
                    return 0;
                },
                &first, nullptr);
        }
        // Outside the if, because sqlite3_open() usually hands back a handle even when it fails,
        // and that handle has to be closed too. Closing a null handle does nothing.
        sqlite3_close(db);
        return first;
    }

    // WAL mode is remembered in the file and keeps "-wal" and "-shm" files beside it. The value
    // column has no declared type, so SQLite stores an integer, real, text or blob just as it is
    // given, and the type column can be made to contradict it.
    const char* const c_Table = "PRAGMA journal_mode=WAL;"
                                "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL);";

    // A saved store damaged by hand, the line the run must log about it, and the stored "Level"
    // row (type and value) that must still be in the file after the run.
    struct DamagedStore
    {
        const char* Name;
        // SQL that fills the table; it is run straight after c_Table.
        std::string Rows;
        std::string Expected;
        // The type, a space and the value as quote() prints it, such as "string '7'" or "int
        // X'07'". Not used by the cases with CopyKept set.
        std::string LevelRowAfter;
        // True when the program has to clear the store after setting a copy aside; the copy is
        // then checked for level 7.
        bool CopyKept = false;
    };

    class DamagedStoreTest : public CommandLineTest, public ::testing::WithParamInterface<DamagedStore>
    {
    protected:
        // Finds the copies themselves and leaves out their "-wal" and "-shm" companions, which
        // share the prefix and would spoil the count of one.
        std::vector<fs::path> Copies() const
        {
            std::vector<fs::path> found;
            for (const auto& e : fs::directory_iterator(m_data))
            {
                const std::string name = e.path().filename().string();
                if (name.rfind("prefs.sqlite.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                    name.find("-shm") == std::string::npos)
                    found.push_back(e.path());
            }
            return found;
        }
    };
}

// Each store once lost a player's progress without a word: wiped, or "Level" overwritten with 1.
TEST_P(DamagedStoreTest, KeepsTheDataAndSaysWhatItFound)
{
    const DamagedStore& c = GetParam();
    fs::create_directories(m_data);
    // Sql() closes its connection before it returns, so the program finds a store that nobody else
    // holds.
    Sql(m_data / "prefs.sqlite", c_Table + c.Rows);
    RunResult r = RunSpellsling("run --headless --frames 5 " + Common());
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
    const std::vector<fs::path> copies = Copies();
    if (c.CopyKept)
    {
        // The copy holds the player's level as it was, whatever became of the store.
        ASSERT_EQ(copies.size(), 1u) << r.Output;
        EXPECT_EQ(Sql(copies[0], "SELECT type || ' ' || value FROM prefs WHERE key = 'Level'"), "int 7");
        EXPECT_NE(r.Output.find(copies[0].filename().string()), std::string::npos) << r.Output;
    }
    else
    {
        EXPECT_TRUE(copies.empty()) << r.Output;
        // quote() shows how the value is stored and not just its text: the text '7', the real 7.0
        // and the blob X'07' stay distinct, so a silent conversion would be noticed.
        EXPECT_EQ(Sql(m_data / "prefs.sqlite", "SELECT type || ' ' || quote(value) FROM prefs WHERE key = 'Level'"),
                  c.LevelRowAfter);
    }
}

// The first three cases damage the version row "v", and the store is cleared once a copy is kept.
// The other four keep version "1.0" and damage "Level" alone, so its row has to survive unchanged.
// 4294967303 is 2 to the power 32 plus 7: cut to 32 bits it would pass for a believable level 7.
INSTANTIATE_TEST_SUITE_P(
    Store, DamagedStoreTest,
    ::testing::Values(
        DamagedStore{"VersionOfAnotherType", "INSERT INTO prefs VALUES('v', 'int', 1), ('Level', 'int', 7);",
                     "the save version \"v\" holds an int instead of text, so the store is cleared; a copy is kept as", "", true},
        DamagedStore{"VersionThatCannotBeRead", "INSERT INTO prefs VALUES('v', 'string', X'00'), ('Level', 'int', 7);",
                     "the save version \"v\" cannot be read, so the store is cleared; a copy is kept as", "", true},
        DamagedStore{"VersionMissingBesideOtherKeys", "INSERT INTO prefs VALUES('Level', 'int', 7);",
                     "\"v\" is missing from a store that holds other keys, so the store is cleared", "", true},
        DamagedStore{"LevelAsText", "INSERT INTO prefs VALUES('v', 'string', '1.0'), ('Level', 'string', '7');",
                     "\"Level\" holds text where a number is expected; its default is used and the stored value is kept",
                     "string '7'"},
        DamagedStore{"LevelAsReal", "INSERT INTO prefs VALUES('v', 'string', '1.0'), ('Level', 'int', 7.0);",
                     "key 'Level' cannot be read (type 'int' but its value is not a 32-bit integer)", "int 7.0"},
        DamagedStore{"LevelAsBlob", "INSERT INTO prefs VALUES('v', 'string', '1.0'), ('Level', 'int', X'07');",
                     "\"Level\" cannot be read; its default is used", "int X'07'"},
        DamagedStore{"LevelBeyond32Bits", "INSERT INTO prefs VALUES('v', 'string', '1.0'), ('Level', 'int', 4294967303);",
                     "key 'Level' cannot be read", "int 4294967303"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A store that can be read but not written: the progress is played, the file is left as it was,
// and the run says that changes will not be kept. The shared-memory file that SQLite needs beside
// a store being written is taken by a folder here, which blocks writing even for root.
TEST_F(CommandLineTest, StoreThatCannotBeWrittenIsStillReadAndLeftAsItWas)
{
    fs::create_directories(m_data);
    Sql(m_data / "prefs.sqlite", std::string(c_Table) + "INSERT INTO prefs VALUES('v', 'string', '1.0'), ('Level', 'int', 7);");
    fs::create_directory(m_data / "prefs.sqlite-shm");
    RunResult r = RunSpellsling("autoplay --levels 1 --policy win --seed 1 " + Common());
    ASSERT_EQ(r.Status, 0) << r.Output;
    // A fresh store starts at level 1, so a win on level 7 shows that the saved progress was read.
    EXPECT_NE(r.Output.find("level 7: won in "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("the saved progress is read from it, but changes will not be kept"), std::string::npos)
        << r.Output;
    // The folder has to go first, because Sql() needs the shared-memory file as well to read a
    // store in WAL mode.
    fs::remove(m_data / "prefs.sqlite-shm");
    // In a writable store a win moves the level on, so a value still at 7 shows that nothing was
    // written.
    EXPECT_EQ(Sql(m_data / "prefs.sqlite", "SELECT value FROM prefs WHERE key = 'Level'"), "7");
}

TEST_F(CommandLineTest, ReadOnlyDataFolderIsStillReadForAPlayerWithoutRoot)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder; the folder-taken case above covers root";
    fs::create_directories(m_data);
    Sql(m_data / "prefs.sqlite", std::string(c_Table) + "INSERT INTO prefs VALUES('v', 'string', '1.0'), ('Level', 'int', 7);");
    // Read and execute permission let the program list the folder and open its files; without
    // write permission nothing can be created in it, SQLite's companion files included.
    fs::permissions(m_data, fs::perms::owner_read | fs::perms::owner_exec);
    RunResult r = RunSpellsling("autoplay --levels 1 --policy win --seed 1 " + Common());
    // Restored before the first assertion: a failed ASSERT leaves the test at once, and TearDown()
    // could not delete files from a folder without write permission.
    fs::permissions(m_data, fs::perms::owner_all);
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("level 7: won in "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("changes will not be kept"), std::string::npos) << r.Output;
}

// With this seed a random press opens the settings just as the first level is lost: the bot must
// close them again (the failure screen lies under them) and play on.
TEST_F(CommandLineTest, RandomBotClosesTheSettingsItOpenedAndPlaysOn)
{
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("autoplay --levels 2 --policy random --seed 56 " + Common() + " --events '" +
                                events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    // How many levels are won or lost is left open; the point is that both are played to the end.
    EXPECT_NE(r.Output.find("played 2 levels: "), std::string::npos) << r.Output;
    const std::string log = ReadFile(events);
    const size_t game = log.find(R"("event":"state","state":"game")");
    ASSERT_NE(game, std::string::npos);
    // The first read of a setting stores its default, and the pop-up reads its toggles as it
    // opens, so this save after the game state shows that the settings came up. The bot's presses
    // depend on the seed, so a change in how it draws them may call for another seed here.
    EXPECT_NE(log.find(R"("event":"save","key":"HapticsEnabled")", game), std::string::npos)
        << "the settings were never opened with this seed";
}

// Asked to, the bot opens the settings in every level (the pop-up reads its toggles from the
// store as it opens) and closes them again, or the paused level would never end.
TEST_F(CommandLineTest, AutoplayOpensAndClosesTheSettingsInEveryLevel)
{
    fs::path events = m_tmp / "events.jsonl";
    RunResult r = RunSpellsling("autoplay --levels 2 --policy win --seed 1 --settings " + Common() + " --events '" +
                                events.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("played 2 levels: 2 won, 0 lost, 0 unfinished"), std::string::npos) << r.Output;
    const std::string log = ReadFile(events);
    // Moves on to the end of each level found, so the second round cannot match the first level's
    // lines again.
    size_t at = 0;
    for (int level = 1; level <= 2; ++level)
    {
        const size_t game = log.find(R"("event":"state","state":"game")", at);
        ASSERT_NE(game, std::string::npos) << "level " << level << " never started:\n" << log;
        const size_t end = log.find(R"("event":"state","state":"success")", game);
        ASSERT_NE(end, std::string::npos) << "level " << level << " never ended:\n" << log;
        // When nothing is found this is npos, which is larger than end and so fails the comparison
        // below.
        const size_t opened = log.find(R"("event":"save","key":"SoundEnabled")", game);
        EXPECT_LT(opened, end) << "the settings were not opened in level " << level << ":\n" << log;
        at = end;
    }
}

// The input-script example of the README, as it stands there, does what it says: it opens the game
// from the menu, then the settings pop-up (which reads its toggles from the store as it opens).
TEST_F(CommandLineTest, ReadmeInputScriptExampleOpensTheGameThenTheSettings)
{
    // The README lies beside the content folder, hence the step up.
    const std::string readme = ReadFile(fs::path(SPELLSLING_CONTENT_DIR) / ".." / "README.md");
    const size_t heading = readme.find("`pause` and `resume`:");
    ASSERT_NE(heading, std::string::npos) << "the README no longer has the script example";
    // Takes the first code block after the heading. Its opening fence must be followed directly by
    // a newline, without a language name. 4 is the length of the three backquotes and that
    // newline, so the example starts at start + 4 and is end - start - 4 characters long.
    const size_t start = readme.find("```\n", heading);
    const size_t end = readme.find("```", start + 4);
    ASSERT_NE(end, std::string::npos);
    const std::string example = readme.substr(start + 4, end - start - 4);
    fs::path script = m_tmp / "example.txt";
    std::ofstream(script) << example;
    fs::path events = m_tmp / "events.jsonl";

    RunResult r = RunSpellsling("run --headless --frames 240 --script '" + script.string() + "' " + Common() +
                                " --events '" + events.string() + "'");

    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::string log = ReadFile(events);
    const size_t game = log.find(R"("event":"state","state":"game")");
    ASSERT_NE(game, std::string::npos) << log;
    EXPECT_NE(log.find(R"("event":"save","key":"SoundEnabled")", game), std::string::npos)
        << "the settings pop-up never opened:\n" << log;
    // A click in the game that misses the settings button throws a spell, so a throw in the log
    // means that the example's position no longer fits the screen.
    EXPECT_EQ(log.find(R"("event":"throw")"), std::string::npos) << "the settings click threw instead";
}

namespace
{
    class ShotOfALevelEnd : public CommandLineTest, public ::testing::WithParamInterface<const char*>
    {
    };
}

// The success and failure screens complete their level as they open; a picture of one must leave
// the player's saved level and the analytics outboxes as they were.
TEST_P(ShotOfALevelEnd, LeavesTheSavedProgressAndTheOutboxesAlone)
{
    fs::create_directories(m_data);
    // Level 7 differs from a new store's level 1 and from the 8 that a completed level would
    // leave, so either kind of change would be seen.
    Sql(m_data / "prefs.sqlite", std::string(c_Table) + "INSERT INTO prefs VALUES('v', 'string', '1.0'), ('Level', 'int', 7);");

    RunResult r = RunSpellsling(std::string("shot --state ") + GetParam() + " --out '" + (m_tmp / "end.png").string() +
                                "' " + Common());

    // Status 1 with this message means that the machine has no offscreen renderer, which is kept
    // apart from the status 2 of a refused command line.
    if (r.Status == 1 && r.Output.find("offscreen rendering is not available") != std::string::npos)
        GTEST_SKIP() << r.Output;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Sql(m_data / "prefs.sqlite", "SELECT value FROM prefs WHERE key = 'Level';"), "7");
    // An ordinary run writes its outboxes to this folder, so its absence shows that no event of
    // the shot was recorded there.
    EXPECT_FALSE(fs::exists(m_data / "analytics")) << "the shot wrote analytics into the data folder";
    EXPECT_TRUE(fs::exists(m_tmp / "end.png"));
}

// No name function is given, so GoogleTest numbers the cases: /0 is "success" and /1 is "failed".
INSTANTIATE_TEST_SUITE_P(States, ShotOfALevelEnd, ::testing::Values("success", "failed"));

// The shot's copy of the store lives in a temporary folder that goes with the run; the analytics
// sessions closing at the end once made it again, and every shot left one behind.
TEST_F(CommandLineTest, ShotLeavesNoTemporaryFolderBehind)
{
    // A temporary folder of the test's own, so whatever is left in it afterwards comes from this
    // run.
    const fs::path temporary = m_tmp / "temporary";
    fs::create_directories(temporary);
    const char* previous = std::getenv("TMPDIR");
    // getenv() returns a pointer into the environment, which setenv() may change, so the text is
    // copied first. From then on previous only tells whether the variable was set at all.
    const std::string kept = previous ? previous : "";
    // The child inherits this process's environment, so TMPDIR has to be changed here, before the
    // run.
    setenv("TMPDIR", temporary.c_str(), 1);
    RunResult r = RunSpellsling("shot --state success --out '" + (m_tmp / "end.png").string() + "' " + Common());
    // Restored before the first check, since a skip or a failed assertion returns from the test
    // and would leave later tests with a folder that is gone. A variable that was not set is
    // removed again and not left empty.
    if (previous)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");

    if (r.Status == 1 && r.Output.find("offscreen rendering is not available") != std::string::npos)
        GTEST_SKIP() << r.Output;
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temporary))
        left.push_back(entry.path().string());
    // GoogleTest evaluates the streamed part only when the expectation fails, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
}


#include "engine/app/EventLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// Text that is not UTF-8 (from a file name, a URL or any outside string) once made the JSON
// writer throw and ended the program; the line is written with the bad bytes replaced instead.
TEST(EventLog, TextThatIsNotUtf8IsLoggedWithTheBadBytesReplaced)
{
    char pattern[] = "/tmp/spellsling-events-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const std::string path = (dir / "events.jsonl").string();
    std::string error;
    ASSERT_TRUE(engine::EventLog::Open(path, error)) << error;
    engine::EventLog::Record("open-url", {{"url", std::string("https://x.test/caf\xe9")}, {"ok", true}});
    engine::EventLog::Record("state", {{"state", std::string("menu")}});
    engine::EventLog::Close();

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove_all(dir);
    const std::string expected = "\"event\":\"open-url\",\"url\":\"https://x.test/caf\xef\xbf\xbd\",\"ok\":true}\n";
    EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"event\":\"state\",\"state\":\"menu\"}"), std::string::npos) << text.str();
}

/*
 * Puts a preference store into a bad state on disk, opens it, and checks that the caller still
 * gets a working store and that the log says what happened. The response depends on the extent of
 * the damage: an unusable file is moved aside whole and replaced, a senseless row is skipped while
 * its neighbours load, and an unusable location leads to a store held in memory. The damage is
 * made with raw bytes or direct SQL, before the store under test is opened. The last test kills a
 * writing process and reads its data back.
 */
#include "PrefsTestSupport.h"

#include "engine/log/Log.h"
#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <string>

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::PreferenceStore;
using prefs_test::DataFolderTest;

namespace
{
    // A store of several pages, closed cleanly, so damage can hit a page that is not the first.
    void WriteValidStore(const fs::path& folder)
    {
        // Two hundred values of 200 characters make 40,000 bytes, about ten pages of 4096. The
        // store is closed on return, so callers can edit the file directly.
        PreferenceStore store = PreferenceStore::Open(folder);
        for (int i = 0; i < 200; ++i)
            store.SetString("old-" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
    }

    std::string Garbage(size_t size)
    {
        std::string bytes(size, '\0');
        // A fixed seed gives the same bytes on every run, so a failure can be repeated. The
        // unsigned arithmetic wraps by definition, and the shift skips the low bits, which repeat
        // after short cycles in such a generator.
        unsigned state = 12345;
        for (char& c : bytes)
        {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 16);
        }
        return bytes;
    }

    void Overwrite(const fs::path& file, size_t offset, std::string_view bytes)
    {
        std::string content = prefs_test::ReadBytes(file);
        // Keeps the damage inside the existing file, so its size stays the same and only the
        // content differs. A failed ASSERT returns from this helper alone, not from the test that
        // called it.
        ASSERT_GE(content.size(), offset + bytes.size());
        content.replace(offset, bytes.size(), bytes);
        prefs_test::WriteBytes(file, content);
    }

    bool IsCompanion(const fs::path& file)
    {
        // SQLite names its write-ahead log and shared-memory file after the database, with these
        // suffixes.
        std::string name = file.filename().string();
        return name.ends_with("-wal") || name.ends_with("-shm");
    }

    // Leaves out the companions so that one recovery counts as one entry, whether or not a log was
    // moved with the database.
    std::vector<fs::path> MovedAsideDatabases(const fs::path& folder)
    {
        std::vector<fs::path> result;
        for (const fs::path& file : prefs_test::MovedAsideFiles(folder))
            if (!IsCompanion(file))
                result.push_back(file);
        return result;
    }

    struct DamageCase
    {
        // Becomes part of the GoogleTest test name, so it may hold only letters, digits and
        // underscores.
        std::string Name;
        // Takes the folder to build a valid store through the engine, and the file path to damage
        // or create the file itself.
        std::function<void(const fs::path& folder, const fs::path& file)> Make;
    };

    void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.Name; }
}

// ---- Damaged files are moved aside and a fresh store begins -----------------------------------

class PreferenceStoreDamagedFile : public DataFolderTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(PreferenceStoreDamagedFile, IsMovedAsideWithAnErrorAndAFreshStoreWorks)
{
    GetParam().Make(m_folder, StorePath());
    const std::string original = prefs_test::ReadBytes(StorePath());
    // An empty file counts as a fresh store and isn't moved, so a case that wrote nothing would
    // not test recovery.
    ASSERT_FALSE(original.empty());

    LogCapture log;
    {
        PreferenceStore store = PreferenceStore::Open(m_folder);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(StorePath().string(), LogLevel::Error));
        // Several cases hold a row with this key before the damage, so finding it would mean that
        // old content had leaked into the fresh store.
        EXPECT_FALSE(store.HasKey("old-1"));
        // Written so that the reopening below can show that the replacement file is a real store
        // on disk.
        store.SetInt("level", 3);
    }

    std::vector<fs::path> moved = MovedAsideDatabases(m_folder);
    ASSERT_EQ(moved.size(), 1u);
    // The whole name must match, so a first copy carries the time stamp and nothing after it.
    EXPECT_TRUE(std::regex_match(moved[0].filename().string(), std::regex(R"(prefs\.sqlite\.corrupt-\d{8}T\d{6}Z)")))
        << moved[0];
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of binary bytes.
    EXPECT_TRUE(prefs_test::ReadBytes(moved[0]) == original) << "the moved file differs from the damaged one";
    EXPECT_TRUE(log.Contains(moved[0].string(), LogLevel::Error));

    // Clearing the log lets the second open be judged alone: it must find a sound store, report
    // nothing and move nothing more aside.
    log.Clear();
    PreferenceStore reopened = PreferenceStore::Open(m_folder);
    EXPECT_EQ(reopened.GetInt("level"), 3);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(MovedAsideDatabases(m_folder).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreferenceStoreDamagedFile,
    ::testing::Values(
        DamageCase{"GarbageBytes",
                   [](const fs::path&, const fs::path& file) { prefs_test::WriteBytes(file, Garbage(10000)); }},
        DamageCase{"TextFile",
                   [](const fs::path&, const fs::path& file) { prefs_test::WriteBytes(file, "level=3\nvolume=0.5\n"); }},
        DamageCase{"BrokenHeader",
                   [](const fs::path& folder, const fs::path& file) {
                       WriteValidStore(folder);
                       // The text is 16 bytes long, exactly the length of the signature that
                       // begins an SQLite file, so the rest of the header stays intact.
                       Overwrite(file, 0, "Not a database!!");
                   }},
        DamageCase{"TruncatedDatabase",
                   [](const fs::path& folder, const fs::path& file) {
                       WriteValidStore(folder);
                       // The header survives in the first half but still records the page count of
                       // the full file.
                       fs::resize_file(file, fs::file_size(file) / 2);
                   }},
        DamageCase{"DamagedTablePage",
                   [](const fs::path& folder, const fs::path& file) {
                       // SQLite counts pages from one, so with pages of 4096 bytes page n starts
                       // at (n − 1) · 4096: page 2 at 4096, page 3 at 8192.
                       WriteValidStore(folder);
                       // Page 2 is the table's root: a nonsense page type there breaks the whole tree.
                       Overwrite(file, 4096, std::string(64, '\xff'));
                   }},
        DamageCase{"DamagedKeyIndex",
                   [](const fs::path& folder, const fs::path& file) {
                       WriteValidStore(folder);
                       // Page 3 is the key index, which reading the table never visits; only the
                       // check at open finds it, before a write through the index would.
                       Overwrite(file, 2 * 4096, std::string(64, '\xff'));
                   }},
        DamageCase{"TableWithoutTypeColumn",
                   [](const fs::path&, const fs::path& file) {
                       // From here on the files are well-formed SQLite databases, so an integrity
                       // check passes and only a look at the table's columns can reject them.
                       prefs_test::ExecSql(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value NOT NULL);"
                                                 "INSERT INTO prefs VALUES('old-1', 3)");
                   }},
        DamageCase{"TableWithRenamedColumn",
                   [](const fs::path&, const fs::path& file) {
                       prefs_test::ExecSql(file, "CREATE TABLE prefs(name TEXT PRIMARY KEY, type TEXT NOT NULL, "
                                                 "value NOT NULL)");
                   }},
        DamageCase{"KeyNotThePrimaryKey",
                   [](const fs::path&, const fs::path& file) {
                       // The columns have the right names, but without a primary key the table
                       // could hold the same key twice.
                       prefs_test::ExecSql(file, "CREATE TABLE prefs(key TEXT, type TEXT NOT NULL, value NOT NULL)");
                   }},
        DamageCase{"SomeOtherDatabase",
                   [](const fs::path&, const fs::path& file) {
                       // A database with no prefs table at all is also set aside, where its
                       // content is kept, instead of getting a new table added to it.
                       prefs_test::ExecSql(file, "CREATE TABLE scores(id INTEGER PRIMARY KEY, points INTEGER);"
                                                 "INSERT INTO scores VALUES(1, 10)");
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.Name; });

TEST_F(DataFolderTest, DamagedFileTakesItsLogAndSharedMemoryFilesAlong)
{
    const std::string main = Garbage(8192);
    // Garbage returns the same sequence each time, so the three files would start alike; the
    // prefixes help to tell them apart.
    const std::string wal = Garbage(5000).replace(0, 3, "wal");
    const std::string shm = Garbage(3000).replace(0, 3, "shm");
    prefs_test::WriteBytes(StorePath(), main);
    prefs_test::WriteBytes(StorePath().string() + "-wal", wal);
    prefs_test::WriteBytes(StorePath().string() + "-shm", shm);

    PreferenceStore store = PreferenceStore::Open(m_folder);
    store.SetInt("level", 1);

    std::vector<fs::path> moved = MovedAsideDatabases(m_folder);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(prefs_test::ReadBytes(moved[0]) == main);
    // The log must keep the moved database's name plus its suffix, since SQLite looks for it under
    // that name.
    EXPECT_TRUE(prefs_test::ReadBytes(moved[0].string() + "-wal") == wal);
    EXPECT_TRUE(prefs_test::ReadBytes(moved[0].string() + "-shm") == shm);
    // Exactly the three old files; those that belong to the fresh store must not be among them.
    EXPECT_EQ(prefs_test::MovedAsideFiles(m_folder).size(), 3u);
    EXPECT_EQ(store.GetInt("level"), 1);
}

TEST_F(DataFolderTest, SecondRecoveryInTheSameSecondKeepsTheFirstCopy)
{
    // Both opens normally fall within one second and so get the same time stamp, which must not
    // make the second move overwrite the first copy. Should the clock tick in between, the names
    // differ anyway and the checks still hold.
    prefs_test::WriteBytes(StorePath(), "first damaged file");
    (void)PreferenceStore::Open(m_folder);
    prefs_test::WriteBytes(StorePath(), "second damaged file");
    (void)PreferenceStore::Open(m_folder);

    std::vector<fs::path> moved = MovedAsideDatabases(m_folder);
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {prefs_test::ReadBytes(moved[0]), prefs_test::ReadBytes(moved[1])};
    // Sorted by content, because the order in which the two copies are listed is not part of the
    // rule.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "first damaged file");
    EXPECT_EQ(contents[1], "second damaged file");
}

TEST_F(DataFolderTest, MovedAsideNameCarriesUtcTimeWhateverTheLocalZone)
{
    const char* oldZone = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid after setenv.
    std::string saved = oldZone ? oldZone : "";
    // Five hours behind UTC: a local-time stamp would be off by exactly that.
    setenv("TZ", "XYZ5", 1);
    tzset();
    prefs_test::WriteBytes(StorePath(), "damaged");
    (void)PreferenceStore::Open(m_folder);
    std::time_t now = std::time(nullptr);
    // The zone is restored before the first ASSERT, which could return early and leave the changed
    // zone to later tests.
    if (oldZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    std::vector<fs::path> moved = MovedAsideDatabases(m_folder);
    ASSERT_EQ(moved.size(), 1u);
    std::string stamp = moved[0].filename().string().substr(std::string("prefs.sqlite.corrupt-").size());
    std::tm parsed{};
    ASSERT_NE(strptime(stamp.c_str(), "%Y%m%dT%H%M%SZ", &parsed), nullptr) << stamp;
    // timegm reads the fields as UTC. A stamp in local time would be off by 18,000 seconds, far
    // beyond the 60 allowed for a slow run.
    EXPECT_LE(std::abs(static_cast<long>(timegm(&parsed) - now)), 60L) << stamp;
}

TEST_F(DataFolderTest, EmptyFileIsAFreshStoreWithoutError)
{
    // SQLite takes a file of zero length as a new, empty database, so there is nothing to rescue.
    prefs_test::WriteBytes(StorePath(), "");
    LogCapture log;
    PreferenceStore store = PreferenceStore::Open(m_folder);
    store.SetInt("level", 2);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(prefs_test::MovedAsideFiles(m_folder).empty());
}

// ---- Rows that do not make sense are skipped one by one ---------------------------------------

struct BadRowCase
{
    std::string Name;
    // Inserted as SQL text, which allows combinations that the store's typed setters can't
    // produce.
    std::string Row; // SQL values (key, type, value)
    // A text key written later replaces the row; a blob key never compares equal to text.
    bool ReplacedByWritingTheKey = true;
};

void PrintTo(const BadRowCase& c, std::ostream* os) { *os << c.Name << " " << c.Row; }

class PreferenceStoreBadRow : public DataFolderTest, public ::testing::WithParamInterface<BadRowCase>
{
};

TEST_P(PreferenceStoreBadRow, IsSkippedWithAnErrorNamingItsKeyWhileTheRestLoads)
{
    prefs_test::ExecSql(StorePath(), "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL);"
                                     "INSERT INTO prefs VALUES('level', 'int', 4);"
                                     "INSERT INTO prefs VALUES('volume', 'float', 0.25);"
                                     "INSERT INTO prefs VALUES('name', 'string', 'Ada');"
                                     "INSERT INTO prefs VALUES" +
                                         GetParam().Row);
    LogCapture log;
    PreferenceStore store = PreferenceStore::Open(m_folder);

    // One error for the one bad row; the three good rows must load without a message.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("key 'broken'", LogLevel::Error));
    EXPECT_TRUE(log.Contains(StorePath().string(), LogLevel::Error));
    EXPECT_FALSE(store.HasKey("broken"));
    // A skipped row behaves like a missing key, so the caller's default comes back.
    EXPECT_EQ(store.GetInt("broken", 77), 77);
    EXPECT_EQ(store.GetInt("level"), 4);
    EXPECT_EQ(store.GetFloat("volume"), 0.25f);
    EXPECT_EQ(store.GetString("name"), "Ada");
    EXPECT_TRUE(prefs_test::MovedAsideFiles(m_folder).empty());

    // SQLite treats the blob and the text 'broken' as different keys. Writing the text key would
    // add a second row beside the blob, and the bad row would still be reported at the next open.
    if (!GetParam().ReplacedByWritingTheKey)
        return;
    // Writing the key replaces the bad row, which then stops being reported.
    store.SetInt("broken", 5);
    log.Clear();
    PreferenceStore reopened = PreferenceStore::Open(m_folder);
    EXPECT_EQ(reopened.GetInt("broken"), 5);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The value column has no declared type, so SQLite keeps each value in the form it was inserted.
// 4294967296 is 2^32, which would turn into 0 if cut to 32 bits, and 1e300 lies far above the
// largest float, about 3.4e38. Both must be rejected, not converted.
INSTANTIATE_TEST_SUITE_P(
    Rows, PreferenceStoreBadRow,
    ::testing::Values(BadRowCase{"UnknownType", "('broken', 'bool', 1)"},
                      BadRowCase{"TypeInCapitals", "('broken', 'INT', 1)"},
                      BadRowCase{"IntHoldingText", "('broken', 'int', 'seven')"},
                      BadRowCase{"IntHoldingReal", "('broken', 'int', 2.5)"},
                      BadRowCase{"IntBeyond32Bits", "('broken', 'int', 4294967296)"},
                      BadRowCase{"FloatHoldingText", "('broken', 'float', 'x')"},
                      BadRowCase{"FloatBeyondFloatRange", "('broken', 'float', 1e300)"},
                      BadRowCase{"StringHoldingNumber", "('broken', 'string', 42)"},
                      BadRowCase{"StringHoldingBlob", "('broken', 'string', X'00ff')"},
                      BadRowCase{"BlobKey", "(CAST('broken' AS BLOB), 'int', 1)", false}),
    [](const ::testing::TestParamInfo<BadRowCase>& info) { return info.param.Name; });

// ---- A data folder that cannot be used --------------------------------------------------------

TEST_F(DataFolderTest, FolderThatCannotBeCreatedLeavesAWorkingInMemoryStoreAndOneError)
{
    prefs_test::WriteBytes(m_folder / "not-a-folder", "plain file");
    // A path below a plain file can't be created, whatever rights the process has.
    fs::path impossible = m_folder / "not-a-folder" / "spellsling";

    LogCapture log;
    PreferenceStore store = PreferenceStore::Open(impossible);
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("level", 6);
    store.SetString("name", "n");
    store.DeleteKey("name");
    store.Save();
    EXPECT_EQ(store.GetInt("level"), 6);
    EXPECT_FALSE(store.HasKey("name"));
    // Still one error after the writes, the delete and Save: the failure is reported at open and
    // not again with each call.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(impossible.string(), LogLevel::Error));
}

TEST_F(DataFolderTest, StorePathTakenByAFolderIsLeftAloneAndTheStoreRunsInMemory)
{
    fs::create_directory(StorePath());
    LogCapture log;
    PreferenceStore store = PreferenceStore::Open(m_folder);
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("level", 6);
    EXPECT_EQ(store.GetInt("level"), 6);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(StorePath().string(), LogLevel::Error));
    // Unlike a damaged file, a folder in the store's place is not moved aside.
    EXPECT_TRUE(fs::is_directory(StorePath()));
    EXPECT_TRUE(prefs_test::MovedAsideFiles(m_folder).empty());
}

// ---- A write survives the process being killed ------------------------------------------------

TEST_F(DataFolderTest, CommittedWritesSurviveSigkill)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        PreferenceStore store = PreferenceStore::Open(m_folder);
        // Two writes to one key, and below a write followed by a delete, show that the order of
        // the changes survives as well as the values.
        store.SetInt("level", 41);
        store.SetInt("level", 42);
        store.SetFloat("volume", 0.3f);
        store.SetString("name", "Merlin");
        store.SetInt("gone", 1);
        store.DeleteKey("gone");
        // SIGKILL can't be caught, so no destructor runs and the store never closes.
        kill(getpid(), SIGKILL);
        // If the signal failed, this would end the child before it ran on into the parent's
        // checks, and WIFSIGNALED below would be false.
        _exit(3); // not reached
    }
    int status = 0;
    // Waiting also makes sure the child is gone, and its file locks with it, before the parent
    // opens the store.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // Nothing folded the log into the file: the values live only in the write-ahead log.
    ASSERT_TRUE(fs::exists(StorePath().string() + "-wal"));
    EXPECT_GT(fs::file_size(StorePath().string() + "-wal"), 0u);

    LogCapture log;
    // Opening has to replay the log the child left behind, and to treat it as a normal start
    // without an error.
    PreferenceStore store = PreferenceStore::Open(m_folder);
    EXPECT_EQ(store.GetInt("level"), 42);
    EXPECT_EQ(store.GetFloat("volume"), 0.3f);
    EXPECT_EQ(store.GetString("name"), "Merlin");
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

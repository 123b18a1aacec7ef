/*
 * Checks the save manager by comparing what its getters return with what the preference store
 * holds underneath. On its first frame the manager compares the stored "v" with its own version
 * and wipes the whole store when they differ, so the start helper ticks once before handing the
 * manager over. Reading a missing key writes the default back, which is why several tests look at
 * the store after a read. The restart test swaps in stores backed by a folder and has to put the
 * fixture's store back.
 */
#include "core/SaveManager.h"

#include "support/CoreTestSupport.h"

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using Vexa::Core::SaveManager;

namespace
{
    class SaveManagerTest : public coretest::CoreTest
    {
    protected:
        /// A save manager that has had its first frame (and so its version check).
        SaveManager* StartSaveManager(const std::string& version = "")
        {
            engine::GameObject* go = GetScene().CreateGameObject("SaveManager");
            // Off while the version is written, so that m_saveVersion is in place before the
            // component wakes.
            go->SetActive(false);
            auto* save = go->AddComponent<SaveManager>();
            // An empty argument keeps the component's own version, which the tests see as "1.0".
            if (!version.empty())
            {
                EXPECT_EQ(coretest::SetFields(*save, "{\"m_saveVersion\": \"" + version + "\"}"), "");
            }
            go->SetActive(true);
            // This frame runs the version check. What a test stored earlier survives it only if
            // "v" matches, and what it stores afterwards is not affected.
            m_engine.Tick(1.0f / 60);
            return save;
        }
    };
}

TEST_F(SaveManagerTest, FreshInstallWritesTheVersionThenStoresEachDefaultOnItsFirstRead)
{
    SaveManager* save = StartSaveManager();
    EXPECT_EQ(m_store.GetString("v"), "1.0");
    // Starting up writes the version only; a default reaches the store when its getter is first
    // called.
    EXPECT_FALSE(m_store.HasKey("Level"));

    EXPECT_EQ(save->GetLevel(), 1);
    EXPECT_EQ(save->GetPlayerName(), "Player");
    EXPECT_TRUE(save->GetHapticsEnabled());
    EXPECT_TRUE(save->GetSoundEnabled());

    // The fallback -1 differs from the expected 1, so a missing key cannot pass as a stored
    // default.
    EXPECT_EQ(m_store.GetInt("Level", -1), 1);
    EXPECT_EQ(m_store.GetString("PlayerName"), "Player");
    EXPECT_EQ(m_store.GetInt("HapticsEnabled", -1), 1);
    EXPECT_EQ(m_store.GetInt("SoundEnabled", -1), 1);
}

TEST_F(SaveManagerTest, VersionCheckRunsBeforeTheFirstFrameNotOnCreation)
{
    // A marker key that the manager does not know. It shows when the wipe happens, and that a
    // store without "v" is treated like one of another version.
    m_store.SetString("Foreign", "x");
    GetScene().CreateGameObject("SaveManager")->AddComponent<SaveManager>();
    EXPECT_TRUE(m_store.HasKey("Foreign"));
    EXPECT_FALSE(m_store.HasKey("v"));

    m_engine.Tick(1.0f / 60);

    EXPECT_FALSE(m_store.HasKey("Foreign"));
    EXPECT_EQ(m_store.GetString("v"), "1.0");
}

TEST_F(SaveManagerTest, SameVersionKeepsEverythingWrittenBefore)
{
    // Matches the component's own version, so the first frame must leave the store alone.
    m_store.SetString("v", "1.0");
    m_store.SetInt("Level", 7);
    m_store.SetString("Foreign", "kept");

    SaveManager* save = StartSaveManager();

    EXPECT_EQ(save->GetLevel(), 7);
    EXPECT_EQ(m_store.GetString("Foreign"), "kept");
}

TEST_F(SaveManagerTest, NewBuildVersionClearsTheWholeStoreIncludingOtherCodesKeys)
{
    m_store.SetString("v", "1.0");
    m_store.SetInt("Level", 7);
    m_store.SetFloat("Volume", 0.5f);
    m_store.SetString("Foreign", "gone");

    SaveManager* save = StartSaveManager("2.0");

    EXPECT_EQ(m_store.GetString("v"), "2.0");
    EXPECT_FALSE(m_store.HasKey("Level"));
    EXPECT_FALSE(m_store.HasKey("Volume"));
    EXPECT_FALSE(m_store.HasKey("Foreign"));
    // The old 7 is gone, so the read falls back to the default 1.
    EXPECT_EQ(save->GetLevel(), 1);
}

TEST_F(SaveManagerTest, DefaultReadBeforeTheVersionCheckIsWipedAndStoredAgainOnTheNextRead)
{
    engine::GameObject* go = GetScene().CreateGameObject("SaveManager");
    SaveManager* save = go->AddComponent<SaveManager>();
    // 0 is the opposite of the default true. The switch from false to true after the tick
    // therefore shows that the stored value was wiped and the default stored in its place.
    m_store.SetInt("HapticsEnabled", 0);
    // Another component read it on creation, before the save manager's first frame.
    EXPECT_FALSE(save->GetHapticsEnabled());

    m_engine.Tick(1.0f / 60);
    EXPECT_FALSE(m_store.HasKey("HapticsEnabled"));

    EXPECT_TRUE(save->GetHapticsEnabled());
    EXPECT_EQ(m_store.GetInt("HapticsEnabled", -1), 1);
}

TEST_F(SaveManagerTest, ReadsAlwaysSeeTheLatestWriteToTheStore)
{
    SaveManager* save = StartSaveManager();
    EXPECT_EQ(save->GetLevel(), 1);
    // Written past the manager, straight into the store. A manager that kept its own copy of the
    // level would still answer 1.
    m_store.SetInt("Level", 9);
    EXPECT_EQ(save->GetLevel(), 9);
    save->SetLevel(3);
    EXPECT_EQ(m_store.GetInt("Level", 0), 3);
}

TEST_F(SaveManagerTest, RestartOverTheSameFileReadsBackEverySavedValue)
{
    coretest::TempFolder data;
    {
        // A store opened on the folder takes the place of the fixture's store, so that the values
        // can be read back by a second store later.
        auto store = engine::PreferenceStore::Open(data.Path());
        engine::Prefs::SetStore(&store);
        SaveManager* save = StartSaveManager();
        save->SetLevel(12);
        save->SetPlayerName("Ada");
        save->SetHapticsEnabled(false);
        save->SetFloat("Volume", 0.25f);
        save->ForceSave();
        // Prefs was given the address of a local that dies with this block, so the fixture's store
        // is put back first.
        engine::Prefs::SetStore(&m_store);
    }
    auto reopened = engine::PreferenceStore::Open(data.Path());
    engine::Prefs::SetStore(&reopened);
    // Removes the first manager at once, so that the next one starts alone, as after a real
    // restart.
    engine::DestroyImmediate(&SaveManager::Instance()->GetGameObject());

    SaveManager* save = StartSaveManager();

    EXPECT_EQ(save->GetLevel(), 12);
    EXPECT_EQ(save->GetPlayerName(), "Ada");
    EXPECT_FALSE(save->GetHapticsEnabled());
    // The fallback 1.0 differs from the saved 0.25, so a lost value would show.
    EXPECT_FLOAT_EQ(save->GetFloat("Volume", 1.0f), 0.25f);
    engine::Prefs::SetStore(&m_store);
}

TEST_F(SaveManagerTest, ClearSaveDeletesEveryKeyThenWritesTheVersion)
{
    SaveManager* save = StartSaveManager("3.1");
    save->SetLevel(5);
    m_store.SetString("Foreign", "x");

    save->ClearSave();

    EXPECT_FALSE(m_store.HasKey("Level"));
    EXPECT_FALSE(m_store.HasKey("Foreign"));
    // The version is written again after the wipe. The next start with 3.1 then finds a match and
    // keeps whatever was saved in between.
    EXPECT_EQ(m_store.GetString("v"), "3.1");
}

namespace
{
    struct LevelStep
    {
        int Before;
        bool Forward;
        int After;
    };

    class SaveManagerLevelStep : public SaveManagerTest, public ::testing::WithParamInterface<LevelStep>
    {
    };
}

TEST_P(SaveManagerLevelStep, MovesOneLevelNeverBelowOneNorPastTheLargestNumber)
{
    SaveManager* save = StartSaveManager();
    const LevelStep step = GetParam();
    // SetLevel stores the number unchecked, which lets the cases start below 1.
    save->SetLevel(step.Before);

    if (step.Forward)
        save->GoToNextLevel();
    else
        save->GoToPrevLevel();

    EXPECT_EQ(m_store.GetInt("Level", -99), step.After);
}

// Stepping back from 1, 0 or -3 ends on 1 each time. Stepping forward from the largest int stays
// there, where adding one would overflow; the case just below it shows that the last possible step
// still happens.
INSTANTIATE_TEST_SUITE_P(Steps, SaveManagerLevelStep,
                         ::testing::Values(LevelStep{1, false, 1}, LevelStep{5, false, 4}, LevelStep{2, false, 1},
                                           LevelStep{0, false, 1}, LevelStep{-3, false, 1}, LevelStep{1, true, 2},
                                           LevelStep{99, true, 100},
                                           LevelStep{std::numeric_limits<int>::max() - 1, true, std::numeric_limits<int>::max()},
                                           LevelStep{std::numeric_limits<int>::max(), true, std::numeric_limits<int>::max()}));

TEST_F(SaveManagerTest, SetAndForceLevelStoreAnyNumber)
{
    SaveManager* save = StartSaveManager();
    // Unlike the step methods, these setters do not clamp, so 0 and -4 are stored and read back as
    // they are.
    save->SetLevel(0);
    EXPECT_EQ(save->GetLevel(), 0);
    save->ForceLevel(-4);
    EXPECT_EQ(save->GetLevel(), -4);
}

namespace
{
    class SaveManagerStoredBool : public SaveManagerTest, public ::testing::WithParamInterface<std::pair<int, bool>>
    {
    };
}

TEST_P(SaveManagerStoredBool, OnlyAStoredOneReadsAsTrue)
{
    SaveManager* save = StartSaveManager();
    const auto [stored, expected] = GetParam();
    m_store.SetInt("HapticsEnabled", stored);
    m_store.SetInt("SoundEnabled", stored);
    m_store.SetInt("Custom", stored);

    EXPECT_EQ(save->GetHapticsEnabled(), expected);
    EXPECT_EQ(save->GetSoundEnabled(), expected);
    // The default passed in is the opposite of the expected result, so falling back to it would
    // fail the check.
    EXPECT_EQ(save->GetBool("Custom", !expected), expected);
    EXPECT_EQ(m_store.GetInt("HapticsEnabled", -99), stored) << "a read never rewrites a stored value";
}

// 2 and -1 show that the test is for exactly 1, not for any nonzero number.
INSTANTIATE_TEST_SUITE_P(Values, SaveManagerStoredBool,
                         ::testing::Values(std::pair{1, true}, std::pair{0, false}, std::pair{2, false},
                                           std::pair{-1, false}));

TEST_F(SaveManagerTest, KeyHoldingTextReadsAsFalseWhateverTheDefaultAndIsLeftAlone)
{
    SaveManager* save = StartSaveManager();
    // The key exists but holds text. The default applies only to a missing key, so the read gives
    // false even where the default is true, and the text is not replaced.
    m_store.SetString("HapticsEnabled", "1");

    EXPECT_FALSE(save->GetHapticsEnabled());
    EXPECT_FALSE(save->GetBool("HapticsEnabled", true));
    EXPECT_EQ(m_store.GetString("HapticsEnabled"), "1");
}

TEST_F(SaveManagerTest, SetHapticsEnabledWritesOneOrZero)
{
    SaveManager* save = StartSaveManager();
    // Starts from 2, which reads as false, to show that the setter writes exactly 1 over it.
    m_store.SetInt("HapticsEnabled", 2);
    save->SetHapticsEnabled(true);
    EXPECT_EQ(m_store.GetInt("HapticsEnabled", -1), 1);
    save->SetSoundEnabled(false);
    EXPECT_EQ(m_store.GetInt("SoundEnabled", -1), 0);
}

TEST_F(SaveManagerTest, GetBoolOnAMissingKeyStoresItsDefault)
{
    SaveManager* save = StartSaveManager();
    // Covers both defaults, since a stored 0 must be told apart from a key that was never written.
    EXPECT_FALSE(save->GetBool("Tutorial", false));
    EXPECT_EQ(m_store.GetInt("Tutorial", -1), 0);
    EXPECT_TRUE(save->GetBool("Music", true));
    EXPECT_EQ(m_store.GetInt("Music", -1), 1);
}

TEST_F(SaveManagerTest, AddLevelTryOnAnEmptyStoreStoresOne)
{
    SaveManager* save = StartSaveManager();
    save->AddLevelTry();
    // A missing count is taken as 0, so the first try stores 1 and the second makes it 2.
    EXPECT_EQ(m_store.GetInt("LevelTries", -1), 1);
    save->AddLevelTry();
    EXPECT_EQ(save->GetLevelTries(), 2);
    save->ResetLevelTries();
    EXPECT_EQ(m_store.GetInt("LevelTries", -1), 0);
}

TEST_F(SaveManagerTest, CountNewGameTwiceOnAnEmptyStoreLeavesTwo)
{
    SaveManager* save = StartSaveManager();
    save->CountNewGame();
    save->CountNewGame();
    EXPECT_EQ(m_store.GetInt("GameCount", -1), 2);
    EXPECT_EQ(save->GetGameCount(), 2);
}

TEST_F(SaveManagerTest, HighScoreIsWrittenWithoutComparing)
{
    SaveManager* save = StartSaveManager();
    save->SetHighScore(50);
    // The lower 10 replaces 50, so keeping the best score is up to the caller.
    save->SetHighScore(10);
    EXPECT_EQ(save->GetHighScore(), 10);
}

namespace
{
    // Pairs a key with its default and accessors, so that one test body serves each key.
    // std::function accepts both member function pointers, called with the manager as first
    // argument, and lambdas.
    struct IntKey
    {
        const char* Key;
        int Default;
        std::function<int(SaveManager&)> Get;
        std::function<void(SaveManager&, int)> Set;
    };

    class SaveManagerIntKey : public SaveManagerTest, public ::testing::WithParamInterface<IntKey>
    {
    };
}

TEST_P(SaveManagerIntKey, ReadsItsKeyWithItsDefaultAndWritesItBack)
{
    SaveManager* save = StartSaveManager();
    const IntKey& key = GetParam();

    EXPECT_EQ(key.Get(*save), key.Default);
    EXPECT_EQ(m_store.GetInt(key.Key, -99), key.Default);
    key.Set(*save, 42);
    EXPECT_EQ(m_store.GetInt(key.Key, -99), 42);
    EXPECT_EQ(key.Get(*save), 42);
}

// LevelTries is written through the generic SetInt in a lambda. The last argument names each case
// after its key, so the keys must be unique and usable in a GoogleTest name, without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, SaveManagerIntKey,
    ::testing::Values(IntKey{"Level", 1, &SaveManager::GetLevel, &SaveManager::SetLevel},
                      IntKey{"GameCount", 0, &SaveManager::GetGameCount, &SaveManager::SetGameCount},
                      IntKey{"LastScore", 0, &SaveManager::GetLastScore, &SaveManager::SetLastScore},
                      IntKey{"HighScore", 0, &SaveManager::GetHighScore, &SaveManager::SetHighScore},
                      IntKey{"LevelTries", 0, &SaveManager::GetLevelTries,
                             [](SaveManager& s, int v) { s.SetInt(SaveManager::c_LevelTries, v); }}),
    [](const auto& info) { return std::string(info.param.Key); });

TEST_F(SaveManagerTest, KeyNamesAreCaseSensitive)
{
    SaveManager* save = StartSaveManager();
    // The lower-case key must neither answer for "Level" nor be changed when the default for
    // "Level" is stored.
    m_store.SetInt("level", 8);
    EXPECT_EQ(save->GetLevel(), 1);
    EXPECT_EQ(m_store.GetInt("level", 0), 8);
}

TEST_F(SaveManagerTest, GenericGettersStoreTheirDefaultsWithTheMatchingType)
{
    SaveManager* save = StartSaveManager();
    EXPECT_FLOAT_EQ(save->GetFloat("Sensitivity", 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(m_store.GetFloat("Sensitivity", 0.0f), 1.5f);
    EXPECT_EQ(save->GetString("Language", "en"), "en");
    EXPECT_EQ(m_store.GetString("Language"), "en");
    save->SetString("Language", "fr");
    EXPECT_EQ(save->GetString("Language", "en"), "fr");
}

TEST_F(SaveManagerTest, EveryWriteIsAnnouncedWithItsKeyAndValueAndReadsOfStoredKeysAreNot)
{
    SaveManager* save = StartSaveManager();
    std::vector<std::string> writes;
    // Subscribed after the manager's first frame, so the version write is not recorded. The
    // visitor streams whichever type the variant holds, and true comes out as 1 either way.
    const auto handle = SaveManager::OnWrite.Subscribe([&](const SaveManager::Write& w) {
        std::string value = std::visit(
            [](const auto& v) {
                std::ostringstream out;
                out << v;
                return out.str();
            },
            w.Value);
        writes.push_back(std::string(w.Key) + "=" + value);
    });

    save->SetInt("a", 3);
    save->SetFloat("b", 0.5f);
    save->SetString("c", "x");
    save->SetBool("d", true);
    save->GetInt("e", 7);  // a default stored by the first read
    save->GetInt("a", 0);  // stored already: no write
    save->GetBool("f", false);
    save->GoToNextLevel(); // the default level, then the next one
    // OnWrite is static and the lambda refers to the local vector, so it must be unsubscribed
    // before the vector goes out of scope.
    SaveManager::OnWrite.Unsubscribe(handle);

    // Comparing whole vectors checks the order too, and fails on any extra write such as one for
    // the second read of "a".
    EXPECT_EQ(writes, (std::vector<std::string>{"a=3", "b=0.5", "c=x", "d=1", "e=7", "f=0", "Level=1", "Level=2"}));
}

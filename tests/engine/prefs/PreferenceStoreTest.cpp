/*
 * Checks the ordinary behaviour of the preference store: typed values go in through the setters
 * and come back through the getters, both in the same session and from the file. Most file tests
 * write in an inner scope, so that the store closes, and then open the folder again to see what
 * was really kept. Two helpers choose the setter or getter from the type held in a variant, which
 * lets one test body serve a whole table of values. The conversion tests at the end work in memory
 * and read one stored value as each of the three types.
 */
#include "PrefsTestSupport.h"

#include "engine/log/Log.h"
#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using engine::LogCapture;
using engine::LogLevel;
using engine::PreferenceStore;
using engine::PreferenceValue;
using prefs_test::DataFolderTest;

namespace
{
    // Picks the setter by the alternative the variant holds, so the type stored in the preference
    // follows from the test value.
    void Store(PreferenceStore& store, const std::string& key, const PreferenceValue& value)
    {
        if (const int* i = std::get_if<int>(&value))
            store.SetInt(key, *i);
        else if (const float* f = std::get_if<float>(&value))
            store.SetFloat(key, *f);
        else
            store.SetString(key, std::get<std::string>(value));
    }

    // Reads the key back with the getter of the value's own type, with a default that differs from it.
    void ExpectStored(const PreferenceStore& store, const std::string& key, const PreferenceValue& value)
    {
        // An ASSERT, since without the key the reads below would only show defaults.
        ASSERT_TRUE(store.HasKey(key));
        if (const int* i = std::get_if<int>(&value))
            EXPECT_EQ(store.GetInt(key, *i == 1 ? 2 : 1), *i);
        else if (const float* f = std::get_if<float>(&value))
        {
            // The default is 1 unless the value itself is 1, then it is 2. A getter that wrongly
            // falls back therefore can't return the expected number by chance.
            float read = store.GetFloat(key, *f == 1.0f ? 2.0f : 1.0f);
            // Bit-exact: the float must survive its trip through a double column unchanged.
            EXPECT_EQ(std::signbit(read), std::signbit(*f));
            // Compares equal for infinities too, but also for 0.0 and -0.0, which is why the sign
            // is checked separately.
            EXPECT_EQ(read, *f);
        }
        else
            EXPECT_TRUE(store.GetString(key, "<default>") == std::get<std::string>(value));
    }

    struct RoundTripCase
    {
        std::string Name;
        PreferenceValue Value;
    };

    void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.Name; }

    // Twenty thousand characters are more than a 4096-byte database page can hold, so SQLite has
    // to spread the value over several pages.
    std::string BigString()
    {
        std::string s;
        for (int i = 0; i < 20000; ++i)
            s += static_cast<char>('a' + i % 26);
        return s;
    }
}

class PreferenceStoreRoundTrip : public DataFolderTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(PreferenceStoreRoundTrip, ValueReadsBackInTheSameSessionAndAfterReopening)
{
    const PreferenceValue& value = GetParam().Value;
    {
        PreferenceStore store = PreferenceStore::Open(m_folder);
        ASSERT_TRUE(store.IsPersistent());
        Store(store, "key", value);
        ExpectStored(store, "key", value);
    }
    // The first store is closed by now, so this one can know the value only from the file.
    PreferenceStore reopened = PreferenceStore::Open(m_folder);
    ExpectStored(reopened, "key", value);
}

// Each value has its own way to get lost. The smallest float is subnormal but an ordinary number
// as a double. The string with a NUL is built with length 3, because code that stops at the NUL
// would return only "a". The text "12" must come back as text and not turn into a number in the
// column.
INSTANTIATE_TEST_SUITE_P(
    Values, PreferenceStoreRoundTrip,
    ::testing::Values(RoundTripCase{"Zero", PreferenceValue(0)}, RoundTripCase{"NegativeInt", PreferenceValue(-42)},
                      RoundTripCase{"IntMax", PreferenceValue(std::numeric_limits<int>::max())},
                      RoundTripCase{"IntMin", PreferenceValue(std::numeric_limits<int>::min())},
                      RoundTripCase{"TenthFloat", PreferenceValue(0.1f)},
                      RoundTripCase{"NegativeZeroFloat", PreferenceValue(-0.0f)},
                      RoundTripCase{"TinyFloat", PreferenceValue(std::numeric_limits<float>::denorm_min())},
                      RoundTripCase{"LargestFloat", PreferenceValue(std::numeric_limits<float>::max())},
                      RoundTripCase{"InfiniteFloat", PreferenceValue(std::numeric_limits<float>::infinity())},
                      RoundTripCase{"EmptyString", PreferenceValue(std::string())},
                      RoundTripCase{"Utf8String", PreferenceValue(std::string("Zauberstab \xE2\x9C\xA8 \xC3\xA9t\xC3\xA9"))},
                      RoundTripCase{"StringWithNul", PreferenceValue(std::string("a\0b", 3))},
                      RoundTripCase{"NumericLookingString", PreferenceValue(std::string("12"))},
                      RoundTripCase{"LongString", PreferenceValue(BigString())}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.Name; });

TEST_F(DataFolderTest, MissingKeysGiveTheDefaultAndWriteNothing)
{
    {
        PreferenceStore store = PreferenceStore::Open(m_folder);
        EXPECT_FALSE(store.HasKey("level"));
        EXPECT_EQ(store.GetInt("level", 5), 5);
        EXPECT_EQ(store.GetFloat("volume", 0.75f), 0.75f);
        EXPECT_EQ(store.GetString("name", "wizard"), "wizard");
        // Asked again after the reads, because a getter that stored its default would make the key
        // appear.
        EXPECT_FALSE(store.HasKey("level"));
        EXPECT_FALSE(store.HasKey("volume"));
        EXPECT_FALSE(store.HasKey("name"));
    }
    // The file must hold no rows either; the store is closed before they are counted.
    EXPECT_EQ(prefs_test::CountRows(StorePath(), "prefs"), 0);
}

TEST_F(DataFolderTest, KeysAreExactAndCaseSensitive)
{
    PreferenceStore store = PreferenceStore::Open(m_folder);
    store.SetInt("Level", 3);
    EXPECT_FALSE(store.HasKey("level"));
    // The trailing space counts as part of the key; nothing is trimmed.
    EXPECT_FALSE(store.HasKey("Level "));
    EXPECT_EQ(store.GetInt("level", -1), -1);
    // The empty string is a key like others, and writing it must leave "Level" untouched.
    store.SetInt("", 9);
    EXPECT_TRUE(store.HasKey(""));
    EXPECT_EQ(store.GetInt("Level"), 3);
}

TEST_F(DataFolderTest, WritingAnotherTypeReplacesTheValueAndItsType)
{
    {
        PreferenceStore store = PreferenceStore::Open(m_folder);
        store.SetInt("hero", 1);
        store.SetString("hero", "mage");
    }
    PreferenceStore store = PreferenceStore::Open(m_folder);
    EXPECT_EQ(store.GetString("hero"), "mage");
    // The int is gone, not hidden: reading the key as an int finds a string and gives the default.
    EXPECT_EQ(store.GetInt("hero", -1), -1);
    // One row for the key, so the second write replaced the first and did not add to it.
    EXPECT_EQ(prefs_test::CountRows(StorePath(), "prefs"), 1);
}

TEST_F(DataFolderTest, DeleteKeyRemovesOnlyThatKeyFromMemoryAndFile)
{
    {
        PreferenceStore store = PreferenceStore::Open(m_folder);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.DeleteKey("a");
        // Deleting a key that doesn't exist must have no effect on the others.
        store.DeleteKey("never-there");
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_EQ(store.GetInt("b"), 2);
    }
    PreferenceStore store = PreferenceStore::Open(m_folder);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("b"), 2);
}

TEST_F(DataFolderTest, DeleteAllEmptiesTheStoreWhichStaysUsable)
{
    {
        PreferenceStore store = PreferenceStore::Open(m_folder);
        store.SetInt("level", 4);
        store.SetFloat("volume", 0.5f);
        store.SetString("name", "x");
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("level"));
        EXPECT_FALSE(store.HasKey("volume"));
        EXPECT_FALSE(store.HasKey("name"));
        // Written after DeleteAll in the same session, so the reopened store must show the
        // clearing and this later write in the right order.
        store.SetInt("level", 1);
    }
    PreferenceStore store = PreferenceStore::Open(m_folder);
    EXPECT_FALSE(store.HasKey("volume"));
    EXPECT_EQ(store.GetInt("level"), 1);
    EXPECT_EQ(prefs_test::CountRows(StorePath(), "prefs"), 1);
}

TEST_F(DataFolderTest, SaveLeavesEverythingInTheMainFile)
{
    PreferenceStore store = PreferenceStore::Open(m_folder);
    store.SetInt("level", 12);
    store.SetString("name", "sling");
    std::filesystem::path wal = StorePath().string() + "-wal";
    ASSERT_TRUE(std::filesystem::exists(wal));
    // Shows that the values are still in the write-ahead log, so that what follows can be put down
    // to Save.
    EXPECT_GT(std::filesystem::file_size(wal), 0u);

    store.Save();

    // The store is still open here. Closing it would fold the log into the file as well, and the
    // test could no longer tell what Save does.
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    // The main file alone, without its log, must now hold the values.
    std::filesystem::path copyFolder = m_folder / "copy";
    std::filesystem::create_directory(copyFolder);
    std::filesystem::copy_file(StorePath(), copyFolder / "prefs.sqlite");
    PreferenceStore copy = PreferenceStore::Open(copyFolder);
    EXPECT_EQ(copy.GetInt("level"), 12);
    EXPECT_EQ(copy.GetString("name"), "sling");
}

TEST_F(DataFolderTest, NaNIsRefusedWithAnErrorNamingTheKeyAndTheOldValueStays)
{
    LogCapture log;
    PreferenceStore store = PreferenceStore::Open(m_folder);
    store.SetFloat("volume", 0.5f);
    // The refused write must change neither the value in memory nor the row in the file, so both
    // are read below.
    store.SetFloat("volume", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(log.Contains("'volume'", LogLevel::Error));
    EXPECT_EQ(store.GetFloat("volume"), 0.5f);
    PreferenceStore reopened = PreferenceStore::Open(m_folder);
    EXPECT_EQ(reopened.GetFloat("volume"), 0.5f);
}

TEST(PreferenceStore, InMemoryStoreWorksWithoutAFile)
{
    LogCapture log;
    PreferenceStore store = PreferenceStore::OpenInMemory();
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(store.FilePath().empty());
    store.SetInt("level", 2);
    store.SetString("name", "n");
    store.DeleteKey("name");
    EXPECT_EQ(store.GetInt("level"), 2);
    EXPECT_FALSE(store.HasKey("name"));
    // With no file behind the store, Save has nothing to write and must not report that as an
    // error.
    store.Save();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(DataFolderTest, MovedStoreKeepsItsValuesAndItsFile)
{
    {
        PreferenceStore first = PreferenceStore::Open(m_folder);
        first.SetInt("a", 8);
        // The moved-from store is destroyed last, after the second one has closed the file, so its
        // destructor must cope with having nothing left to close.
        PreferenceStore second = std::move(first);
        EXPECT_TRUE(second.IsPersistent());
        EXPECT_EQ(second.FilePath(), StorePath());
        EXPECT_EQ(second.GetInt("a"), 8);
        // A write after the move shows that the file connection went along, not just the values in
        // memory.
        second.SetInt("b", 9);
    }
    PreferenceStore store = PreferenceStore::Open(m_folder);
    EXPECT_EQ(store.GetInt("a"), 8);
    EXPECT_EQ(store.GetInt("b"), 9);
}

// ---- Reading a key as another type than it was stored with ------------------------------------

struct ConversionCase
{
    std::string Name;
    PreferenceValue Stored;
    // The three expected results of reading the same key as each type; where no conversion exists,
    // the entry is the default given below.
    int AsInt;
    float AsFloat;
    std::string AsString;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.Name; }

class PreferenceStoreConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// These defaults differ from every converted result in the table, so a default that comes back
// can't be mistaken for a conversion.
constexpr int c_IntDefault = -7;
constexpr float c_FloatDefault = -7.5f;
const char* const c_StringDefault = "default";

TEST_P(PreferenceStoreConversion, ReadsAsEachTypeAsDocumented)
{
    PreferenceStore store = PreferenceStore::OpenInMemory();
    Store(store, "k", GetParam().Stored);
    // All three reads use one stored value, so a getter that changed the entry while converting it
    // would upset the reads after it.
    EXPECT_EQ(store.GetInt("k", c_IntDefault), GetParam().AsInt);
    EXPECT_EQ(store.GetFloat("k", c_FloatDefault), GetParam().AsFloat);
    EXPECT_EQ(store.GetString("k", c_StringDefault), GetParam().AsString);
}

// Ints and floats convert into each other, while strings and numbers never do, in either
// direction. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would
// give 2 and -2. Floats beyond the int range stop at its limits; casting them directly would be
// undefined behaviour in C++.
INSTANTIATE_TEST_SUITE_P(
    Types, PreferenceStoreConversion,
    ::testing::Values(
        ConversionCase{"IntAsFloat", PreferenceValue(7), 7, 7.0f, c_StringDefault},
        ConversionCase{"NegativeIntAsFloat", PreferenceValue(-3), -3, -3.0f, c_StringDefault},
        ConversionCase{"FloatRoundsDown", PreferenceValue(2.4f), 2, 2.4f, c_StringDefault},
        ConversionCase{"FloatRoundsHalfAwayFromZero", PreferenceValue(2.5f), 3, 2.5f, c_StringDefault},
        ConversionCase{"NegativeFloatRounds", PreferenceValue(-2.5f), -3, -2.5f, c_StringDefault},
        ConversionCase{"HugeFloatClampsToIntMax", PreferenceValue(1e20f), std::numeric_limits<int>::max(), 1e20f,
                       c_StringDefault},
        ConversionCase{"HugeNegativeFloatClampsToIntMin", PreferenceValue(-1e20f), std::numeric_limits<int>::min(),
                       -1e20f, c_StringDefault},
        ConversionCase{"InfinityClampsToIntMax", PreferenceValue(std::numeric_limits<float>::infinity()),
                       std::numeric_limits<int>::max(), std::numeric_limits<float>::infinity(), c_StringDefault},
        ConversionCase{"NumericStringIsNotParsed", PreferenceValue(std::string("12")), c_IntDefault, c_FloatDefault,
                       "12"},
        ConversionCase{"FloatStringIsNotParsed", PreferenceValue(std::string("0.5")), c_IntDefault, c_FloatDefault,
                       "0.5"}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.Name; });

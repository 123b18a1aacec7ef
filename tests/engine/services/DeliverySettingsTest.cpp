/*
 * Checks how delivery settings are read from a JSON file: off when there is no file, complete when
 * every field is valid, and reported with file and field when something is wrong. The fixture's
 * Load writes the text to disk and reads it back, so both go through the path that
 * DeliverySettingsFile gives. Faulty inputs are rows of one table, run through a single
 * parameterised test that also states what must survive the fault. A service with a bad field is
 * left out while a valid one beside it is kept.
 */
#include "engine/services/DeliverySettings.h"

#include "engine/services/support/ServiceTestFolder.h"

#include <gtest/gtest.h>

using engine::DeliverySettingsFile;
using engine::LoadDeliverySettings;

namespace
{
    // The test searches every error for this text, so it must not occur in a field name or in the
    // path of the settings file.
    constexpr const char* c_Secret = "TOPSECRET-77aa";

    class DeliverySettingsTest : public spellsling::test::ServiceTest
    {
    protected:
        engine::DeliverySettingsResult Load(const std::string& text)
        {
            // Written to the same path the loader is given, which is also the prefix the errors
            // are checked for.
            spellsling::test::WriteText(DeliverySettingsFile(DataFolder()), text);
            return LoadDeliverySettings(DeliverySettingsFile(DataFolder()));
        }
    };
}

TEST_F(DeliverySettingsTest, MissingFileLeavesDeliveryOffWithoutAWord)
{
    // Called directly rather than through Load, which would create the file.
    engine::DeliverySettingsResult result = LoadDeliverySettings(DeliverySettingsFile(DataFolder()));
    EXPECT_FALSE(result.Settings.Enabled);
    EXPECT_TRUE(result.Settings.Collectors.empty());
    EXPECT_TRUE(result.Errors.empty());
}

TEST_F(DeliverySettingsTest, EveryServiceWithItsKeysAndThePacing)
{
    engine::DeliverySettingsResult result = Load(R"({
        "enabled": true,
        "game_analytics": {"url": "https://collector.example/", "game_key": "gk", "secret_key": "sk"},
        "facebook_analytics": {"url": "http://127.0.0.1:8080", "app_id": "42", "client_token": "ct"},
        "firebase_analytics": {"url": "http://localhost/relay", "firebase_app_id": "1:2:android:3", "api_secret": "as"},
        "batch_size": 50, "timeout_seconds": 2.5, "retry_seconds": 1, "longest_retry_seconds": 60, "poll_seconds": 0.5
    })");
    // The streamed message is evaluated only when the check fails, which means Errors has an
    // entry, so front() is not reached on an empty list.
    EXPECT_TRUE(result.Errors.empty()) << result.Errors.front();
    EXPECT_TRUE(result.Settings.Enabled);
    // Stops the test here on a wrong count, since entries 0 and 2 are indexed below.
    ASSERT_EQ(result.Settings.Collectors.size(), 3u);
    const engine::CollectorSettings& ga = result.Settings.Collectors[0];
    EXPECT_EQ(ga.Service, "game_analytics");
    EXPECT_EQ(ga.Url, "https://collector.example") << "a trailing slash is dropped";
    EXPECT_EQ(ga.Key, "gk");
    EXPECT_EQ(ga.Secret, "sk");
    // The app id lands in the same Key field as the game_key above, with its colons kept.
    EXPECT_EQ(result.Settings.Collectors[2].Key, "1:2:android:3");
    EXPECT_EQ(result.Settings.Tuning.BatchSize, 50);
    // The file gives seconds, fractions allowed, and the settings hold milliseconds: 2.5 becomes
    // 2500 and 0.5 becomes 500.
    EXPECT_EQ(result.Settings.Tuning.Timeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(result.Settings.Tuning.FirstRetry, std::chrono::milliseconds(1000));
    EXPECT_EQ(result.Settings.Tuning.LongestRetry, std::chrono::milliseconds(60000));
    EXPECT_EQ(result.Settings.Tuning.Poll, std::chrono::milliseconds(500));
}

struct BadSetting
{
    const char* Name;
    std::string Text;
    // What the error names: the field at fault.
    std::string Names;
    // The services that are still delivered.
    size_t Collectors;
    // The expected switch after loading. It can stay true with no collector left, as in the
    // SecretNotAString row.
    bool Enabled;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadSetting. Failures then show the row's name.
void PrintTo(const BadSetting& c, std::ostream* out) { *out << c.Name; }

class BadDeliverySetting : public DeliverySettingsTest, public ::testing::WithParamInterface<BadSetting>
{
};

TEST_P(BadDeliverySetting, IsReportedByFileAndFieldWithoutQuotingTheSecret)
{
    const BadSetting& c = GetParam();
    engine::DeliverySettingsResult result = Load(c.Text);
    ASSERT_FALSE(result.Errors.empty());
    const std::string file = DeliverySettingsFile(DataFolder()).string();
    bool named = false;
    for (const std::string& error : result.Errors)
    {
        // rfind with start position 0 can match only at the beginning, which makes this a "starts
        // with" test.
        EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
        EXPECT_EQ(error.find(c_Secret), std::string::npos) << error;
        // One error naming the field is enough, so the result is gathered over the whole loop and
        // checked after it.
        named = named || error.find(c.Names) != std::string::npos;
    }
    EXPECT_TRUE(named) << result.Errors.front();
    EXPECT_EQ(result.Settings.Collectors.size(), c.Collectors);
    EXPECT_EQ(result.Settings.Enabled, c.Enabled);
}

// A valid service without outer braces, to be spliced into a larger object. The rows that include
// it expect exactly one collector, which shows that the fault beside it did not take it down.
const std::string c_Good = R"("firebase_analytics": {"url": "https://a.example", "firebase_app_id": "f", "api_secret": "s"})";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDeliverySetting,
    ::testing::Values(
        BadSetting{"NotJson", "{\"enabled\": true,", "not a JSON object", 0, false},
        BadSetting{"EnabledNotABool", "{\"enabled\": \"yes\"}", "'enabled'", 0, false},
        BadSetting{"PlainHttpToAnotherMachine",
                   "{\"enabled\": true, \"game_analytics\": {\"url\": \"http://collector.example\", \"game_key\": \"k\", "
                   "\"secret_key\": \"" + std::string(c_Secret) + "\"}, " + c_Good + "}",
                   "'game_analytics.url'", 1, true},
        BadSetting{"SecretMissing",
                   "{\"enabled\": true, \"facebook_analytics\": {\"url\": \"https://g.example\", \"app_id\": \"1\"}, " +
                       c_Good + "}",
                   "'facebook_analytics.client_token'", 1, true},
        BadSetting{"SecretNotAString",
                   "{\"enabled\": true, \"game_analytics\": {\"url\": \"https://g.example\", \"game_key\": \"k\", "
                   "\"secret_key\": 12}}",
                   "'game_analytics.secret_key'", 0, true},
        BadSetting{"SecretWithSpaces",
                   "{\"enabled\": true, \"game_analytics\": {\"url\": \"https://g.example\", \"game_key\": \"k\", "
                   "\"secret_key\": \"" + std::string(c_Secret) + " x\"}}",
                   "'game_analytics.secret_key'", 0, true},
        BadSetting{"UnknownField", "{\"enabled\": true, \"batchsize\": 3, " + c_Good + "}", "'batchsize'", 1, true},
        BadSetting{"BatchSizeOutOfRange", "{\"enabled\": true, \"batch_size\": 0, " + c_Good + "}", "'batch_size'", 1,
                   true}),
    [](const auto& info) { return std::string(info.param.Name); });

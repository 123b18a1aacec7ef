/*
 * Runs OutboxDelivery, the worker that sends a service's written records, against a collector on
 * this machine and checks what arrives, what stays on disk and what is logged. Records wait in the
 * outbox file, are held in a sending file until the collector acknowledges them, and go to a
 * rejected file if they are refused. The worker runs alongside the test, so tests wait on the
 * drained files or on counters, and its log lines reach the fixture's log once they are flushed.
 * Failed answers, an absent collector, a stop and a kill must all end with each event acknowledged
 * once.
 */
#include "engine/services/OutboxDelivery.h"

#include "engine/services/DeliveryMessages.h"
#include "engine/services/internal/Signature.h"
#include "engine/services/support/DeliveryFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

using engine::CollectorSettings;
using engine::DeliveryMessages;
using engine::LogLevel;
using engine::OutboxDelivery;
using spellsling::test::CheckingCollector;
using spellsling::test::DeliveryFiles;
using spellsling::test::LocalCollector;
using spellsling::test::WaitFor;

namespace
{
    // Used as service names and as parts of test names, so they must keep to letters, digits and
    // underscores.
    const char* const c_Services[] = {"game_analytics", "facebook_analytics", "firebase_analytics"};

    class DeliveryTest : public spellsling::test::ServiceTest, public ::testing::WithParamInterface<const char*>
    {
    protected:
        // The message queue is reached through static calls and shared by the tests in this
        // process. Emptying it before and after keeps one test's lines out of another's log
        // counts.
        void SetUp() override
        {
            ServiceTest::SetUp();
            DeliveryMessages::Take();
        }
        void TearDown() override
        {
            DeliveryMessages::Take();
            ServiceTest::TearDown();
        }

        std::string Service() const { return GetParam(); }
        DeliveryFiles Files() const { return DeliveryFiles(DataFolder(), Service()); }

        /// Writes level starts and returns the keys of every event now waiting in the outbox.
        std::vector<std::string> Write(int count, const std::string& prefix = "level")
        {
            spellsling::test::WriteLevelStarts(DataFolder(), Service(), count, prefix);
            // Keys are read back instead of being built from `count`, since a service may write
            // events of its own besides the level starts. Events left by earlier calls are
            // included.
            return spellsling::test::EventKeysIn(Files().Outbox, Service());
        }

        /// The delivery workers' log lines so far, written to the log as a frame would.
        void FlushMessages() { DeliveryMessages::Flush(); }

        // Checks both directions: each expected key has a count of exactly 1, and then equal sizes
        // rule out keys nobody expected. This needs `expected` to be free of repeats.
        static void ExpectEachOnce(const std::vector<std::string>& expected, const std::map<std::string, int>& got)
        {
            for (const std::string& key : expected)
            {
                auto found = got.find(key);
                EXPECT_TRUE(found != got.end() && found->second == 1)
                    << key << " acknowledged " << (found == got.end() ? 0 : found->second) << " times";
            }
            EXPECT_EQ(got.size(), expected.size());
        }
    };

    std::string NameOf(const ::testing::TestParamInfo<const char*>& info) { return info.param; }
}

// ---------------------------------------------------------------------------------------------
// Delivery

TEST_P(DeliveryTest, DeliversEveryRecordOnceInTheCollectorsFormatAndEmptiesTheOutbox)
{
    std::vector<std::string> expected = Write(130);
    ASSERT_GE(expected.size(), 130u);
    CheckingCollector collector(Service());
    ASSERT_TRUE(collector.Listening());
    OutboxDelivery delivery(DataFolder(), spellsling::test::CollectorFor(Service(), collector.Url()),
                            spellsling::test::QuickTuning());
    delivery.Start();
    // Both conditions are needed, as the files and the collector's count are updated by different
    // parties and need not change together.
    ASSERT_TRUE(WaitFor([&] { return Files().Drained() && collector.Acknowledged().size() >= expected.size(); }));

    // Comparing with an empty vector, not calling empty(), makes a failure print the errors
    // themselves.
    EXPECT_EQ(collector.Errors(), std::vector<std::string>{});
    ExpectEachOnce(expected, collector.Acknowledged());
    EXPECT_GE(collector.Requests(), 2) << "sent in batches";
    EXPECT_EQ(delivery.Stats().Delivered, static_cast<std::int64_t>(expected.size()));

    // What the game writes while the worker runs goes out too, from a fresh outbox.
    std::vector<std::string> later = Write(3, "later");
    delivery.Nudge();
    // The collector's count is cumulative, so the target is the first events plus the later ones.
    ASSERT_TRUE(WaitFor([&] { return Files().Drained() && collector.Acknowledged().size() >= expected.size() + later.size(); }));
    for (const std::string& key : later)
        EXPECT_EQ(collector.Acknowledged()[key], 1) << key;
    // No record was refused, so the file for refused ones must not even be created.
    EXPECT_FALSE(std::filesystem::exists(Files().Rejected));
}

TEST_P(DeliveryTest, KeysAndSecretsAreNeverLoggedOrWrittenToTheDataFolder)
{
    // A collector that refuses everything, so that every message the worker has gets written.
    CheckingCollector collector(Service(), [](int, const spellsling::test::CheckedRequest&) {
        return std::optional<LocalCollector::Answer>(LocalCollector::Answer{401, "{}"});
    });
    Write(5);
    engine::DeliveryTuning tuning = spellsling::test::QuickTuning();
    OutboxDelivery delivery(DataFolder(), spellsling::test::CollectorFor(Service(), collector.Url()), tuning);
    delivery.Start();
    // Three requests mean the first refusal and at least two retries have been through the
    // worker's logging.
    ASSERT_TRUE(WaitFor([&] { return collector.Requests() >= 3; }));
    // The worker is stopped before its messages are flushed, so the text searched below is
    // complete.
    delivery.Stop();
    FlushMessages();

    std::string everything;
    for (const auto& line : m_log.Lines())
        everything += line.Text + "\n";
    // Proves that the failure message was captured; otherwise the searches for the key and secret
    // could pass on an empty log.
    EXPECT_NE(everything.find("401"), std::string::npos) << everything;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
    {
        if (entry.is_regular_file())
            everything += spellsling::test::ReadText(entry.path());
    }
    EXPECT_EQ(everything.find(spellsling::test::c_DeliveryKeys.Secret), std::string::npos);
    EXPECT_EQ(everything.find(spellsling::test::c_DeliveryKeys.Key), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Failures: kept, retried, never lost

TEST_P(DeliveryTest, FailuresAreRetriedWithGrowingWaitsAndTheRecordsStayUntilAcknowledged)
{
    std::vector<std::string> expected = Write(10);
    // Atomic because the collector's answer callback writes it while the test's own thread reads
    // it.
    std::atomic<bool> keptWhileFailing{true};
    const std::filesystem::path sending = Files().Sending;
    // Counted before the worker starts, while the lines are still in the outbox; the sending file
    // must hold the same number during each failed request.
    const size_t lines = spellsling::test::ReadLines(Files().Outbox).size();
    CheckingCollector collector(Service(), [&](int number, const spellsling::test::CheckedRequest&) {
        // An empty optional leaves the answer to the collector, which then acknowledges as usual.
        // Requests 1 to 4 get a 503 and the fifth goes through.
        if (number > 4)
            return std::optional<LocalCollector::Answer>();
        if (spellsling::test::ReadLines(sending).size() != lines)
            keptWhileFailing = false;
        return std::optional<LocalCollector::Answer>(LocalCollector::Answer{503, "{}"});
    });
    engine::DeliveryTuning tuning = spellsling::test::QuickTuning();
    // Four failures give nominal waits of 30, 60, 120 and 240 ms, well under the limit of 1000, so
    // the cap can't hide the doubling.
    tuning.FirstRetry = std::chrono::milliseconds(30);
    tuning.LongestRetry = std::chrono::milliseconds(1000);
    OutboxDelivery delivery(DataFolder(), spellsling::test::CollectorFor(Service(), collector.Url()), tuning);
    delivery.Start();
    ASSERT_TRUE(WaitFor([&] { return Files().Drained(); }));
    FlushMessages();

    EXPECT_TRUE(keptWhileFailing.load()) << "nothing is removed before the collector acknowledges it";
    ExpectEachOnce(expected, collector.Acknowledged());
    auto arrivals = collector.Arrivals();
    // Four failed requests and the one that succeeds; this also shows that the ten level starts
    // travel in a single batch.
    ASSERT_EQ(arrivals.size(), 5u);
    // One gap per retry. With a tenth taken off for the spread, the lower bounds checked below are
    // 27, 54, 108 and 216 ms.
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    // Each wait doubles the one before (give or take the spread of a tenth either way); a busy
    // machine only makes the gaps longer.
    for (size_t i = 0; i < gaps.size(); ++i)
        EXPECT_GE(gaps[i], 30.0 * (1 << i) * 0.9) << "wait " << i;
    EXPECT_EQ(delivery.Stats().Failures, 4);
    // One line when the failures began, one when the collector came back: no line per retry.
    EXPECT_EQ(m_log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(m_log.Contains("answered 503"));
}

struct Unacknowledged
{
    const char* Name;
    // Status, body and, where given, a delay before the answer is sent.
    LocalCollector::Answer Answer;
};

void PrintTo(const Unacknowledged& c, std::ostream* out) { *out << c.Name; }

// The parameter pairs a service with a way of failing: three services and four failures make
// twelve tests.
class UnacknowledgedBatch : public spellsling::test::ServiceTest,
                            public ::testing::WithParamInterface<std::tuple<const char*, Unacknowledged>>
{
};

// Every way of not acknowledging a batch: it is sent again, and each of its events is acknowledged
// exactly once in the end.
TEST_P(UnacknowledgedBatch, IsSentAgainAndAcknowledgedOnce)
{
    const std::string service = std::get<0>(GetParam());
    const Unacknowledged failure = std::get<1>(GetParam());
    spellsling::test::WriteLevelStarts(DataFolder(), service, 50);
    DeliveryFiles files(DataFolder(), service);
    // Must be read before Start, since the worker takes the records out of the outbox.
    std::vector<std::string> expected = spellsling::test::EventKeysIn(files.Outbox, service);
    // The first request gets the failure under test, and later ones are acknowledged normally.
    CheckingCollector collector(service, [&](int number, const spellsling::test::CheckedRequest&) {
        return number == 1 ? std::optional<LocalCollector::Answer>(failure.Answer) : std::nullopt;
    });
    engine::DeliveryTuning tuning = spellsling::test::QuickTuning();
    // Long enough for every answer of a busy machine, well short of the hang.
    tuning.Timeout = std::chrono::milliseconds(3000);
    OutboxDelivery delivery(DataFolder(), spellsling::test::CollectorFor(service, collector.Url()), tuning);
    delivery.Start();
    ASSERT_TRUE(WaitFor([&] { return files.Drained(); }));
    delivery.Stop();
    // A copy, because operator[] below inserts a count of 0 for a missing key. That key is then
    // reported by its own expectation, and the size check is left to find unexpected ones.
    std::map<std::string, int> acknowledged = collector.Acknowledged();
    for (const std::string& key : expected)
        EXPECT_EQ(acknowledged[key], 1) << key;
    EXPECT_EQ(acknowledged.size(), expected.size());
    // A timeout has to count as one failure just like an error status.
    EXPECT_EQ(delivery.Stats().Failures, 1);
}

// These answers say nothing against a particular record, so the batch must be kept and resent
// whole, 403 included. A 400 is different: the test below expects it to lead to a record being set
// aside.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnacknowledgedBatch,
    ::testing::Combine(::testing::ValuesIn(c_Services),
                       ::testing::Values(Unacknowledged{"Timeout", {200, "{}", std::chrono::milliseconds(10000)}},
                                         Unacknowledged{"ServerError", {500, "{}"}},
                                         Unacknowledged{"Busy", {429, "{}"}},
                                         Unacknowledged{"KeysRefused", {403, "{}"}})),
    [](const auto& info) { return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).Name; });

TEST_P(DeliveryTest, RefusedRecordIsSetAsideAndTheOthersAreDelivered)
{
    // The refused record sits between good ones, so it has neighbours on both sides that must
    // still be delivered.
    Write(6, "before");
    Write(1, "poison");
    Write(6, "after");
    std::vector<std::string> all = spellsling::test::EventKeysIn(Files().Outbox, Service());
    auto poisoned = [](const std::string& key) { return key.find("poison") != std::string::npos; };
    // One poisoned event gets the whole request refused, without a hint which one it was. The
    // worker has to resend in smaller parts until the bad record is on its own.
    CheckingCollector collector(Service(), [&](int, const spellsling::test::CheckedRequest& checked) {
        bool refused = std::any_of(checked.Events.begin(), checked.Events.end(), poisoned);
        return refused ? std::optional<LocalCollector::Answer>(LocalCollector::Answer{400, "{}"}) : std::nullopt;
    });
    OutboxDelivery delivery(DataFolder(), spellsling::test::CollectorFor(Service(), collector.Url()),
                            spellsling::test::QuickTuning());
    delivery.Start();
    ASSERT_TRUE(WaitFor([&] { return Files().Drained(); }));
    FlushMessages();

    std::vector<std::string> expected;
    // Everything written except the poisoned events must be acknowledged, including records that
    // shared a refused request with them.
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected), [&](const std::string& k) { return !poisoned(k); });
    ExpectEachOnce(expected, collector.Acknowledged());
    std::vector<std::string> setAside = spellsling::test::EventKeysIn(Files().Rejected, Service());
    // Exactly one record may be set aside; giving up on a whole refused batch would leave its
    // neighbours here too.
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_TRUE(poisoned(setAside[0]));
    EXPECT_EQ(delivery.Stats().Rejected, 1);
    EXPECT_TRUE(m_log.Contains("refused a record", LogLevel::Warning));
}

TEST_P(DeliveryTest, OfflineIsQuietLosesNothingAndDeliversOnceTheCollectorIsBack)
{
    std::vector<std::string> expected = Write(20);
    int port = 0;
    {
        // Borrows a port number: the probe is destroyed at the end of the block, leaving a port
        // where nothing listens and where the real collector starts later.
        LocalCollector probe([](const LocalCollector::Request&) { return LocalCollector::Answer{}; });
        port = probe.Port();
    }
    engine::DeliveryTuning tuning = spellsling::test::QuickTuning();
    // Waits of about 20, 40, 80 and then 80 ms again let the five failures below build up quickly.
    tuning.FirstRetry = std::chrono::milliseconds(20);
    tuning.LongestRetry = std::chrono::milliseconds(80);
    OutboxDelivery delivery(DataFolder(), spellsling::test::CollectorFor(Service(), "http://127.0.0.1:" + std::to_string(port)),
                            tuning);
    delivery.Start();
    ASSERT_TRUE(WaitFor([&] { return delivery.Stats().Failures >= 5; }));
    FlushMessages();
    // Five failed attempts, one Info line: being offline is treated as ordinary, so there is no
    // line per retry and no warning.
    EXPECT_EQ(m_log.Count(LogLevel::Info), 1);
    EXPECT_TRUE(m_log.Contains("cannot be reached", LogLevel::Info));
    EXPECT_EQ(m_log.Count(LogLevel::Warning) + m_log.Count(LogLevel::Error), 0);
    // While offline the records wait in the sending file, complete and in their written order.
    EXPECT_EQ(spellsling::test::EventKeysIn(Files().Sending, Service()), expected);

    // The collector comes up on the port the worker has been trying. It isn't restarted or nudged,
    // so its own retry has to find the collector.
    CheckingCollector collector(Service(), {}, port);
    ASSERT_TRUE(collector.Listening());
    ASSERT_TRUE(WaitFor([&] { return Files().Drained(); }));
    ExpectEachOnce(expected, collector.Acknowledged());
}

// A game that quits while the collector is taking a batch: the answer is waited for and noted, so
// that the next run does not send that batch again.
TEST_P(DeliveryTest, StopWaitsForTheAnswerToABatchTheCollectorHasAndItIsNotSentAgain)
{
    std::vector<std::string> expected = Write(60);
    std::atomic<bool> taking{false};
    // The first batch's answer comes slowly, past the moment the worker is told to stop (and past
    // a second, so that the transfer's stop check runs while it waits).
    CheckingCollector collector(Service(), [&](int number, const spellsling::test::CheckedRequest&) {
        if (number == 1)
        {
            // Set before the sleep, so that the test calls Stop while the request is still waiting
            // for its answer.
            taking = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        return std::optional<LocalCollector::Answer>();
    });
    OutboxDelivery delivery(DataFolder(), spellsling::test::CollectorFor(Service(), collector.Url()),
                            spellsling::test::QuickTuning());
    delivery.Start();
    ASSERT_TRUE(WaitFor([&] { return taking.load(); }));
    delivery.Stop();
    // Stop waits for the answer in progress but must not start another batch, although records are
    // left.
    EXPECT_EQ(collector.Requests(), 1);
    EXPECT_GT(delivery.Stats().Delivered, 0) << "the first batch's answer was noted";
    EXPECT_FALSE(Files().Drained());

    // Both workers talk to the same collector, so its counts span the two runs: a first batch sent
    // again would show up as 2.
    OutboxDelivery next(DataFolder(), spellsling::test::CollectorFor(Service(), collector.Url()),
                        spellsling::test::QuickTuning());
    next.Start();
    ASSERT_TRUE(WaitFor([&] { return Files().Drained(); }));
    next.Stop();
    ExpectEachOnce(expected, collector.Acknowledged());
}

// ---------------------------------------------------------------------------------------------
// A kill during delivery

struct KillCase
{
    const char* Name;
    // The request during which the sending process is killed; those before it are acknowledged.
    int KillDuring;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.Name; }

/// Starts the outbox_sender program on `folder`'s outbox; its process id, or -1.
pid_t SpawnSender(const std::filesystem::path& folder, const CollectorSettings& collector,
                  const engine::DeliveryTuning& tuning)
{
    auto ms = [](std::chrono::milliseconds d) { return std::to_string(d.count()); };
    // The order is a contract with the outbox_sender program, which gets its settings by position.
    // The first entry is the program itself, as is the custom for argv[0].
    std::vector<std::string> args{OUTBOX_SENDER,
                                  folder.string(),
                                  collector.Service,
                                  collector.Url,
                                  collector.Key,
                                  collector.Secret,
                                  std::to_string(tuning.BatchSize),
                                  ms(tuning.Timeout),
                                  ms(tuning.FirstRetry),
                                  ms(tuning.LongestRetry),
                                  ms(tuning.Poll)};
    // posix_spawn wants plain char pointers. These point into the strings of `args`, so that
    // vector must stay alive and unchanged until the call.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The argument array has to end with a null pointer, or the call would read past it.
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn returns an error number directly, with 0 for success, so errno isn't consulted.
    if (::posix_spawn(&child, OUTBOX_SENDER, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

class KilledDelivery : public spellsling::test::ServiceTest,
                       public ::testing::WithParamInterface<std::tuple<const char*, KillCase>>
{
};

TEST_P(KilledDelivery, LosesNothingAndSendsNothingTwiceOnceAcknowledged)
{
    const std::string service = std::get<0>(GetParam());
    // This local name hides the system call, which is why the signal below is sent with ::kill.
    const KillCase kill = std::get<1>(GetParam());
    spellsling::test::WriteLevelStarts(DataFolder(), service, 120);
    DeliveryFiles files(DataFolder(), service);
    std::vector<std::string> expected = spellsling::test::EventKeysIn(files.Outbox, service);

    // The request to kill during is held unanswered until the sender is gone.
    std::atomic<bool> holding{false};
    CheckingCollector collector(service, [&](int number, const spellsling::test::CheckedRequest&) {
        if (number != kill.KillDuring)
            return std::optional<LocalCollector::Answer>();
        holding = true;
        // The delay of 3 s is shorter than the sender's timeout of 5 s, so the sender is still
        // waiting for this answer when it is killed, not already retrying.
        return std::optional<LocalCollector::Answer>(LocalCollector::Answer{200, "{}", std::chrono::milliseconds(3000)});
    });
    engine::DeliveryTuning tuning = spellsling::test::QuickTuning();
    tuning.BatchSize = 25;
    tuning.Timeout = std::chrono::milliseconds(5000);
    CollectorSettings settings = spellsling::test::CollectorFor(service, collector.Url());

    // The sender is a program of its own: a forked copy of this process would inherit the locks
    // the collector's threads hold at that moment, held for good.
    pid_t child = SpawnSender(DataFolder(), settings, tuning);
    ASSERT_GT(child, 0) << "cannot start " OUTBOX_SENDER;
    // The result is kept and asserted later, so that the child is killed and reaped even if the
    // request never came.
    bool held = WaitFor([&] { return holding.load(); });
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(held) << "the sender never reached request " << kill.KillDuring;
    // Confirms that the child died from the signal; one that had exited by itself would make the
    // test meaningless.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(files.Drained()) << "the unacknowledged records are still on disk";

    // The next run finishes the delivery.
    OutboxDelivery next(DataFolder(), settings, tuning);
    next.Start();
    ASSERT_TRUE(WaitFor([&] { return files.Drained(); }));
    next.Stop();
    // The counts cover the killed sender and this run together, so a batch acknowledged before the
    // kill and sent again would show 2.
    std::map<std::string, int> acknowledged = collector.Acknowledged();
    for (const std::string& key : expected)
        EXPECT_EQ(acknowledged[key], 1) << key;
    EXPECT_EQ(acknowledged.size(), expected.size());
    EXPECT_EQ(collector.Errors(), std::vector<std::string>{});
}

// With FirstBatch nothing has been acknowledged before the kill; with ThirdBatch two batches have,
// and the next run must leave them out.
INSTANTIATE_TEST_SUITE_P(Services, KilledDelivery,
                         ::testing::Combine(::testing::ValuesIn(c_Services),
                                            ::testing::Values(KillCase{"FirstBatch", 1}, KillCase{"ThirdBatch", 3})),
                         [](const auto& info) {
                             // Gives names such as "facebook_analytics_ThirdBatch", so a single
                             // combination can be picked with a test filter.
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).Name;
                         });

INSTANTIATE_TEST_SUITE_P(Services, DeliveryTest, ::testing::ValuesIn(c_Services), NameOf);

// ---------------------------------------------------------------------------------------------
// The GameAnalytics signature

struct SignatureCase
{
    std::string Key;
    std::string Data;
    // A SHA-256 digest has 32 bytes, so its base64 form has 44 characters, the last being one '='
    // of padding.
    std::string Expected;
};

class GameAnalyticsSignature : public ::testing::TestWithParam<SignatureCase>
{
};

// Known HMAC-SHA256 values (RFC 4231 cases 2 and 6, and an empty body), base64-encoded.
TEST_P(GameAnalyticsSignature, IsTheBase64OfTheBodysHmacSha256)
{
    EXPECT_EQ(engine::HmacSha256Base64(GetParam().Key, GetParam().Data), GetParam().Expected);
}

// The 131-byte key is longer than SHA-256's block of 64 bytes, so HMAC has to hash the key before
// using it. The empty body must still give a full-length digest.
INSTANTIATE_TEST_SUITE_P(
    Vectors, GameAnalyticsSignature,
    ::testing::Values(SignatureCase{"Jefe", "what do ya want for nothing?", "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM="},
                      SignatureCase{std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
                                    "YOQxWR7gtn8Niiaqy/W3f44LxiE3KMUUBUYEDw7jf1Q="},
                      SignatureCase{"k", "", "i7mQxAp9YcuXWXqUISUCW+UKyL63RDbjc1uYiTp/ZiA="}));

/*
 * Pins down the hub's contract with its engines: the order of setup, consent and completion, and
 * the forwarding of level and resume calls. Probe engines write each call into one journal owned
 * by the fixture, so a single list comparison shows the order across engines as well as the
 * arguments. A test builds a list of engines, hands it to `Setup`, which takes ownership, and
 * often clears the journal before the calls it is about. The last test swaps the probes for the
 * real engines and compares client calls instead.
 */
#include "analytics/Analytics.h"
#include "analytics/FacebookAnalyticsEngine.h"
#include "analytics/FirebaseAnalyticsEngine.h"
#include "analytics/GameAnalyticsEngine.h"

#include "analytics/support/AnalyticsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Torvel::Analytics::Analytics;
using Torvel::Analytics::Consent;
using Torvel::Analytics::IAnalyticsEngine;

namespace
{
    using Journal = std::vector<std::string>;

    // Spells out the consent for journal entries. The switch has no default, and a value outside
    // the three enumerators ends up as "?".
    std::string Name(Consent consent)
    {
        switch (consent)
        {
        case Consent::Unknown: return "Unknown";
        case Consent::Disagree: return "Disagree";
        case Consent::Agree: return "Agree";
        }
        return "?";
    }

    /// Writes every call it receives into a journal shared by all probes, so that the order across
    /// engines shows. It reports ready inside `Setup`, when told to later, or never.
    class ProbeEngine : public IAnalyticsEngine
    {
    public:
        // Decides what happens to the completion callback: called before `Setup` returns, kept for
        // `BecomeReady`, or dropped.
        enum class Ready
        {
            InsideSetup,
            WhenTold,
            Never,
        };

        ProbeEngine(std::string id, Ready ready, Journal& journal) : m_id(std::move(id)), m_ready(ready), m_journal(journal)
        {
        }

        // The journal entry is written before the callback runs, so whatever the hub does on
        // completion is listed after the engine's own `Setup`. An empty callback is skipped.
        void Setup(Consent consent, InitializationCallback onInitializationComplete) override
        {
            Write("Setup(" + Name(consent) + ")");
            if (m_ready == Ready::InsideSetup && onInitializationComplete)
                onInitializationComplete(m_id);
            else if (m_ready == Ready::WhenTold)
                m_pending = std::move(onInitializationComplete);
        }
        void OnResume() override { Write("OnResume"); }
        void SetAnalyticsConsent(Consent consent) override { Write("SetAnalyticsConsent(" + Name(consent) + ")"); }
        void LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel) override
        {
            // The views are copied into strings to be joined. An empty argument leaves nothing
            // between the commas: world "level", level "level3" and no sublevel give
            // "LogLevelStart(level,level3,)".
            Write("LogLevelStart(" + std::string(world) + "," + std::string(level) + "," + std::string(sublevel) + ")");
        }
        void LogLevelEnd(bool success, std::string_view world, std::string_view level, std::string_view sublevel,
                         std::optional<int> score) override
        {
            // A missing score is written as "no score", which keeps it apart from a score of 0.
            Write("LogLevelEnd(" + std::string(success ? "won" : "lost") + "," + std::string(world) + "," +
                  std::string(level) + "," + std::string(sublevel) + "," +
                  (score ? std::to_string(*score) : std::string("no score")) + ")");
        }

        /// Reports ready now (a `WhenTold` probe).
        void BecomeReady()
        {
            // Empty unless the probe is `WhenTold` and has been set up, so for other probes this
            // does nothing. The callback is kept, so a second call would report again.
            if (m_pending)
                m_pending(m_id);
        }

    private:
        void Write(const std::string& call) { m_journal.push_back(m_id + "." + call); }

        std::string m_id;
        Ready m_ready;
        // Refers to the fixture's journal, so the probe must not be called once the fixture is
        // gone.
        Journal& m_journal;
        InitializationCallback m_pending;
    };

    class AnalyticsTest : public spellsling::test::AnalyticsFixture
    {
    protected:
        // Appends a probe to the list and returns a plain pointer to it. The pointer survives the
        // list's growth and its move into the hub, because only the owning pointers move, not the
        // probe; it is valid for as long as the owner keeps the probe.
        ProbeEngine* Add(std::vector<std::unique_ptr<IAnalyticsEngine>>& engines, const std::string& id,
                         ProbeEngine::Ready ready)
        {
            auto probe = std::make_unique<ProbeEngine>(id, ready, m_journal);
            ProbeEngine* raw = probe.get();
            engines.push_back(std::move(probe));
            return raw;
        }

        /// The hub's completion callback, writing into the same journal.
        IAnalyticsEngine::InitializationCallback Completion()
        {
            // Captures the fixture, since a `WhenTold` probe may call it long after `Setup` has
            // returned.
            return [this](const std::string& id) { m_journal.push_back("completed " + id); };
        }

        Journal m_journal;
    };
}

// Calls made before any engine exists are dropped, not held back: the engine added afterwards sees
// its `Setup` and nothing else.
TEST_F(AnalyticsTest, LoggingBeforeSetupReachesNoEngine)
{
    Analytics::LogLevelStart("level", "level3", {});
    Analytics::LogLevelEnd(true, "level", "level3", {});
    Analytics::OnResume();
    EXPECT_EQ(Analytics::Instance().EngineCount(), 0u);

    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    Add(engines, "a", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Agree, std::move(engines));
    EXPECT_EQ(m_journal, (Journal{"a.Setup(Agree)"}));
}

// Completion is reported per engine, so an empty list never calls the callback.
TEST_F(AnalyticsTest, SetupWithNoEnginesRegistersNothingAndCallsNothingBack)
{
    Analytics::Setup(Consent::Agree, {}, Completion());
    EXPECT_EQ(Analytics::Instance().EngineCount(), 0u);
    EXPECT_TRUE(m_journal.empty());
}

// Engines are set up one at a time. When "a" reports ready inside its `Setup`, the hub applies
// consent and reports "completed a" before it turns to "b".
TEST_F(AnalyticsTest, SynchronousCompletionAppliesConsentBeforeTheNextEnginesSetup)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    Add(engines, "a", ProbeEngine::Ready::InsideSetup);
    Add(engines, "b", ProbeEngine::Ready::InsideSetup);
    Analytics::Setup(Consent::Agree, std::move(engines), Completion());
    EXPECT_EQ(m_journal, (Journal{"a.Setup(Agree)", "a.SetAnalyticsConsent(Agree)", "completed a", "b.Setup(Agree)",
                                  "b.SetAnalyticsConsent(Agree)", "completed b"}));
}

// The hub does not wait for a slow engine: "never" is set up while "late" is still pending. The
// consent given to `Setup` is remembered and applied when "late" reports.
TEST_F(AnalyticsTest, LaterCompletionAppliesTheSetupConsentThenReportsTheId)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    ProbeEngine* late = Add(engines, "late", ProbeEngine::Ready::WhenTold);
    Add(engines, "never", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Disagree, std::move(engines), Completion());
    EXPECT_EQ(m_journal, (Journal{"late.Setup(Disagree)", "never.Setup(Disagree)"}));

    // The hub owns the probe by now; the plain pointer from `Add` still reaches it.
    late->BecomeReady();
    EXPECT_EQ(m_journal, (Journal{"late.Setup(Disagree)", "never.Setup(Disagree)", "late.SetAnalyticsConsent(Disagree)",
                                  "completed late"}));
}

// The caller's callback is optional, and consent must not depend on it. `Unknown` is passed on
// like the other values.
TEST_F(AnalyticsTest, CompletionWithoutAHubCallbackStillAppliesConsent)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    Add(engines, "a", ProbeEngine::Ready::InsideSetup);
    Analytics::Setup(Consent::Unknown, std::move(engines));
    EXPECT_EQ(m_journal, (Journal{"a.Setup(Unknown)", "a.SetAnalyticsConsent(Unknown)"}));
}

// The hub forwards calls without asking whether an engine is ready, so an engine that cannot log
// yet has to deal with them itself.
TEST_F(AnalyticsTest, EngineIsRegisteredBeforeItsServiceIsReady)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    Add(engines, "never", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Agree, std::move(engines));
    m_journal.clear();

    Analytics::LogLevelStart("level", "level3", {});
    EXPECT_EQ(m_journal, (Journal{"never.LogLevelStart(level,level3,)"}));
}

// Each call goes to "a" and then "b" before the next call starts, although "b" never reported
// ready. The arguments vary to show they pass through untouched: an empty world, an empty
// sublevel, no score, and a score of 120.
TEST_F(AnalyticsTest, LevelCallsReachEveryEngineInRegistrationOrderUnchanged)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    Add(engines, "a", ProbeEngine::Ready::InsideSetup);
    Add(engines, "b", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Agree, std::move(engines));
    m_journal.clear();

    Analytics::LogLevelStart("w", "l", "s");
    Analytics::LogLevelEnd(false, "level", "level3", {});
    Analytics::LogLevelEnd(true, {}, "level3", {}, 120);
    EXPECT_EQ(m_journal, (Journal{"a.LogLevelStart(w,l,s)", "b.LogLevelStart(w,l,s)",
                                  "a.LogLevelEnd(lost,level,level3,,no score)",
                                  "b.LogLevelEnd(lost,level,level3,,no score)", "a.LogLevelEnd(won,,level3,,120)",
                                  "b.LogLevelEnd(won,,level3,,120)"}));
}

// One probe of each readiness kind, to show that readiness changes neither who gets the resume nor
// the order.
TEST_F(AnalyticsTest, ResumeReachesEveryEngineOnceInRegistrationOrder)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    Add(engines, "a", ProbeEngine::Ready::InsideSetup);
    Add(engines, "b", ProbeEngine::Ready::WhenTold);
    Add(engines, "c", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Agree, std::move(engines));
    m_journal.clear();

    Analytics::OnResume();
    EXPECT_EQ(m_journal, (Journal{"a.OnResume", "b.OnResume", "c.OnResume"}));
}

// A second `Setup` adds to the registered engines and does not replace them, so the count is 2 and
// "a" still comes first.
TEST_F(AnalyticsTest, SecondSetupRegistersItsEnginesAfterTheFirst)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> first;
    Add(first, "a", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Agree, std::move(first));
    std::vector<std::unique_ptr<IAnalyticsEngine>> second;
    Add(second, "b", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Agree, std::move(second));
    m_journal.clear();

    EXPECT_EQ(Analytics::Instance().EngineCount(), 2u);
    Analytics::OnResume();
    EXPECT_EQ(m_journal, (Journal{"a.OnResume", "b.OnResume"}));
}

// After the reset the hub can still be called, but it has no engines to forward to. The journal is
// cleared after the reset, so an entry found later could only come from `OnResume`.
TEST_F(AnalyticsTest, ResetForTestsStartsFromAnEmptyHub)
{
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    Add(engines, "a", ProbeEngine::Ready::Never);
    Analytics::Setup(Consent::Agree, std::move(engines));
    Analytics::ResetForTests();
    m_journal.clear();

    EXPECT_EQ(Analytics::Instance().EngineCount(), 0u);
    Analytics::OnResume();
    EXPECT_TRUE(m_journal.empty());
}

// The real engines, started as the game starts them: the GameAnalytics engine is ready inside its
// Setup, so its consent is on the client before the Facebook engine starts its own.
TEST_F(AnalyticsTest, GameAnalyticsConsentIsAppliedBeforeTheFacebookSetupStarts)
{
    // Must come before `Setup`, because GameAnalytics makes both its calls while the hub is still
    // inside it.
    ObserveCalls();
    std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
    engines.push_back(std::make_unique<Torvel::Analytics::GameAnalytics::GameAnalyticsEngine>(Config()));
    engines.push_back(std::make_unique<Torvel::Analytics::Facebook::FacebookAnalyticsEngine>(true, Config()));
    engines.push_back(std::make_unique<Torvel::Analytics::Firebase::FirebaseAnalyticsEngine>(Config()));
    std::vector<std::string> completed;
    // The lambda holds `completed` by reference and is called again during the pump below, so the
    // list has to live until then.
    Analytics::Setup(Consent::Disagree, std::move(engines), [&](const std::string& id) { completed.push_back(id); });

    // `Disagree` reaches GameAnalytics as enabled false. The other two show only the call that
    // starts them, as their completion waits for a pumped frame.
    EXPECT_EQ(m_calls, (std::vector<std::string>{
                           "game_analytics Initialize {\"build\":\"0.1.0\"}",
                           "game_analytics SetEnabledEventSubmission {\"enabled\":false}",
                           "facebook_analytics Init {}",
                           "firebase_analytics CheckAndFixDependenciesAsync {}",
                       }));
    EXPECT_EQ(completed, (std::vector<std::string>{"game_analytics"}));

    // Cleared so that the second comparison covers just the calls made during the pumped frame.
    // `completed` is not cleared and goes on growing, from one id to three.
    m_calls.clear();
    spellsling::test::PumpFrames(1);
    EXPECT_EQ(completed, (std::vector<std::string>{"game_analytics", "facebook_analytics", "firebase_analytics"}));
    // Facebook applies consent itself before its activation, and the hub applies it once more on
    // the completion; Firebase gets it from the hub only.
    EXPECT_EQ(m_calls, (std::vector<std::string>{
                           "facebook_analytics InitComplete {\"initialized\":true}",
                           "facebook_analytics SetAdvertiserIdCollectionEnabled {\"enabled\":false}",
                           "facebook_analytics ActivateApp {}",
                           "facebook_analytics SetAdvertiserIdCollectionEnabled {\"enabled\":false}",
                           "firebase_analytics CheckAndFixDependenciesComplete {\"status\":\"Available\"}",
                           "firebase_analytics SetAnalyticsCollectionEnabled {\"enabled\":false}",
                       }));
}

/*
 * Passes set-up, resume and level events on to a list of engines held by one object that is built
 * on demand. Setup moves the engines into that list and starts them; the event calls show the
 * observer a record first, then walk the list in order. The observer is a separate static, so it
 * outlives Close and sees the calls made afterwards.
 */
#include "analytics/Analytics.h"

#include <utility>

namespace Torvel::Analytics
{
    std::unique_ptr<Analytics> Analytics::_sharedInstance;
    Analytics::Observer Analytics::s_observer;

    void Analytics::SetObserver(Observer observer) { s_observer = std::move(observer); }

    Analytics& Analytics::Instance()
    {
        // The constructor is private, so std::make_unique could not reach it.
        if (!_sharedInstance)
            _sharedInstance.reset(new Analytics());
        return *_sharedInstance;
    }

    void Analytics::Setup(Consent consent, std::vector<std::unique_ptr<IAnalyticsEngine>> engines,
                          IAnalyticsEngine::InitializationCallback onEngineInitializationComplete)
    {
        Analytics& hub = Instance();
        if (s_observer)
            s_observer(HubCall{"Setup", {}, {}, {}, {}, {}});
        for (std::unique_ptr<IAnalyticsEngine>& owned : engines)
        {
            // Null entries are skipped, so the walks below can call through each pointer without a
            // test.
            if (!owned)
                continue;
            // Taken before the move empties `owned`. It stays good when the list grows, since only
            // the owning pointers move, not the engines.
            IAnalyticsEngine* engine = owned.get();
            // Registered before its service is ready, so that it sees every later call at once.
            hub._engines.push_back(std::move(owned));
            // The callback may run after Setup has returned, so it holds copies of the consent and
            // the caller's function. The engine itself is held by plain pointer, so it must not
            // report ready once Close has destroyed it.
            engine->Setup(consent, [engine, consent, onEngineInitializationComplete](const std::string& id) {
                engine->SetAnalyticsConsent(consent);
                if (onEngineInitializationComplete)
                    onEngineInitializationComplete(id);
            });
        }
    }

    // The fan-outs walk by index: an engine's call may lead to a new registration.
    void Analytics::OnResume()
    {
        if (s_observer)
            s_observer(HubCall{"OnResume", {}, {}, {}, {}, {}});
        auto& engines = Instance()._engines;
        // The size is read again on each pass, so an engine added during the walk gets this call
        // too: with three engines, a fourth added at index 1 is reached at index 3.
        for (size_t i = 0; i < engines.size(); ++i)
            engines[i]->OnResume();
    }

    void Analytics::LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel)
    {
        if (s_observer)
            s_observer(HubCall{"LogLevelStart", world, level, sublevel, {}, {}});
        auto& engines = Instance()._engines;
        for (size_t i = 0; i < engines.size(); ++i)
            engines[i]->LogLevelStart(world, level, sublevel);
    }

    void Analytics::LogLevelEnd(bool success, std::string_view world, std::string_view level,
                                std::string_view sublevel, std::optional<int> score)
    {
        if (s_observer)
            s_observer(HubCall{"LogLevelEnd", world, level, sublevel, success, score});
        auto& engines = Instance()._engines;
        for (size_t i = 0; i < engines.size(); ++i)
            engines[i]->LogLevelEnd(success, world, level, sublevel, score);
    }

    // Harmless when no hub exists. It must not be called from inside a walk, which still refers to
    // the list destroyed here.
    void Analytics::Close() { _sharedInstance.reset(); }

    void Analytics::ResetForTests() { Close(); }
}

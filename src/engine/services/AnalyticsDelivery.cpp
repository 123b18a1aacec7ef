/*
 * Turns the delivery setting into running workers: a start loads the settings, logs each problem
 * found and puts one started worker per accepted collector into a single process-wide list, which
 * a stop empties.
 */
#include "engine/services/AnalyticsDelivery.h"

#include "engine/log/Log.h"
#include "engine/services/DeliverySettings.h"
#include "engine/services/OutboxDelivery.h"

#include <memory>
#include <vector>

namespace engine
{
    namespace
    {
        std::vector<std::unique_ptr<OutboxDelivery>>& Workers()
        {
            static std::vector<std::unique_ptr<OutboxDelivery>> s_workers;
            return s_workers;
        }
    }

    void AnalyticsDelivery::Start(const std::filesystem::path& dataFolder)
    {
        // Clearing first means a second start never doubles the workers, and a start that returns
        // early, for an empty folder or with delivery off, leaves none running from before.
        Stop();
        if (dataFolder.empty())
            return;
        DeliverySettingsResult result = LoadDeliverySettings(DeliverySettingsFile(dataFolder));
        for (const std::string& error : result.Errors)
            Log::Error("[Delivery] " + error);
        if (!result.Settings.Enabled)
            return;
        for (const CollectorSettings& collector : result.Settings.Collectors)
        {
            auto worker = std::make_unique<OutboxDelivery>(dataFolder, collector, result.Settings.Tuning);
            worker->Start();
            Workers().push_back(std::move(worker));
        }
        Log::Info("[Delivery] analytics delivery on for " + std::to_string(Workers().size()) + " service(s)");
    }

    void AnalyticsDelivery::Stop() { Workers().clear(); }

    int AnalyticsDelivery::Running() { return static_cast<int>(Workers().size()); }
}

#pragma once

#include "analytics/AnalyticsConfig.h"
#include "core/SingletonMB.h"

namespace Vexa::Core
{
    /// The game's analytics start-up: on creation it builds the three engines and sets the hub up
    /// with consent granted; when the application resumes from pause it tells the hub.
    class AnalyticsManager : public SingletonMB<AnalyticsManager>
    {
    public:
        /// Registers the singleton, then `InitAnalytics`.
        void Awake() override;
        /// Builds the GameAnalytics, Facebook (tracking app activation) and Firebase engines, in
        /// that order, and hands them to the hub with consent `Agree`.
        void InitAnalytics();
        /// A resume (`paused` false) reaches every engine through the hub; a pause does nothing.
        void OnApplicationPause(bool paused) override;

        /// Where the engines' clients keep their files; set by the application before the scene
        /// loads. [Default: no data folder: nothing is written]
        static void SetConfig(Torvel::Analytics::AnalyticsConfig config);

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<AnalyticsManager>::Reflect(b);
        }

    private:
        static Torvel::Analytics::AnalyticsConfig s_config;
    };
}

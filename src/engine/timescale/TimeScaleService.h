#pragma once

#include "engine/scene/Engine.h"

namespace engine
{
    /// The time-scale service: "scale s, applied at once, for d seconds of real time, then back to
    /// normal (1)". The clock is real time, so the slow motion lasts as long however slow it is.
    ///
    /// Requests close together: the later request's scale applies at once, and the slow motion
    /// ends at the later of the two end times, so a short request never cuts a longer one short
    /// (a boss's 1 s death followed by an ordinary 0.2 s death still lasts the full second).
    ///
    /// At its end the service puts the time scale back to 1 only if it still holds the value the
    /// service set: if something else changed it meanwhile (the settings view pausing at 0, or
    /// resuming at 1) that choice stands and the service just lets go.
    class TimeScaleService final : public EngineSystem
    {
    public:
        TimeScaleService();
        ~TimeScaleService() override;

        /// Asks the running engine's service for `scale` during `realSeconds`; no effect without an engine.
        static void Request(float scale, float realSeconds);

        /// Applies `scale` now and holds it for `realSeconds` of real time. [scale Default: 1; >= 0]
        void Apply(float scale, float realSeconds);
        /// True while a request holds the time scale.
        bool IsActive() const { return m_active; }
        /// Real time left before the normal scale returns. [Units: s]
        float RemainingRealTime() const;
        /// Ends the current request at once, as if its time had run out.
        void Cancel();

        /// Checks the real-time clock; runs at the start of every frame.
        void Update();

    private:
        void End();

        double m_endRealTime = 0.0;
        float m_appliedScale = 1.0f;
        bool m_active = false;
        int m_stageCallback = 0;
    };
}

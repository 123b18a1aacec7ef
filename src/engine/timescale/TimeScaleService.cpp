#include "engine/timescale/TimeScaleService.h"

#include "engine/time/Time.h"

#include <algorithm>

namespace engine
{
    TimeScaleService::TimeScaleService()
    {
        // Frame start: game code of the frame already sees the normal scale; the frame's own game
        // time was measured at the old one.
        m_stageCallback = Engine::Get().AddStageCallback(FrameStage::Input, -100, [this] { Update(); });
    }

    TimeScaleService::~TimeScaleService()
    {
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_stageCallback);
    }

    void TimeScaleService::Request(float scale, float realSeconds)
    {
        if (Engine::Exists())
            Engine::Get().GetSystem<TimeScaleService>().Apply(scale, realSeconds);
    }

    void TimeScaleService::Apply(float scale, float realSeconds)
    {
        const double now = Time::RealTime();
        const double end = now + std::max(0.0f, realSeconds);
        m_endRealTime = m_active ? std::max(m_endRealTime, end) : end;
        m_appliedScale = std::max(0.0f, scale);
        m_active = true;
        Time::SetTimeScale(m_appliedScale);
    }

    float TimeScaleService::RemainingRealTime() const
    {
        if (!m_active)
            return 0.0f;
        return static_cast<float>(std::max(0.0, m_endRealTime - Time::RealTime()));
    }

    void TimeScaleService::Cancel()
    {
        if (m_active)
            End();
    }

    void TimeScaleService::Update()
    {
        // The small margin absorbs float frame times adding up a hair short of the end.
        if (m_active && Time::RealTime() + 1e-6 >= m_endRealTime)
            End();
    }

    void TimeScaleService::End()
    {
        m_active = false;
        if (Time::TimeScale() == m_appliedScale)
            Time::SetTimeScale(1.0f);
    }
}

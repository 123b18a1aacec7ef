/*
 * Keeps a destination and a current value, and paints only the current one. SetValue moves the
 * destination, Update closes the gap frame by frame, and Repaint passes the result to the bar
 * image. Image and label parts that were not found are skipped.
 */
#include "ui/Gauge.h"

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "ui/ChildPart.h"

namespace Vexa::UI
{
    void Gauge::Awake()
    {
        m_background = ChildPart<engine::Image>(*this, "frontGauge");
        m_progress = ChildPart<engine::Image>(*this, "contentGauge");
        m_labelStart = ChildPart<engine::Label>(*this, "startText");
        m_labelGoal = ChildPart<engine::Label>(*this, "goalText");
        // Starting from zero here discards any value set before Awake.
        m_destinationValue = 0.0f;
        m_currentValue = 0.0f;
        Repaint();
    }

    void Gauge::Update()
    {
        if (m_destinationValue == m_currentValue)
            return;
        // With the default easing, a bar going from 0 to 1 shows 0.15 after one frame and 0.2775
        // after two, so its steps shrink as it nears the destination.
        m_currentValue += (m_destinationValue - m_currentValue) * m_easing;
        Repaint();
    }

    void Gauge::SetValue(float ratio, bool instant)
    {
        m_destinationValue = engine::math::Clamp01(ratio);
        if (instant)
            m_currentValue = m_destinationValue;
        // Without instant this repaints the old value; the movement comes from later Update calls.
        Repaint();
    }

    void Gauge::Reset()
    {
        m_destinationValue = 0.0f;
        m_currentValue = 0.0f;
        Repaint();
    }

    void Gauge::SetColors(const engine::Color& background, const engine::Color& progress, const engine::Color& labels)
    {
        if (engine::Image* image = m_background.Get())
            image->SetColor(background);
        if (engine::Image* image = m_progress.Get())
            image->SetColor(progress);
        if (engine::Label* label = m_labelStart.Get())
            label->SetColor(labels);
        if (engine::Label* label = m_labelGoal.Get())
            label->SetColor(labels);
    }

    void Gauge::SetLevel(int level)
    {
        if (engine::Label* label = m_labelStart.Get())
            label->SetText(FormatLevel(level));
        if (engine::Label* label = m_labelGoal.Get())
            label->SetText(FormatLevel(level + 1));
    }

    std::string Gauge::FormatLevel(int level)
    {
        std::string s = std::to_string(level);
        // Level 9 gives "09" and its goal label "10"; longer text is left unchanged.
        return s.size() > 1 ? s : "0" + s;
    }

    void Gauge::Repaint()
    {
        if (engine::Image* bar = m_progress.Get())
            bar->SetFillAmount(m_currentValue);
    }
}

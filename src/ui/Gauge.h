#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    class Image;
    class Label;
}

namespace Vexa::UI
{
    /// A progress bar that eases towards a set value, a share `m_easing` of the remaining distance
    /// each frame (per frame, not per second). Parts: the frame image "frontGauge", the filled bar
    /// "contentGauge", and optional level labels "startText" and "goalText". It starts empty.
    class Gauge : public engine::Behaviour
    {
    public:
        void Awake() override;
        void Update() override;

        /// Sets the destination, clamped to [0, 1]; with `instant` the bar jumps there.
        void SetValue(float ratio, bool instant);
        /// Destination and current value 0, bar repainted.
        void Reset();
        /// Colours the frame, the bar and the labels.
        void SetColors(const engine::Color& background, const engine::Color& progress, const engine::Color& labels);
        /// Start label: this level; goal label: the next one.
        void SetLevel(int level);
        /// The level in decimal digits, with a "0" in front when that is a single character.
        static std::string FormatLevel(int level);
        /// The bar's fill amount = the current value.
        void Repaint();

        float DestinationValue() const { return m_destinationValue; }
        float CurrentValue() const { return m_currentValue; }

        static void Reflect(engine::TypeBuilder<Gauge>& b) { b.Field("m_easing", &Gauge::m_easing); }

    private:
        /// Share of the remaining distance covered each frame. [Range: 0 to 1] [Default: 0.15]
        float m_easing = 0.15f;
        engine::Ref<engine::Image> m_background;
        engine::Ref<engine::Image> m_progress;
        engine::Ref<engine::Label> m_labelStart;
        engine::Ref<engine::Label> m_labelGoal;
        float m_destinationValue = 0.0f;
        float m_currentValue = 0.0f;
    };
}

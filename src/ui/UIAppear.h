#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace Vexa::UI
{
    /// Makes a title or a button pop in each time its screen shows it: it grows from a smaller
    /// scale to its own with a slight overshoot, after a delay, on real time (screens open while
    /// the game may be slowed down).
    class UIAppear : public engine::Behaviour
    {
    public:
        /// Takes the resting scale.
        void Awake() override;
        /// Starts the pop from `m_fromScale`.
        void OnEnable() override;

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            b.Field("m_delay", &UIAppear::m_delay);
            b.Field("m_duration", &UIAppear::m_duration);
            b.Field("m_fromScale", &UIAppear::m_fromScale);
        }

    private:
        /// Wait before the pop. [Units: s] [Default: 0]
        float m_delay = 0.0f;
        /// Length of the pop. [Units: s] [Default: 0.35]
        float m_duration = 0.35f;
        /// Share of the resting scale the pop starts from. [Default: 0.6]
        float m_fromScale = 0.6f;
        engine::Vector3 m_restScale{1.0f};
    };
}

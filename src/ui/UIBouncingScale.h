#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"

namespace Vexa::UI
{
    /// Makes a control pulse on game time: a rest of `m_idleTime`, then up to `m_bounceAmplitude`
    /// times its resting scale and back, each half of `m_bounceTime`. It rests while the control's
    /// button is not interactable and checks again after every rest.
    class UIBouncingScale : public engine::Behaviour
    {
    public:
        void Awake() override;
        void OnEnable() override;
        void OnDisable() override;
        /// The bounce loop, started by name ("DoBounce") while the component is enabled.
        engine::Routine DoBounce();

        const engine::Vector3& StartScale() const { return m_startScale; }

        static void Reflect(engine::TypeBuilder<UIBouncingScale>& b)
        {
            b.Field("m_bounceAmplitude", &UIBouncingScale::m_bounceAmplitude);
            b.Field("m_bounceTime", &UIBouncingScale::m_bounceTime);
            b.Field("m_idleTime", &UIBouncingScale::m_idleTime);
        }

    private:
        /// Scale factor at the top of a bounce. [Default: 1.1]
        float m_bounceAmplitude = 1.1f;
        /// Duration of one bounce, up and down. [Units: s] [Default: 0.5]
        float m_bounceTime = 0.5f;
        /// Rest between bounces. [Units: s] [Default: 0.5]
        float m_idleTime = 0.5f;
        engine::Vector3 m_startScale{1.0f};
    };
}

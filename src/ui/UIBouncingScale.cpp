/*
 * Runs an endless scale pulse as a named routine that starts on enable and stops on disable,
 * always measured from the scale recorded in `Awake`.
 */
#include "ui/UIBouncingScale.h"

#include "engine/scene/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"

namespace Vexa::UI
{
    void UIBouncingScale::Awake() { m_startScale = GetTransform().GetLocalScale(); }

    void UIBouncingScale::OnEnable() { StartRoutine("DoBounce", DoBounce()); }

    void UIBouncingScale::OnDisable() { StopRoutine("DoBounce"); }

    engine::Routine UIBouncingScale::DoBounce()
    {
        const float half = m_bounceTime * 0.5f;
        while (true)
        {
            // Decided before the rest, so a button locked or unlocked during the rest changes the
            // pulse only from the next round.
            bool bounce = true;
            // Its own flag only: a screen fading in does not stop the pulse, a locked button does.
            if (const auto* button = GetComponent<engine::Button>(); button && !button->IsInteractable())
                bounce = false;
            engine::Transform& t = GetTransform();
            // Clears what a bounce cut short by a disable, or a tween's last step, may have left.
            t.SetLocalScale(m_startScale);
            co_await engine::WaitSeconds{m_idleTime};
            if (bounce)
            {
                // With the defaults this grows to 1.1 times the resting scale in 0.25 s, and the
                // second tween shrinks it back in another 0.25 s.
                engine::Tweens::Scale(t, m_startScale * m_bounceAmplitude, half).SetEase(engine::Ease::Linear);
                co_await engine::WaitSeconds{half};
                engine::Tweens::Scale(t, m_startScale, half).SetEase(engine::Ease::Linear);
                co_await engine::WaitSeconds{half};
            }
        }
    }
}

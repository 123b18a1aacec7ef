#include "ui/UIView.h"

#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIGroup.h"

namespace Vexa::UI
{
    void UIView::Awake()
    {
        if (auto* rt = GetComponent<engine::RectTransform>())
            rt->SetAnchoredPosition(engine::Vector2(0.0f));
        m_Group = GetComponent<engine::UIGroup>();
        Initialize();
        Enable(false);
        GetGameObject().SetActive(false);
    }

    void UIView::Open(const ViewParameters& parameters)
    {
        GetGameObject().SetActive(true);
        m_bOpened = true;
        m_parameters = parameters;
        StartRoutine("Appear", Appear(true));
    }

    void UIView::Close() { StartRoutine("Appear", Appear(false)); }

    void UIView::OpenComplete() { OnViewOpened.Invoke(); }

    void UIView::CloseComplete()
    {
        m_bOpened = false;
        // The manager's hand-over runs here and may open the next view before this one hides.
        OnViewClosed.Invoke();
        GetGameObject().SetActive(false);
    }

    void UIView::Enable(bool enable)
    {
        engine::UIGroup* group = m_Group.Get();
        if (!group)
            return;
        group->SetAlpha(enable ? 1.0f : 0.0f);
        group->SetInteractable(enable);
        group->SetBlocksRaycasts(enable);
    }

    engine::Routine UIView::Appear(bool appear)
    {
        Enable(false);
        if (appear)
            co_await engine::WaitRealSeconds{m_timeBeforeAppearance};

        const float from = appear ? 0.0f : 1.0f;
        const float to = appear ? 1.0f : 0.0f;
        // Progress in double: thirty steps of 1/60 s over 0.5 s must add up to 1, not fall short.
        double t = 0.0;
        do
        {
            // A fading time of 0 (or less) is no fade at all: there is nothing to divide by, so the
            // first step sets the final alpha and the open or close completes one frame later, as
            // a fade that has run its course would.
            if (m_fadingTime > 0.0f)
                t += static_cast<double>(engine::Time::UnscaledDeltaTime()) / static_cast<double>(m_fadingTime);
            else
                t = 1.0;
            if (engine::UIGroup* group = m_Group.Get())
            {
                const float alpha = engine::math::Lerp(from, to, static_cast<float>(t));
                group->SetAlpha(alpha);
                // Not interactable yet (or any more), but a press on what can be seen of the
                // view is the view's, and must not reach the game behind it.
                group->SetBlocksRaycasts(alpha > 0.0f);
            }
            co_await engine::NextFrame{};
        } while (t < 1.0);

        if (appear)
        {
            Enable(true);
            OpenComplete();
        }
        else
        {
            Enable(false);
            co_await engine::WaitRealSeconds{m_timeAfterDisappearance};
            CloseComplete();
        }
    }
}

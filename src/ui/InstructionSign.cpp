/*
 * Fades a sign by tweening its UI group's alpha, switching its object on before a fade-in and off
 * after a fade-out. Each fade starts from the alpha it finds, so an interrupted one turns round
 * without a jump. The group is also the tag by which a running tween is killed.
 */
#include "ui/InstructionSign.h"

#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UIGroup.h"

namespace Vexa::UI
{
    namespace
    {
        engine::Tween FadeTo(engine::UIGroup& group, float alpha, float duration)
        {
            engine::UIGroup* g = &group;
            return engine::Tweens::To([g] { return g->GetAlpha(); }, [g](float a) { g->SetAlpha(a); }, alpha, duration)
                .SetTarget(g)
                .SetLink(*g);
        }
    }

    void InstructionSign::Awake()
    {
        m_group = GetComponent<engine::UIGroup>();
        if (engine::UIGroup* group = m_group.Get())
            group->SetAlpha(0.0f);
    }

    void InstructionSign::Show()
    {
        GetGameObject().SetActive(true);
        engine::UIGroup* group = m_group.Get();
        if (!group)
            return;
        // Left running, a fade-out would fight this one over the alpha and then switch the object
        // off. Interrupted at 0.4, the sign goes from 0.4 to 1 in the full `m_fadeTime`.
        engine::Tweens::Kill(group, false);
        FadeTo(*group, 1.0f, m_fadeTime).SetEase(engine::Ease::OutCubic);
    }

    void InstructionSign::Hide()
    {
        engine::UIGroup* group = m_group.Get();
        if (!group)
            return;
        // Killed without completion: a Hide that Show interrupts never hides the sign.
        engine::Tweens::Kill(group, false);
        // The callback runs after this method has returned, so it holds a reference it can test
        // rather than a bare pointer.
        engine::Ref<engine::GameObject> self(&GetGameObject());
        FadeTo(*group, 0.0f, m_fadeTime).SetEase(engine::Ease::InCubic).OnComplete([self] {
            if (self)
                self->SetActive(false);
        });
    }

    void InstructionSign::HideNow()
    {
        if (engine::UIGroup* group = m_group.Get())
        {
            // Killed before the alpha is set, because a running tween would write its own value
            // over the zero.
            engine::Tweens::Kill(group, false);
            group->SetAlpha(0.0f);
        }
        GetGameObject().SetActive(false);
    }
}

/*
 * Drives a panel's labels and animator and tells its listeners when it opens or closes. The public
 * methods that use a part look the parts up first, so they work before `Awake` has run.
 */
#include "ui/PopUp.h"

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "ui/ChildPart.h"

namespace Vexa::UI
{
    void PopUp::Awake() { FindParts(); }

    void PopUp::FindParts()
    {
        if (m_partsFound)
            return;
        // Set before the search, so a part that is missing now is not looked for again; its
        // reference stays empty and the methods using it skip it.
        m_partsFound = true;
        m_animator = GetComponent<engine::Animator>();
        if (ChildObject(*this, "Title"))
            m_title = ChildPart<engine::Label>(*this, "Title");
        if (ChildObject(*this, "Text"))
            m_content = ChildPart<engine::Label>(*this, "Text");
    }

    void PopUp::SetTitle(const std::string& title)
    {
        FindParts();
        if (engine::Label* label = m_title.Get())
            label->SetText(title);
    }

    void PopUp::SetMessage(const std::string& message)
    {
        FindParts();
        if (engine::Label* label = m_content.Get())
            label->SetText(message);
    }

    void PopUp::PlayAnimation(const char* state)
    {
        if (engine::Animator* animator = m_animator.Get())
            animator->Play(state);
    }

    void PopUp::Open()
    {
        FindParts();
        // A hidden pop-up would not show the animation; it still reports its opening.
        if (m_animator && GetGameObject().ActiveInHierarchy())
            PlayAnimation("appearPopUp");
        // Raised even when no animation was played, because listeners such as the message view
        // time their next step from it.
        OnOpenComplete.Invoke();
    }

    void PopUp::Close()
    {
        FindParts();
        if (m_animator)
            PlayAnimation("disappearPopUp");
        OnCloseComplete.Invoke();
    }

    // `Close` is virtual, so a derived pop-up's own closing runs here too.
    void PopUp::OnCloseButtonCliked() { Close(); }
}

#pragma once

#include "core/Event.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    class Label;
}

namespace Vexa::UI
{
    /// A panel with an optional title ("Title") and message ("Text") that plays its animator's
    /// "appearPopUp" and "disappearPopUp" states (an animator in real-time mode plays them while
    /// the game is paused). `OnOpenComplete` and `OnCloseComplete` are raised
    /// at once by `Open` and `Close`; they do not wait for the animation.
    class PopUp : public engine::Behaviour
    {
    public:
        /// Raised by `Open`.
        Vexa::Core::Event<> OnOpenComplete;
        /// Raised by `Close`.
        Vexa::Core::Event<> OnCloseComplete;

        /// Finds the animator on its own object and the labels of "Title" and "Text".
        void Awake() override;
        /// Sets the title label's text, when there is a title label.
        virtual void SetTitle(const std::string& title);
        /// Sets the message label's text, when there is a message label.
        virtual void SetMessage(const std::string& message);
        /// Plays "appearPopUp" when the pop-up is shown in the hierarchy, then raises `OnOpenComplete`.
        virtual void Open();
        /// Plays "disappearPopUp", then raises `OnCloseComplete`.
        virtual void Close();
        /// Bound to the pop-up's close button: `Close`.
        void OnCloseButtonCliked();

        engine::Label* Title() const { return m_title.Get(); }
        engine::Label* Content() const { return m_content.Get(); }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            (void)b;
        }

    protected:
        /// Looks the animator and the labels up once. A pop-up inside a view that hid itself on
        /// creation has not woken yet when the view first fills it in, so every entry point asks.
        void FindParts();
        /// Plays a state of the animator on this object, when there is one.
        void PlayAnimation(const char* state);

        engine::Ref<engine::Animator> m_animator;
        engine::Ref<engine::Label> m_title;
        engine::Ref<engine::Label> m_content;
        bool m_partsFound = false;
    };
}

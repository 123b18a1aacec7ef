#pragma once

#include "core/Event.h"
#include "core/IdAttribute.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"
#include "ui/ViewParameters.h"

#include <string>

namespace engine
{
    class UIGroup;
}

namespace Vexa::UI
{
    /// Base of every screen: a view on the canvas that shows and hides itself through the UI group
    /// on its own object. Fades run on real time (they go on at time scale 0), one step a frame;
    /// while a view fades it takes no input. `OnViewOpened` is raised when an opening has finished,
    /// `OnViewClosed` when a closing has (before the view's object is hidden).
    ///
    /// On creation the view finds its parts (`Initialize`), turns itself inert and hides its object;
    /// it is opened by the view manager or by its own callers.
    class UIView : public engine::Behaviour
    {
    public:
        /// Raised when an opening has finished.
        Vexa::Core::Event<> OnViewOpened;
        /// Raised when a closing has finished.
        Vexa::Core::Event<> OnViewClosed;

        /// The view's id, one of the "ViewIds".
        const std::string& Id() const { return m_viewId; }
        /// True from `Open` until the matching close has completed, fades included.
        bool IsOpened() const { return m_bOpened; }

        /// Centres the view on its anchors, finds its parts, turns it inert and hides it.
        void Awake() override;
        /// Finds the screen's child parts; runs once, before the view hides itself. Empty here.
        virtual void Initialize() {}
        /// Shows the view and starts its fade in.
        virtual void Open(const ViewParameters& parameters);
        /// Starts the fade out; the view stays opened until the fade and the wait after it are over.
        virtual void Close();
        /// Raises `OnViewOpened`.
        virtual void OpenComplete();
        /// Clears the opened flag, raises `OnViewClosed`, hides the view.
        virtual void CloseComplete();
        /// Alpha 1 or 0; interactable and blocking pointer rays as `enable`.
        virtual void Enable(bool enable);
        /// The fade in (`appear`) or out, on real time; started by name ("Appear") from `Open` and `Close`.
        virtual engine::Routine Appear(bool appear);

        /// The id the view answers to; tests and code-built screens set it, content sets `m_viewId`.
        void SetId(std::string id) { m_viewId = std::move(id); }
        /// Duration of one fade. [Units: s] [Default: 0.5]
        float GetFadingTime() const { return m_fadingTime; }
        void SetFadingTime(float seconds) { m_fadingTime = seconds; }
        /// The parameters of the last `Open`.
        const ViewParameters& Parameters() const { return m_parameters; }

        /// The id list of `m_viewId`.
        static constexpr IdAttribute c_ViewIdList{"ViewIds"};

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            b.IdField("m_viewId", &UIView::m_viewId, c_ViewIdList.idList);
            b.Field("m_fadingTime", &UIView::m_fadingTime);
            b.Field("m_timeBeforeAppearance", &UIView::m_timeBeforeAppearance);
            b.Field("m_timeAfterDisappearance", &UIView::m_timeAfterDisappearance);
        }

    protected:
        std::string m_viewId;
        /// [Units: s] [Default: 0.5]
        float m_fadingTime = 0.5f;
        /// Real-time wait before the fade in. [Units: s] [Default: 0]
        float m_timeBeforeAppearance = 0.0f;
        /// Real-time wait after the fade out, before the close completes. [Units: s] [Default: 0]
        float m_timeAfterDisappearance = 0.0f;
        ViewParameters m_parameters;
        engine::Ref<engine::UIGroup> m_Group;
        bool m_bOpened = false;
    };
}

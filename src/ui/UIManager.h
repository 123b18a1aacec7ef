#pragma once

#include "core/EventHandle.h"
#include "core/SingletonMB.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "ui/StateToViewLink.h"
#include "ui/ViewIds.h"
#include "ui/ViewParameters.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vexa::UI
{
    class UIView;

    /// The view manager: one current view that follows the game state, handed over with fades (the
    /// current view closes completely before the next one opens), and views opened additively on
    /// top of it, which it does not track.
    ///
    /// On creation it collects every view below its canvas once, hidden ones included, loads the
    /// "ViewIds" list and subscribes to the state manager; each state change opens the view of the
    /// first `m_autolinkedViews` row for that state.
    class UIManager : public SingletonMB<UIManager>
    {
    public:
        void Awake() override;
        void OnDestroy() override;

        /// Makes `viewId` the current view once the present one has closed.
        void OpenView(std::string_view viewId, const ViewParameters& parameters = {});
        /// Opens a view on top of the current one, which stays as it is.
        void OpenViewAdditive(std::string_view view, const ViewParameters& parameters = {});
        /// Closes a view that is open, current or additive.
        void CloseView(std::string_view view);
        /// Closes the current view, if there is one.
        void CloseCurrentView();
        /// The first collected view with `id`, or nullptr (also for an id that is not listed).
        UIView* GetView(std::string_view id) const;

        /// Handler of the state manager's `OnStateChanged`: opens the linked view.
        void OnStateChanged(const std::string& stateId);
        /// Handler of the current view's `OnViewClosed`: hands over to the waiting view.
        void OnCurrentViewClosed();

        /// The view that stands for the current state, or nullptr.
        UIView* CurrentView() const { return m_currentView.Get(); }
        /// Every collected view, in hierarchy order.
        const std::vector<engine::Ref<UIView>>& Views() const { return m_views; }
        const std::vector<StateToViewLink>& AutolinkedViews() const { return m_autolinkedViews; }
        void SetAutolinkedViews(std::vector<StateToViewLink> links) { m_autolinkedViews = std::move(links); }
        void SetTargetCanvas(engine::Canvas* canvas);

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<UIManager>::Reflect(b);
            b.Field("m_targetCanvas", &UIManager::m_targetCanvas);
            b.Field("m_autolinkedViews", &UIManager::m_autolinkedViews);
        }

    private:
        engine::Ref<engine::Canvas> m_targetCanvas;
        std::vector<StateToViewLink> m_autolinkedViews;
        std::vector<engine::Ref<UIView>> m_views;
        engine::Ref<UIView> m_currentView;
        std::optional<std::string> m_nextViewId;
        ViewParameters m_nextViewParameters;
        std::shared_ptr<ViewIds> m_ids;
        Vexa::Core::EventHandle m_currentViewClosed;
        Vexa::Core::EventHandle m_stateChanged;
    };
}

/*
 * Turns state changes and direct requests into view openings, with at most one view tracked as
 * current. A request made while a view is current is stored and that view is told to close; its
 * closed event then brings control back here to open the stored one. Additive views skip this path
 * and are opened and closed directly. Everything rests on the views collected in `Awake`, so a
 * view added to the canvas later is not found.
 */
#include "ui/UIManager.h"

#include "core/StateManager.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "ui/UIView.h"

namespace Vexa::UI
{
    void UIManager::Awake()
    {
        SingletonMB<UIManager>::Awake();
        // A duplicate is on its way out and must not take over the views.
        if (Instance() != this)
            return;

        // A canvas assigned beforehand wins; the scene is searched only when there is none.
        if (!m_targetCanvas)
            m_targetCanvas = engine::FindObjectOfType<engine::Canvas>();
        if (!m_targetCanvas)
            engine::Log::Warning("Target Canvas not Specified for UIManager and no canvas found in scene");

        m_ids = engine::Resources::Load<ViewIds>("ViewIds");
        if (!m_ids)
        {
            engine::Log::Error("ViewIds file not found in Resources");
            // Without the list `GetView` rejects each id, so neither the views nor the state
            // subscription would be of use.
            return;
        }

        if (engine::Canvas* canvas = m_targetCanvas.Get())
        {
            // Hidden views too: a view hides itself on creation, before or after this runs.
            for (UIView* view : canvas->GetGameObject().GetComponentsInChildren<UIView>(true))
            {
                m_views.emplace_back(view);
                // Room for the manager's own subscription, made when the view opens.
                view->OnViewClosed.Reserve(1);
            }
        }

        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
            m_stateChanged = states->OnStateChanged.Subscribe([this](const std::string& id) { OnStateChanged(id); });
    }

    // The subscribed handlers capture this object, so they must be gone before it is.
    void UIManager::OnDestroy()
    {
        if (UIView* current = m_currentView.Get())
            current->OnViewClosed.Unsubscribe(m_currentViewClosed);
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
            states->OnStateChanged.Unsubscribe(m_stateChanged);
        m_currentViewClosed = {};
        m_stateChanged = {};
    }

    void UIManager::SetTargetCanvas(engine::Canvas* canvas) { m_targetCanvas = canvas; }

    void UIManager::OnStateChanged(const std::string& stateId)
    {
        for (const StateToViewLink& link : m_autolinkedViews)
        {
            if (link.State != stateId)
                continue;
            // Only the first row for a state counts, even when its view is not listed.
            if (m_ids && m_ids->Exists(link.View))
                OpenView(link.View, {});
            return;
        }
    }

    UIView* UIManager::GetView(std::string_view id) const
    {
        if (!m_ids || !m_ids->Exists(id))
            return nullptr;
        for (const engine::Ref<UIView>& view : m_views)
        {
            // The reference is tested first because a view may have been destroyed since it was
            // collected.
            if (view && view->Id() == id)
                return view.Get();
        }
        return nullptr;
    }

    // Runs twice for a hand-over. With "menu" current, a request for "game" stores the id and
    // starts the close; once "menu" has closed, `OnCurrentViewClosed` calls this again and the
    // view opens. Another request made during the fade replaces the stored one, so the last wins.
    // A request for the view that is still current returns before it touches what is stored.
    void UIManager::OpenView(std::string_view viewId, const ViewParameters& parameters)
    {
        if (UIView* current = m_currentView.Get(); current && current->Id() == viewId)
            return;

        m_nextViewId = std::string(viewId);
        m_nextViewParameters = parameters;

        if (m_currentView)
        {
            // The stored view opens when this close completes (OnCurrentViewClosed).
            CloseCurrentView();
            return;
        }

        UIView* view = GetView(*m_nextViewId);
        m_currentView = view;
        if (!view)
        {
            engine::Log::Warning("Unknown view : " + *m_nextViewId);
            return;
        }
        m_currentViewClosed = view->OnViewClosed.Subscribe([this] { OnCurrentViewClosed(); });
        // Cleared before the view opens; otherwise its own later close would find the id waiting
        // and open the same view again.
        m_nextViewId.reset();
        // A copy: the view's Open may reach the manager again and replace the stored parameters.
        const ViewParameters openParameters = m_nextViewParameters;
        view->Open(openParameters);
    }

    void UIManager::OnCurrentViewClosed()
    {
        if (UIView* closed = m_currentView.Get())
            closed->OnViewClosed.Unsubscribe(m_currentViewClosed);
        m_currentViewClosed = {};
        // Has to be empty before `OpenView` is called below, which would otherwise try to close
        // the old view again instead of opening the next.
        m_currentView = nullptr;
        if (m_nextViewId)
        {
            // Copies, because `OpenView` takes its arguments by reference and writes to both of
            // these members.
            const std::string next = *m_nextViewId;
            const ViewParameters parameters = m_nextViewParameters;
            OpenView(next, parameters);
        }
    }

    void UIManager::OpenViewAdditive(std::string_view view, const ViewParameters& parameters)
    {
        UIView* v = GetView(view);
        if (!v)
        {
            engine::Log::Warning("Unknown view : " + std::string(view));
            return;
        }
        // A view already open keeps the parameters it was opened with.
        if (v->IsOpened())
            return;
        v->Open(parameters);
    }

    void UIManager::CloseView(std::string_view view)
    {
        UIView* v = GetView(view);
        if (!v)
        {
            engine::Log::Warning("Unknown view : " + std::string(view));
            return;
        }
        // Closing the current view this way still reaches `OnCurrentViewClosed`, since the manager
        // listens to the view itself.
        if (v->IsOpened())
            v->Close();
    }

    void UIManager::CloseCurrentView()
    {
        // This only starts the fade; `m_currentView` stays set until the view raises its closed
        // event.
        if (UIView* current = m_currentView.Get())
            current->Close();
    }
}

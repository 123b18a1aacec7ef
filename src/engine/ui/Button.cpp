#include "engine/ui/Button.h"

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIMethods.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        // "Canvas/MenuView/LaunchButton": how a content error names the object.
        std::string PathOf(const GameObject& go)
        {
            std::string path = go.GetName();
            for (const Transform* t = go.GetTransform().GetParent(); t; t = t->GetParent())
                path = t->GetGameObject().GetName() + "/" + path;
            return path;
        }
    }

    void Button::MakeRoom()
    {
        // The copy Awake makes then lands in this one's room.
        m_clickBindings = m_onClick;
        // Room for the listeners its object's parts add as they wake (a sound, a view's handler).
        constexpr size_t c_ListenerRoom = 4;
        m_listeners.reserve(c_ListenerRoom);
        m_clickListeners.reserve(c_ListenerRoom);
    }

    void Button::Awake()
    {
        if (!m_targetGraphic)
            m_targetGraphic = GetComponent<Graphic>();
        // A binding that cannot be called is a content error: say so once, when the button wakes,
        // rather than at the first press.
        for (size_t i = 0; i < m_onClick.size(); ++i)
        {
            const ClickBinding& binding = m_onClick[i];
            if (!binding.Target)
                Log::Error("[Button] \"" + PathOf(GetGameObject()) + "\": m_onClick/" + std::to_string(i) +
                           "/Target is not set");
            else if (!UIMethods::Offers(*binding.Target, binding.Method))
                Log::Error("[Button] \"" + PathOf(GetGameObject()) + "\": m_onClick/" + std::to_string(i) +
                           "/Method \"" + binding.Method + "\" is offered by no component of \"" +
                           binding.Target->GetName() + "\"");
        }
        m_clickBindings = m_onClick;
        ApplyTint();
    }

    void Button::SetInteractable(bool interactable)
    {
        m_interactable = interactable;
        ApplyTint();
    }

    int Button::AddListener(std::function<void()> listener)
    {
        const int id = m_nextListenerId++;
        m_listeners.push_back({id, std::move(listener)});
        // Room in the click's list, unless a click is running over it.
        if (!m_clicking)
            m_clickListeners.reserve(m_listeners.capacity());
        return id;
    }

    void Button::RemoveListener(int id)
    {
        m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(), [id](const Listener& l) { return l.Id == id; }),
                          m_listeners.end());
    }

    void Button::AddBinding(GameObject& target, std::string method)
    {
        m_onClick.push_back({Ref<GameObject>(&target), std::move(method)});
        if (!m_clicking)
            m_clickBindings = m_onClick;
    }

    void Button::Click()
    {
        // A handler may destroy this button (a screen that closes and unloads): stop when it goes.
        Ref<Button> self(this);
        const bool nested = m_clicking;
        std::vector<ClickBinding> ownBindings;
        std::vector<Listener> ownListeners;
        std::vector<ClickBinding>& bindings = nested ? ownBindings : m_clickBindings;
        std::vector<Listener>& listeners = nested ? ownListeners : m_clickListeners;
        bindings = m_onClick;
        listeners = m_listeners;
        m_clicking = true;
        // Reset on every way out, unless the button went with a handler.
        struct ClickScope
        {
            Ref<Button>& Self;
            bool Nested;
            ~ClickScope()
            {
                if (Button* button = Self.Get(); button && !Nested)
                    button->m_clicking = false;
            }
        } scope{self, nested};
        for (const ClickBinding& binding : bindings)
        {
            if (!self)
                return;
            if (!binding.Target)
                continue;
            if (!UIMethods::Invoke(*binding.Target, binding.Method))
                Log::Warning("[Button] \"" + GetGameObject().GetName() + "\": no component of \"" +
                             binding.Target->GetName() + "\" offers \"" + binding.Method + "\"");
        }
        if (!self)
            return;
        for (const Listener& l : listeners)
        {
            if (!self)
                return;
            l.Fn();
        }
    }

    void Button::OnPointerClick(const PointerEventData& eventData)
    {
        (void)eventData;
        Click();
    }

    void Button::OnPressedChanged(bool pressed)
    {
        m_pressed = pressed;
        ApplyTint();
    }

    void Button::LateUpdate() { ApplyTint(); }

    void Button::ApplyTint()
    {
        Graphic* g = m_targetGraphic.Get();
        if (!g)
            return;
        if (!m_interactable)
            g->SetTint(m_disabledTint);
        else if (m_pressed)
            g->SetTint(m_pressedTint);
        else
            g->SetTint(Color::White());
    }
}

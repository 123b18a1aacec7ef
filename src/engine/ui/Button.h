#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/ClickBinding.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerClickHandler.h"

#include <functional>
#include <string>
#include <vector>

namespace engine
{
    /// A pressable control. A click runs the content bindings of `m_onClick` in order (each a target
    /// object and a method name offered through `UIMethods`), then the listeners added in code. While
    /// pressed, the target graphic (the one on the button's own object unless set) takes the pressed
    /// tint; while not interactable, the disabled tint.
    class Button final : public Behaviour, public PointerClickHandler
    {
    public:
        bool IsInteractable() const override { return m_interactable; }
        void SetInteractable(bool interactable);

        /// Adds a click listener in code; the id removes it again.
        int AddListener(std::function<void()> listener);
        void RemoveListener(int id);
        /// Adds a content-style binding (target object and method name).
        void AddBinding(GameObject& target, std::string method);
        const std::vector<ClickBinding>& Bindings() const { return m_onClick; }

        /// Runs the click as if the pointer had clicked it (bindings, then listeners).
        void Click();
        bool IsPressed() const { return m_pressed; }

        void OnPointerClick(const PointerEventData& eventData) override;
        void OnPressedChanged(bool pressed) override;

        void MakeRoom() override;
        void Awake() override;
        void LateUpdate() override;

        static void Reflect(TypeBuilder<Button>& b)
        {
            b.Field("m_interactable", &Button::m_interactable);
            b.Field("m_targetGraphic", &Button::m_targetGraphic);
            b.Field("m_pressedTint", &Button::m_pressedTint);
            b.Field("m_disabledTint", &Button::m_disabledTint);
            b.Field("m_onClick", &Button::m_onClick);
        }

    private:
        void ApplyTint();

        /// [Default: true]
        bool m_interactable = true;
        /// The graphic that shows the pressed and disabled tints. [Default: the one on this object]
        Ref<Graphic> m_targetGraphic;
        /// [Default: (0.78, 0.78, 0.78, 1)]
        Color m_pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
        /// [Default: (0.78, 0.78, 0.78, 0.5)]
        Color m_disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
        std::vector<ClickBinding> m_onClick;

        struct Listener
        {
            int Id;
            std::function<void()> Fn;
        };
        std::vector<Listener> m_listeners;
        int m_nextListenerId = 1;
        bool m_pressed = false;
        // What a click runs, copied from the lists above (a handler may change them) into lists
        // that allocate nothing on a click: the bindings' list is a copy kept as they change, so
        // its method names already have their room; the listeners' list has room for them all. A
        // click from within a click takes copies of its own.
        std::vector<ClickBinding> m_clickBindings;
        std::vector<Listener> m_clickListeners;
        bool m_clicking = false;
    };
}

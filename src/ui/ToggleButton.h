#pragma once

#include "core/Event.h"
#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/PointerClickHandler.h"

namespace engine
{
    class Image;
    class RectTransform;
}

namespace Vexa::UI
{
    /// A two-state switch: a coloured background ("Background") with a cursor
    /// ("Background/Cursor") that slides between two anchored positions. It takes clicks on its own
    /// area; a click flips it with a 0.15 s animation on real time (it plays at time scale 0) and
    /// raises `OnToggleChanged` at the start of the animation. It is selected from its creation.
    class ToggleButton : public engine::Behaviour, public engine::PointerClickHandler
    {
    public:
        /// Raised with the new `Selected` value.
        Vexa::Core::Event<bool> OnToggleChanged;

        /// Duration of the flip animation. [Units: s] [Default: 0.15]
        static constexpr float c_AnimationTime = 0.15f;

        void MakeRoom() override;
        void Awake() override;

        /// The state. Writing it directly changes neither the look nor raises the event.
        bool Selected() const { return m_selected; }
        void SetSelectedValue(bool selected) { m_selected = selected; }

        /// Sets the state and its look at once, then raises `OnToggleChanged`.
        void SetSelected(bool selected);
        /// Flips the state with the animation, then raises `OnToggleChanged`.
        void Toggle();
        /// A click inside the toggle: same as `Toggle`.
        void OnPointerClick(const engine::PointerEventData& eventData) override;
        /// Raises `OnToggleChanged` with `Selected`.
        void NotifyChanged();
        /// Tweens the look to the current state, from wherever it stands.
        void AnimateToggle();

        engine::Image* Background() const { return m_toggleBackground.Get(); }
        engine::RectTransform* Cursor() const { return m_toggleButton.Get(); }
        const engine::Color& ColorEnabled() const { return m_colorEnabled; }
        const engine::Color& ColorDisabled() const { return m_colorDisabled; }
        const engine::Vector2& SelectedPosition() const { return m_selectedPosition; }
        const engine::Vector2& UnselectedPosition() const { return m_unselectedPosition; }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            b.Field("m_colorEnabled", &ToggleButton::m_colorEnabled);
            b.Field("m_colorDisabled", &ToggleButton::m_colorDisabled);
            b.Field("m_selectedPosition", &ToggleButton::m_selectedPosition);
            b.Field("m_unselectedPosition", &ToggleButton::m_unselectedPosition);
        }

    private:
        /// Background colour when selected. [Default: green (0.30, 0.78, 0.40)]
        engine::Color m_colorEnabled{0.30f, 0.78f, 0.40f, 1.0f};
        /// Background colour when not selected. [Default: grey (0.55, 0.55, 0.58)]
        engine::Color m_colorDisabled{0.55f, 0.55f, 0.58f, 1.0f};
        engine::Ref<engine::RectTransform> m_toggleButton;
        engine::Ref<engine::Image> m_toggleBackground;
        bool m_selected = false;
        /// Cursor position when selected. [Units: canvas units] [Default: (0, 0)]
        engine::Vector2 m_selectedPosition{0.0f, 0.0f};
        /// Cursor position when not selected. [Units: canvas units] [Default: (-122, 0)]
        engine::Vector2 m_unselectedPosition{-122.0f, 0.0f};
    };
}

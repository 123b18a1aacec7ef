/*
 * Keeps one flag and paints it on a background image and a sliding cursor. `SetSelected` writes
 * the look at once, while `Toggle` flips the flag and tweens to the new look. Both store the flag
 * before they raise the event, so a listener that reads `Selected` already sees the new value. The
 * two child parts have to be looked up before either path can show anything.
 */
#include "ui/ToggleButton.h"

#include "fx/SoundManager.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/ChildPart.h"

namespace Vexa::UI
{
    void ToggleButton::MakeRoom()
    {
        // The screen that holds it listens to it.
        OnToggleChanged.Reserve(1);
    }

    void ToggleButton::Awake()
    {
        m_toggleBackground = ChildPart<engine::Image>(*this, "Background");
        m_toggleButton = ChildPart<engine::RectTransform>(*this, "Background/Cursor");
        // The flag starts out false, so this call is what makes a new toggle selected. It comes
        // after the lookups because it paints through them, and it raises the event, so a listener
        // subscribed by then hears true.
        SetSelected(true);
    }

    void ToggleButton::SetSelected(bool selected)
    {
        m_selected = selected;
        if (engine::Image* background = m_toggleBackground.Get())
            background->SetColor(m_selected ? m_colorEnabled : m_colorDisabled);
        if (engine::RectTransform* cursor = m_toggleButton.Get())
            cursor->SetAnchoredPosition(m_selected ? m_selectedPosition : m_unselectedPosition);
        NotifyChanged();
    }

    void ToggleButton::Toggle()
    {
        m_selected = !m_selected;
        // Needs the flag already flipped: the tweens take their end values from it.
        AnimateToggle();
        NotifyChanged();
        // After the change, so that switching sound on is heard and switching it off is not.
        Vexa::FX::PlaySound("ui-toggle");
    }

    void ToggleButton::OnPointerClick(const engine::PointerEventData& eventData)
    {
        (void)eventData;
        Toggle();
    }

    void ToggleButton::NotifyChanged() { OnToggleChanged.Invoke(m_selected); }

    void ToggleButton::AnimateToggle()
    {
        engine::Image* background = m_toggleBackground.Get();
        engine::RectTransform* cursor = m_toggleButton.Get();
        // A click in mid-animation starts from where the look stands, not from either end.
        if (background)
            engine::Tweens::Kill(background, false);
        if (cursor)
            engine::Tweens::Kill(cursor, false);

        // The target set here is the key that the kill above looks for on the next click. With the
        // default positions, a click while the cursor stands at -61 on its way to 0 sends it back
        // to -122, and that shorter way still takes the full 0.15 s.
        if (background)
        {
            engine::Tweens::To([background] { return background->GetColor(); },
                               [background](const engine::Color& c) { background->SetColor(c); },
                               m_selected ? m_colorEnabled : m_colorDisabled, c_AnimationTime)
                .SetTarget(background)
                .SetLink(*background)
                .SetEase(engine::Ease::OutCubic)
                .SetUpdate(true);
        }
        if (cursor)
        {
            engine::Tweens::To([cursor] { return cursor->GetAnchoredPosition(); },
                               [cursor](const engine::Vector2& p) { cursor->SetAnchoredPosition(p); },
                               m_selected ? m_selectedPosition : m_unselectedPosition, c_AnimationTime)
                .SetTarget(cursor)
                .SetLink(*cursor)
                .SetEase(engine::Ease::OutCubic)
                .SetUpdate(true);
        }
    }
}

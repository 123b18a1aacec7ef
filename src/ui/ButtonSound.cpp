/*
 * Awake finds the button and keeps the listener's handle; OnDestroy needs both to take the
 * callback off, because it captures this component and reads m_sound at each click.
 */
#include "ui/ButtonSound.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "fx/SoundManager.h"

namespace Vexa::UI
{
    void ButtonSound::Awake()
    {
        m_button = GetGameObject().GetComponent<engine::Button>();
        if (engine::Button* button = m_button.Get())
            m_listener = button->AddListener([this] { Vexa::FX::PlaySound(m_sound); });
    }

    void ButtonSound::OnDestroy()
    {
        if (engine::Button* button = m_button.Get())
            button->RemoveListener(m_listener);
    }
}

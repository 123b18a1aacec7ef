/*
 * Ties two toggles to the sound and haptics managers and to the saved settings. `Awake` finds the
 * toggles and subscribes to them, and `Open` lets their changes through and then shows the stored
 * values. A change travels from the toggle's event to its handler, which switches the manager and
 * then saves the choice. `m_applyToggles` is the gate both handlers check.
 */
#include "ui/SettingsPopUp.h"

#include "core/SaveManager.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UrlOpener.h"
#include "fx/HapticManager.h"
#include "fx/SoundManager.h"
#include "ui/ChildPart.h"
#include "ui/ToggleButton.h"

namespace Vexa::UI
{
    void SettingsPopUp::Awake()
    {
        PopUp::Awake();

        if (engine::GameObject* sound = ChildObject(*this, "Content/SoundToggle"))
        {
            // The toggle may sit below the named object, and the search includes inactive
            // children.
            m_soundToggle = sound->GetComponentInChildren<ToggleButton>(true);
            if (ToggleButton* toggle = m_soundToggle.Get())
                m_soundSubscription = toggle->OnToggleChanged.Subscribe([this](bool on) { OnToggleSound(on); });
            // Hiding the row leaves its subscription in place, so `RefreshDisplay` still sets a
            // hidden toggle.
            sound->SetActive(m_hasSoundButton);
        }
        if (engine::GameObject* haptics = ChildObject(*this, "Content/HapticsToggle"))
        {
            m_hapticsToggle = haptics->GetComponentInChildren<ToggleButton>(true);
            if (ToggleButton* toggle = m_hapticsToggle.Get())
                m_hapticsSubscription = toggle->OnToggleChanged.Subscribe([this](bool on) { OnToggleHaptics(on); });
            haptics->SetActive(m_hasHapticsButton);
        }
        // With no address set the button is hidden, so a click cannot ask for an empty one.
        if (engine::GameObject* support = ChildObject(*this, "Content/SupportButton"))
            support->SetActive(!m_supportURL.empty());
        if (engine::GameObject* consent = ChildObject(*this, "Content/ConsentButton"))
            consent->SetActive(false);
    }

    void SettingsPopUp::OnDestroy()
    {
        // The handlers capture `this`, so they must come off before the pop-up is gone. The toggle
        // may already have been destroyed, hence the test.
        if (ToggleButton* toggle = m_soundToggle.Get())
            toggle->OnToggleChanged.Unsubscribe(m_soundSubscription);
        if (ToggleButton* toggle = m_hapticsToggle.Get())
            toggle->OnToggleChanged.Unsubscribe(m_hapticsSubscription);
    }

    void SettingsPopUp::Open()
    {
        PopUp::Open();
        // From here on a toggle event is the player's (or the stored value shown again), never the
        // toggle's own creation.
        m_applyToggles = true;
        // Has to follow the flag: an event raised while the stored value is shown then passes the
        // gate. With sound stored as off, such an event switches the sound manager off and saves
        // the same value again.
        RefreshDisplay();
    }

    void SettingsPopUp::RefreshDisplay()
    {
        Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance();
        // Without a save manager the toggles keep the state they have.
        if (!save)
            return;
        if (ToggleButton* sound = m_soundToggle.Get())
            sound->SetSelected(save->GetSoundEnabled());
        if (ToggleButton* haptics = m_hapticsToggle.Get())
            haptics->SetSelected(save->GetHapticsEnabled());
    }

    void SettingsPopUp::OnToggleSound(bool enabled)
    {
        if (!m_applyToggles)
            return;
        // The two managers are independent: without a sound manager the choice is still saved, and
        // without a save manager it still takes effect for now.
        if (Vexa::FX::SoundManager* sounds = Vexa::FX::SoundManager::Instance())
            sounds->SetSoundActive(enabled);
        if (Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance())
            save->SetSoundEnabled(enabled);
    }

    void SettingsPopUp::OnToggleHaptics(bool enabled)
    {
        if (!m_applyToggles)
            return;
        if (Vexa::FX::HapticManager* haptics = Vexa::FX::HapticManager::Instance())
            haptics->SetHapticsActive(enabled);
        if (Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance())
            save->SetHapticsEnabled(enabled);
    }

    void SettingsPopUp::OnContactSupportClicked() { engine::UrlOpener::Open(m_supportURL); }

    void SettingsPopUp::OnRemoveConsentClicked() { engine::Log::Warning("Consent removal not implemented"); }
}

#pragma once

#include "core/EventHandle.h"
#include "engine/scene/Object.h"
#include "ui/PopUp.h"

#include <string>

namespace Vexa::UI
{
    class ToggleButton;

    /// The settings pop-up: a sound toggle ("Content/SoundToggle") and a haptics toggle
    /// ("Content/HapticsToggle") that each switch and store their setting, a support button
    /// ("Content/SupportButton") shown when a support address is set, and a consent button that is
    /// never shown. Each opening shows the stored settings on the toggles.
    ///
    /// The toggles' own creation raises their change event with true; the pop-up applies toggle
    /// changes only from its first opening on, so creating the toggle never touches the stored
    /// setting or the haptics.
    class SettingsPopUp : public PopUp
    {
    public:
        void Awake() override;
        void OnDestroy() override;
        /// The pop-up's opening, then `RefreshDisplay`.
        void Open() override;
        /// Shows the stored sound and haptics settings on their toggles, without animation.
        void RefreshDisplay();
        /// Handler of the sound toggle: switches the sound and stores the choice.
        void OnToggleSound(bool enabled);
        /// Handler of the haptics toggle: switches the haptics and stores the choice.
        void OnToggleHaptics(bool enabled);
        /// Bound to the support button: opens `m_supportURL` (http and https only).
        void OnContactSupportClicked();
        /// Bound to the consent button: warns that consent removal is not offered.
        void OnRemoveConsentClicked();

        ToggleButton* HapticsToggle() const { return m_hapticsToggle.Get(); }
        ToggleButton* SoundToggle() const { return m_soundToggle.Get(); }
        const std::string& SupportUrl() const { return m_supportURL; }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            PopUp::Reflect(b);
            b.Field("m_hasSoundButton", &SettingsPopUp::m_hasSoundButton);
            b.Field("m_hasHapticsButton", &SettingsPopUp::m_hasHapticsButton);
            b.Field("m_supportURL", &SettingsPopUp::m_supportURL);
        }

    private:
        /// Whether the sound toggle is shown. [Default: true]
        bool m_hasSoundButton = true;
        /// Whether the haptics toggle is shown. [Default: true]
        bool m_hasHapticsButton = true;
        /// Address of the support page; the support button shows only when it is set. [Default: ""]
        std::string m_supportURL;
        engine::Ref<ToggleButton> m_soundToggle;
        engine::Ref<ToggleButton> m_hapticsToggle;
        Vexa::Core::EventHandle m_soundSubscription;
        Vexa::Core::EventHandle m_hapticsSubscription;
        bool m_applyToggles = false;
    };
}

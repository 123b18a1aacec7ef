/*
 * Decides at compile time: if the haptics header can be included, calls reach the manager's
 * instance; otherwise the switch does nothing.
 */
#include "ui/HapticsSwitch.h"

#if __has_include("fx/HapticManager.h")
#include "fx/HapticManager.h"
#define SPELLSLING_UI_HAS_HAPTIC_MANAGER 1
#endif

namespace Vexa::UI
{
    void HapticsSwitch::SetHapticsActive(bool active)
    {
#ifdef SPELLSLING_UI_HAS_HAPTIC_MANAGER
        if (Vexa::FX::HapticManager* haptics = Vexa::FX::HapticManager::Instance())
            haptics->SetHapticsActive(active);
#else
        (void)active;
#endif
    }
}

#pragma once

namespace Vexa::UI
{
    /// Where the settings meet the haptics manager: kept in one place so the pop-up does not
    /// depend on how effects expose it.
    class HapticsSwitch
    {
    public:
        /// `HapticManager.SetHapticsActive` on the haptics manager instance; nothing without one.
        static void SetHapticsActive(bool active);
    };
}

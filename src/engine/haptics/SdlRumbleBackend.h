#pragma once

#include "engine/haptics/HapticBackend.h"

#include <memory>

namespace engine
{
    /// The device backend over SDL game-controller rumble: the first rumble-capable controller is
    /// the device, and requests with `RumbleControllers` reach every other one as well. Starts
    /// SDL's game-controller support if nothing has yet; the controllers are looked up again on
    /// `RefreshDevices` (a pad plugged in or out). Returns nullptr only when SDL's game-controller
    /// support cannot start.
    std::unique_ptr<HapticBackend> CreateSdlRumbleBackend();
}

#pragma once

#include "engine/haptics/HapticBackend.h"

#include <memory>

namespace engine
{
    /// The device backend over SDL game-controller rumble: the first rumble-capable controller is
    /// the device, and requests with `RumbleControllers` reach every other one as well. Starts
    /// SDL's game-controller support if nothing has yet. Returns nullptr when no connected
    /// controller can rumble.
    std::unique_ptr<HapticBackend> CreateSdlRumbleBackend();
}

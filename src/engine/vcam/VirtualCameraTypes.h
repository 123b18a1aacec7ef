#pragma once

namespace engine
{
    /// Registers the virtual-camera components (virtual camera, noise, brain) with the type
    /// registry. Call once before loading content.
    void RegisterVirtualCameraTypes();
}

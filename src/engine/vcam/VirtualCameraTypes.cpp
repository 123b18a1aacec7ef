/*
 * Registers the virtual camera, noise and brain components with the shared type registry, tying a
 * fixed name to the class behind it.
 */
#include "engine/vcam/VirtualCameraTypes.h"

#include "engine/scene/Reflection.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "engine/vcam/VirtualCameraNoise.h"

namespace engine
{
    void RegisterVirtualCameraTypes()
    {
        TypeRegistry& r = TypeRegistry::Get();
        r.RegisterComponent<VirtualCamera>("VirtualCamera");
        r.RegisterComponent<VirtualCameraNoise>("VirtualCameraNoise");
        r.RegisterComponent<CameraBrain>("CameraBrain");
    }
}

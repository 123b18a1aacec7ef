/*
 * Forwards the layer name lookups to whichever layer table is current at the time of the call, so
 * no result is kept here.
 */
#include "engine/physics/LayerMask.h"

#include "engine/physics/PhysicsLayers.h"

namespace engine
{
    int LayerMask::NameToLayer(std::string_view name)
    {
        return PhysicsLayers::Current().NameToLayer(name);
    }

    std::string LayerMask::LayerToName(int layer)
    {
        return PhysicsLayers::Current().LayerToName(layer);
    }

    LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names)
    {
        return PhysicsLayers::Current().GetMask(names);
    }
}

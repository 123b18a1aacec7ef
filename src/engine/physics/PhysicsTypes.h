#pragma once

#include "engine/physics/PhysicsLayers.h"

#include <string>

namespace engine
{
    /// Registers the physics components (colliders, rigid body, joints) for content and copies.
    void RegisterPhysicsTypes();

    /// Reads `resources/layers.json` below `contentDir` and makes it the current layer table: the
    /// world's layers, `LayerMask`'s names and the names content files may give as "layer". On
    /// failure the table stays as it was and the message names the file, the line and the field.
    PhysicsLayers::LoadResult LoadPhysicsLayers(const std::string& contentDir);
}

#pragma once

namespace engine
{
    /// Registers the animation module's component, record and enum types with the type registry.
    /// Call once before loading content.
    void RegisterAnimationTypes();
}

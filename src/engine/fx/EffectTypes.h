#pragma once

namespace engine
{
    /// Registers the effect module's component, record and enum types (particle systems, world
    /// text labels) with the type registry. Call once before loading content.
    void RegisterEffectTypes();
}

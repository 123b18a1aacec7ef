#pragma once

namespace engine
{
    /// Registers the ragdoll puppet, its behaviour and their enums for content and copies.
    void RegisterRagdollTypes();
}

#pragma once

#include <compare>
#include <cstdint>

namespace engine
{
    /// Opaque id of an object owned by the physics world: a slot and the generation of that slot,
    /// so that an id kept after its object was destroyed never reaches the slot's next occupant.
    /// A default-constructed id refers to nothing.
    template <typename Tag>
    struct PhysicsHandle
    {
        static constexpr std::uint32_t c_NoIndex = 0xFFFFFFFFu;

        std::uint32_t Index = c_NoIndex;
        std::uint32_t Generation = 0;

        /// True when the id was handed out by a world; the object may have been destroyed since.
        constexpr explicit operator bool() const { return Index != c_NoIndex; }

        friend constexpr bool operator==(PhysicsHandle, PhysicsHandle) = default;
        friend constexpr auto operator<=>(PhysicsHandle, PhysicsHandle) = default;
    };

    struct BodyTag;
    struct ColliderTag;
    struct JointTag;

    /// A rigid body (static, kinematic or dynamic).
    using BodyId = PhysicsHandle<BodyTag>;
    /// One collision shape on a body, solid or trigger.
    using ColliderId = PhysicsHandle<ColliderTag>;
    /// A joint between two bodies.
    using JointId = PhysicsHandle<JointTag>;
}

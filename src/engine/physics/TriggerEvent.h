#pragma once

#include "engine/physics/PhysicsHandle.h"

namespace engine
{
    /// Whether a collider came into a trigger or left it.
    enum class TriggerEventKind
    {
        Enter,
        Exit,
    };

    /// A change in what overlaps a trigger, found at the end of a step.
    struct TriggerEvent
    {
        TriggerEventKind Kind = TriggerEventKind::Enter;
        /// The trigger collider.
        ColliderId Trigger;
        /// The solid collider that entered or left.
        ColliderId Other;
        /// The body that carries `Other`.
        BodyId OtherBody;
        void* TriggerUserData = nullptr;
        void* OtherUserData = nullptr;
    };
}

#pragma once

#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsPose.h"

namespace engine
{
    /// A dynamic body that the last step moved, with where it left it.
    struct MovedBody
    {
        BodyId Body;
        void* UserData = nullptr;
        /// World pose at the end of the step.
        PhysicsPose Pose;
    };
}

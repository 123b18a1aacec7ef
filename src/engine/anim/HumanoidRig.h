#pragma once

#include <array>
#include <string_view>

namespace engine
{
    /// The humanoid rig shared by the animator's procedural poses and the ragdoll: bone names
    /// (scene object names below the character's root) and each bone's parent.
    ///
    /// Conventions: the character faces +z with +y up and its own left on -x ("L" bones sit at -x).
    /// The rest pose (every bone's local rotation as built) stands upright with the arms hanging
    /// down along the body; animation adds rotations on top of each bone's rest rotation, in the
    /// bone's local axes, Euler degrees applied z, x, y. A positive x rotation swings a hanging
    /// limb's lower end backward (-z) and bends an upright bone (spine, neck) forward; a positive z
    /// rotation swings a hanging limb's lower end towards +x (the right arm out and up).
    struct HumanoidRig
    {
        enum Bone : int
        {
            Hips,
            Spine,
            Chest,
            Neck,
            Head,
            UpperArmL,
            LowerArmL,
            HandL,
            UpperArmR,
            LowerArmR,
            HandR,
            UpperLegL,
            LowerLegL,
            FootL,
            UpperLegR,
            LowerLegR,
            FootR,
            BoneCount,
        };

        struct BoneInfo
        {
            std::string_view Name;
            int Parent; // -1 for the root
        };

        /// Every bone in hierarchy order (a parent before its children).
        static constexpr std::array<BoneInfo, BoneCount> c_Bones = {{
            {"Hips", -1},
            {"Spine", Hips},
            {"Chest", Spine},
            {"Neck", Chest},
            {"Head", Neck},
            {"UpperArm.L", Chest},
            {"LowerArm.L", UpperArmL},
            {"Hand.L", LowerArmL},
            {"UpperArm.R", Chest},
            {"LowerArm.R", UpperArmR},
            {"Hand.R", LowerArmR},
            {"UpperLeg.L", Hips},
            {"LowerLeg.L", UpperLegL},
            {"Foot.L", LowerLegL},
            {"UpperLeg.R", Hips},
            {"LowerLeg.R", UpperLegR},
            {"Foot.R", LowerLegR},
        }};

        static constexpr std::string_view Name(Bone bone) { return c_Bones[bone].Name; }
    };
}

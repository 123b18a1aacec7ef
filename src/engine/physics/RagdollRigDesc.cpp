/*
 * Describes a humanoid ragdoll as plain data and answers lookups on such descriptions. The builder
 * lays out bones and joints in the measurements of a 1.8 m figure, all relative to the rig root,
 * and a last pass scales them to the wanted height. Joint frames stay in rig space until
 * JointFrameInBone converts them for one bone. Bones are referred to by their index in the list,
 * so the order in which they are added matters.
 */
#include "engine/physics/RagdollRigDesc.h"

#include <algorithm>

#include <glm/trigonometric.hpp>

namespace engine
{
    namespace
    {
        // Measurements of the 1.8 m rig; left is -x.
        constexpr float c_ReferenceHeight = 1.8f;
        constexpr float c_ShoulderX = 0.24f;
        constexpr float c_LegX = 0.09f;

        // Frames whose x axis (a cone's twist axis) points up the spine or down a limb, and whose
        // z axis (a hinge's axis) points sideways along +x.
        glm::quat TwistUp() { return glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f)); }
        glm::quat TwistDown() { return glm::angleAxis(glm::radians(-90.0f), glm::vec3(0.0f, 0.0f, 1.0f)); }
        // A quarter turn about +y carries the z axis onto +x and leaves y upright.
        glm::quat HingeSideways() { return glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)); }

        // The position is the box's centre in rig space, not an offset from the parent. Radius and
        // Height keep their defaults, as a box has no use for them.
        RigBoneDesc Box(const char* name, int parent, glm::vec3 halfExtents, glm::vec3 position, float mass)
        {
            RigBoneDesc bone;
            bone.Name = name;
            bone.Parent = parent;
            bone.Shape = ShapeType::Box;
            bone.HalfExtents = halfExtents;
            bone.Pose.Position = position;
            bone.Mass = mass;
            return bone;
        }

        // The height includes both round caps: radius 0.05 and height 0.30 leave a straight part
        // of 0.20.
        RigBoneDesc Capsule(const char* name, int parent, float radius, float height, glm::vec3 position, float mass)
        {
            RigBoneDesc bone;
            bone.Name = name;
            bone.Parent = parent;
            bone.Shape = ShapeType::Capsule;
            bone.Radius = radius;
            bone.Height = height;
            bone.Pose.Position = position;
            bone.Mass = mass;
            return bone;
        }

        // The pivot is given in rig space, like the bone positions, so it can be compared with
        // them directly.
        RigJointDesc Cone(const char* name, int parent, int child, glm::vec3 pivot, glm::quat frame, float swing1,
            float swing2, float twist)
        {
            RigJointDesc joint;
            joint.Name = name;
            joint.Type = RigJointType::ConeTwist;
            joint.Parent = parent;
            joint.Child = child;
            joint.Frame = PhysicsPose{pivot, frame};
            joint.SwingSpan1 = swing1;
            joint.SwingSpan2 = swing2;
            joint.TwistSpan = twist;
            return joint;
        }

        // A positive hinge angle swings the child's far end towards +z (forwards).
        RigJointDesc Hinge(const char* name, int parent, int child, glm::vec3 pivot, float lower, float upper)
        {
            RigJointDesc joint;
            joint.Name = name;
            joint.Type = RigJointType::Hinge;
            joint.Parent = parent;
            joint.Child = child;
            // Every hinge gets the same orientation, so the signs of the limits alone decide which
            // way it bends.
            joint.Frame = PhysicsPose{pivot, HingeSideways()};
            joint.LowerLimit = lower;
            joint.UpperLimit = upper;
            return joint;
        }
    }

    // The whole name must match, case included: "Hips" is found, "hips" is not. With duplicate
    // names the first one wins.
    int RagdollRigDesc::FindBone(std::string_view name) const
    {
        const auto found = std::find_if(Bones.begin(), Bones.end(), [&](const RigBoneDesc& b) { return b.Name == name; });
        return found == Bones.end() ? -1 : static_cast<int>(found - Bones.begin());
    }

    int RagdollRigDesc::FindJoint(std::string_view name) const
    {
        const auto found =
            std::find_if(Joints.begin(), Joints.end(), [&](const RigJointDesc& j) { return j.Name == name; });
        return found == Joints.end() ? -1 : static_cast<int>(found - Joints.begin());
    }

    // The inverse of the bone's rest pose takes rig space into bone space. At 1.8 m the left knee
    // is at y = 0.40: seen from the thigh, centred at 0.62, that is -0.22, and from the calf,
    // centred at 0.205, it is +0.195. Both indices must be valid; they are not checked.
    PhysicsPose RagdollRigDesc::JointFrameInBone(int joint, int bone) const
    {
        return Inverse(Bones[static_cast<std::size_t>(bone)].Pose) * Joints[static_cast<std::size_t>(joint)].Frame;
    }

    RagdollRigDesc BuildHumanoidRig(float height)
    {
        RagdollRigDesc rig;
        std::vector<RigBoneDesc>& bones = rig.Bones;
        // Each enumerator doubles as an index into the bone list, so the calls below must add the
        // bones in exactly this order. A bone inserted in only one of the two places would shift
        // the parents and joints of those after it.
        enum Bone
        {
            Hips,
            Chest,
            Head,
            LeftUpperArm,
            LeftForearm,
            RightUpperArm,
            RightForearm,
            LeftThigh,
            LeftCalf,
            RightThigh,
            RightCalf,
        };
        bones.push_back(Box("Hips", -1, {0.16f, 0.09f, 0.11f}, {0.0f, 0.95f, 0.0f}, 11.0f));
        bones.push_back(Box("Chest", Hips, {0.17f, 0.19f, 0.11f}, {0.0f, 1.25f, 0.0f}, 20.0f));
        // Filled in by hand because the helpers above cover boxes and capsules only. The sphere
        // spans y = 1.54 to 1.78, just under the full 1.8.
        RigBoneDesc head;
        head.Name = "Head";
        head.Parent = Chest;
        head.Shape = ShapeType::Sphere;
        head.Radius = 0.12f;
        head.Pose.Position = {0.0f, 1.66f, 0.0f};
        head.Mass = 5.0f;
        bones.push_back(head);
        // Limbs are placed by their centres: this capsule runs from 1.11 to 1.41, and its upper
        // end is the shoulder pivot used further down. The right side repeats the left with x
        // negated.
        bones.push_back(Capsule("LeftUpperArm", Chest, 0.05f, 0.30f, {-c_ShoulderX, 1.26f, 0.0f}, 2.5f));
        bones.push_back(Capsule("LeftForearm", LeftUpperArm, 0.045f, 0.30f, {-c_ShoulderX, 0.95f, 0.0f}, 1.8f));
        bones.push_back(Capsule("RightUpperArm", Chest, 0.05f, 0.30f, {c_ShoulderX, 1.26f, 0.0f}, 2.5f));
        bones.push_back(Capsule("RightForearm", RightUpperArm, 0.045f, 0.30f, {c_ShoulderX, 0.95f, 0.0f}, 1.8f));
        bones.push_back(Capsule("LeftThigh", Hips, 0.075f, 0.44f, {-c_LegX, 0.62f, 0.0f}, 8.0f));
        bones.push_back(Capsule("LeftCalf", LeftThigh, 0.06f, 0.39f, {-c_LegX, 0.205f, 0.0f}, 4.0f));
        bones.push_back(Capsule("RightThigh", Hips, 0.075f, 0.44f, {c_LegX, 0.62f, 0.0f}, 8.0f));
        bones.push_back(Capsule("RightCalf", RightThigh, 0.06f, 0.39f, {c_LegX, 0.205f, 0.0f}, 4.0f));

        std::vector<RigJointDesc>& joints = rig.Joints;
        // The pivot sits midway in the gap between the boxes: the hips end at 0.95 + 0.09 = 1.04
        // and the chest starts at 1.25 - 0.19 = 1.06.
        joints.push_back(Cone("Spine", Hips, Chest, {0.0f, 1.05f, 0.0f}, TwistUp(), 20.0f, 30.0f, 15.0f));
        joints.push_back(Cone("Neck", Chest, Head, {0.0f, 1.49f, 0.0f}, TwistUp(), 30.0f, 40.0f, 40.0f));
        joints.push_back(
            Cone("LeftShoulder", Chest, LeftUpperArm, {-c_ShoulderX, 1.41f, 0.0f}, TwistDown(), 80.0f, 80.0f, 40.0f));
        joints.push_back(Hinge("LeftElbow", LeftUpperArm, LeftForearm, {-c_ShoulderX, 1.105f, 0.0f}, -2.0f, 140.0f));
        joints.push_back(
            Cone("RightShoulder", Chest, RightUpperArm, {c_ShoulderX, 1.41f, 0.0f}, TwistDown(), 80.0f, 80.0f, 40.0f));
        joints.push_back(Hinge("RightElbow", RightUpperArm, RightForearm, {c_ShoulderX, 1.105f, 0.0f}, -2.0f, 140.0f));
        joints.push_back(Cone("LeftHip", Hips, LeftThigh, {-c_LegX, 0.85f, 0.0f}, TwistDown(), 35.0f, 60.0f, 15.0f));
        // The knee range mirrors the elbow's -2 to 140, so knees fold the opposite way. Both allow
        // 2 degrees past straight.
        joints.push_back(Hinge("LeftKnee", LeftThigh, LeftCalf, {-c_LegX, 0.40f, 0.0f}, -140.0f, 2.0f));
        joints.push_back(Cone("RightHip", Hips, RightThigh, {c_LegX, 0.85f, 0.0f}, TwistDown(), 35.0f, 60.0f, 15.0f));
        joints.push_back(Hinge("RightKnee", RightThigh, RightCalf, {c_LegX, 0.40f, 0.0f}, -140.0f, 2.0f));

        // The floor of 0.01 keeps sizes and masses above zero when the height is zero or negative.
        // A height of 0.9 gives a scale of 0.5.
        const float scale = std::max(height, 0.01f) / c_ReferenceHeight;
        for (RigBoneDesc& bone : bones)
        {
            bone.HalfExtents *= scale;
            bone.Radius *= scale;
            bone.Height *= scale;
            bone.Pose.Position *= scale;
            // Mass follows volume, which keeps the density constant: at scale 0.5 the 11 kg hips
            // weigh 11 × 0.125 = 1.375 kg.
            bone.Mass *= scale * scale * scale;
        }
        // Pivots must shrink or grow with the bones, or they would no longer meet the limb ends.
        // Frame rotations and angle limits do not depend on size.
        for (RigJointDesc& joint : joints)
            joint.Frame.Position *= scale;
        return rig;
    }
}

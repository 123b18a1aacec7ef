#pragma once

#include "engine/math/Math.h"
#include "engine/physics/PhysicsPose.h"
#include "engine/ragdoll/PuppetMode.h"
#include "engine/ragdoll/PuppetState.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine
{
    class PuppetBehaviour;
    class PuppetSystem;
    class Rigidbody;
    class Transform;

    /// A physical ragdoll that follows an animated character: the humanoid puppet of the game's
    /// enemies. It sits on the rig object ("RagdollRig"); each child of the rig named after a
    /// `HumanoidRig` bone ("Hips", "Chest", "Head", "UpperArm.L", ...) is a body part with its
    /// `Rigidbody`, collider and joint, and it follows the bone of the same name below the animated
    /// character `m_targetRoot`. The offset of each part from its bone is taken once, when the
    /// puppet wakes, with both skeletons in their rest pose.
    ///
    /// Alive and kinematic, the parts are kinematic bodies carried to the animated pose exactly.
    /// Alive and active, they are simulated and every physics step their velocities are set
    /// towards the animated pose: a stiff drive (`m_muscleGain`) whose change per step is capped
    /// like a force (`m_maxMuscleAcceleration`), so that a hit pushes the body and it recovers.
    /// Dead, the drive is off and the body falls limp. Becoming alive again re-seats the animated
    /// character where the hips lie, then fades the drive in over `m_getUpBlendTime` while the
    /// body stands up. Except while alive and kinematic, the animated bones are shown where the
    /// physical parts are (so a renderer on the character shows the ragdoll): the hips by pose,
    /// the other bones by rotation, while the animated pose they would have is kept aside and
    /// followed as the animator turns them. Poses are world space; the drive runs on the fixed
    /// step, before the physics step. The bones are expected as the rig nests them, animated by
    /// rotation, without scale of their own.
    class RagdollPuppet final : public Component
    {
    public:
        ~RagdollPuppet() override;

        /// Alive or dead. [Default: Alive]
        PuppetState GetState() const { return m_state; }
        /// Kills the puppet or brings it back to life. Coming back is refused (and logged at debug
        /// level) while a `PuppetBehaviour` of the puppet may not get up.
        void SetState(PuppetState state);
        bool IsAlive() const { return m_state == PuppetState::Alive; }
        /// Kinematic or active. [Default: Active]
        PuppetMode GetMode() const { return m_mode; }
        void SetMode(PuppetMode mode);

        /// The animated character whose bones the parts follow.
        Transform* GetTargetRoot() const { return m_targetRoot.Get(); }
        /// Strength of every muscle, 0 (limp) to 1. [Default: 1]
        float GetMuscleWeight() const { return m_muscleWeight; }
        void SetMuscleWeight(float weight);
        /// The drive's stiffness: share of the gap to the animated pose closed per second. [Units: 1/s]
        float GetMuscleGain() const { return m_muscleGain; }
        /// The drive's force cap per kilogram. [Units: m/s²]
        float GetMaxMuscleAcceleration() const { return m_maxMuscleAcceleration; }
        /// The drive's cap on turning. [Units: rad/s²]
        float GetMaxMuscleAngularAcceleration() const { return m_maxMuscleAngularAcceleration; }
        /// True while the drive fades back in after getting up.
        bool IsGettingUp() const { return m_gettingUp; }

        /// The body part of a rig bone ("Hips"), or nullptr.
        Rigidbody* GetBody(std::string_view bone) const;
        /// Number of body parts that follow a bone.
        int MuscleCount() const { return static_cast<int>(m_muscles.size()); }
        /// Where the animation wants the part of `bone` now (world space); false without one.
        bool GetTargetPose(std::string_view bone, PhysicsPose& pose) const;

        void Awake() override;
        void OnEnable() override;
        void OnDisable() override;
        void OnDestroy() override;

        static void Reflect(TypeBuilder<RagdollPuppet>& b)
        {
            b.Field("m_targetRoot", &RagdollPuppet::m_targetRoot)
                .Field("m_state", &RagdollPuppet::m_state)
                .Field("m_mode", &RagdollPuppet::m_mode)
                .Field("m_muscleWeight", &RagdollPuppet::m_muscleWeight)
                .Field("m_muscleGain", &RagdollPuppet::m_muscleGain)
                .Field("m_maxMuscleAcceleration", &RagdollPuppet::m_maxMuscleAcceleration)
                .Field("m_maxMuscleAngularAcceleration", &RagdollPuppet::m_maxMuscleAngularAcceleration)
                .Field("m_getUpBlendTime", &RagdollPuppet::m_getUpBlendTime);
        }

    private:
        friend class PuppetBehaviour;
        friend class PuppetSystem;

        /// One bone of the animated character, in rig order.
        struct Bone
        {
            Ref<Transform> T;
            /// `T` as of the last `CheckHandles`, nullptr once it is gone.
            Transform* Live = nullptr;
            /// Index of its parent bone in `m_bones`; -1 for the rig's root bone.
            int Parent = -1;
            /// The muscle that shows it, or -1.
            int Muscle = -1;
            /// Some later bone hangs straight from it, so its turn is needed on the way down.
            bool Carries = false;
        };

        /// What tells whether a shown bone must be shown again, one a muscle: the bone and the
        /// part with their versions when the bone was last shown at the part. Kept apart from the
        /// muscles, small and together, so that a ragdoll lying still is checked in a few loads.
        struct Watch
        {
            /// The muscle's `Target`.
            const Transform* Target = nullptr;
            /// The muscle's `Part` while its body lives, else nullptr.
            const Transform* Part = nullptr;
            std::uint32_t TargetVersion = 0;
            std::uint32_t PartVersion = 0;
            /// The muscle's `ShownPart` was taken (at `PartVersion`).
            bool PartShown = false;
        };

        /// A bone's world pose and the scale its children's placements are stretched by.
        struct BonePose
        {
            PhysicsPose Pose;
            Vector3 Scale{1.0f};
        };

        /// One body part and the animated bone it follows.
        struct Muscle
        {
            // What showing the ragdoll reads every frame comes first, packed together; the drive's
            // goals after it.
            /// `Body` as of the last `CheckHandles`, nullptr once it is gone.
            Rigidbody* LiveBody = nullptr;
            /// The bone's transform as of the last `CheckHandles` (its `Bone::Live`), kept here so
            /// the per-frame checks need not look it up.
            Transform* Target = nullptr;
            /// The part's transform, a child of the rig: valid while `Body` is.
            Transform* Part = nullptr;
            int Bone = 0;
            /// The bone's animated local placement while it is shown at the part, and the local turn
            /// it was shown with: a different one there means the animator has turned it since.
            Quaternion ShownRotation{1, 0, 0, 0};
            Quaternion AnimatedRotation{1, 0, 0, 0};
            /// The bone's pose in the part's frame.
            PhysicsPose InverseOffset;
            Vector3 AnimatedPosition{0.0f};
            /// The part's pose in its bone's frame.
            PhysicsPose Offset;
            /// The part's world pose as the bone was last shown at it, for the drive to start from
            /// while the part stays where it was then.
            PhysicsPose ShownPart;
            /// Where the animation wants the part, and how fast that moves (world space).
            PhysicsPose Goal;
            Vector3 GoalVelocity{0.0f};
            Vector3 GoalAngularVelocity{0.0f};
            /// The goal as the last frame's animation left it, which the velocities are measured from.
            PhysicsPose Sampled;
            Ref<Rigidbody> Body;
        };

        void Collect();
        void ApplyBodyMode();
        bool BodiesKinematic() const;
        bool MayGetUp() const;
        void GetUp();
        Transform* TargetOf(const Muscle& muscle) const { return m_bones[static_cast<size_t>(muscle.Bone)].T.Get(); }
        /// The bone of `muscle` as of the last `CheckHandles`.
        static Transform* LiveTargetOf(const Muscle& muscle) { return muscle.Target; }
        /// Takes the raw pointers of the bones and bodies from their handles again if anything was
        /// destroyed since the last time; the per-step work then reads those and not the handles,
        /// whose liveness flags lie all over the heap.
        void CheckHandles();
        /// World poses of the bones in the animated pose, into `m_bonePoses`: those with a part and
        /// those a later bone hangs from (the others give no goal and are left as they were).
        void PoseSkeleton();
        /// Where the placement of bone `index` starts: its parent bone's pose, or its parent object's.
        BonePose ParentPose(size_t index) const;
        /// The rig's world pose and scale, which every part hangs from.
        BonePose RigPose() const;
        /// A part's world pose from its place below the rig (where the last step left it).
        static PhysicsPose PartPose(const Muscle& muscle, const BonePose& rig);
        void PutAnimationBack();
        /// True when a shown bone or its part was written since the bone was last shown.
        bool ShownChanged() const;
        /// Asks for `m_watch` ahead of `ShowRagdoll`. Only a hint: nothing it points to is read.
        void PrefetchWatch() const;
        /// Asks for the bones and parts that `m_watch` names, ahead of `ShowRagdoll`.
        void PrefetchWatched() const;

        // Called by the PuppetSystem.
        void ReadGoals(bool trackVelocity, float seconds);
        void FixedStep(float dt);
        void Drive(float dt);
        void FollowKinematically();
        void ShowRagdoll();

        Ref<Transform> m_targetRoot;
        PuppetState m_state = PuppetState::Alive;
        PuppetMode m_mode = PuppetMode::Active;
        float m_muscleWeight = 1.0f;
        /// Share of the gap to the animated pose closed per second. [Units: 1/s] [Default: 25]
        float m_muscleGain = 25.0f;
        /// Most velocity change a muscle gives per second, per kilogram: its force cap, low enough
        /// for a hit to push the body. [Units: m/s²] [Default: 40]
        float m_maxMuscleAcceleration = 40.0f;
        /// Most angular velocity change per second. [Units: rad/s²] [Default: 400]
        float m_maxMuscleAngularAcceleration = 400.0f;
        /// Time over which the drive fades back in after getting up. [Units: s] [Default: 0.6]
        float m_getUpBlendTime = 0.6f;

        std::vector<Bone> m_bones;
        std::vector<Muscle> m_muscles;
        /// One a muscle, in the same order.
        std::vector<Watch> m_watch;
        std::vector<BonePose> m_bonePoses;
        std::vector<Ref<PuppetBehaviour>> m_behaviours;
        /// `Object::Destructions()` when the handles were last checked.
        std::uint64_t m_handlesCheckedAt = 0;
        bool m_handlesChecked = false;
        bool m_collected = false;
        bool m_registered = false;
        bool m_shown = false;
        bool m_goalsValid = false;
        bool m_gettingUp = false;
        float m_blend = 1.0f;
    };
}

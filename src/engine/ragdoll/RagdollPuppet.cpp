#include "engine/ragdoll/RagdollPuppet.h"

#include "engine/anim/HumanoidRig.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldPoseWriter.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/PuppetSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine
{
    namespace
    {
        // Faster than this between two frames, the animated pose jumped (a teleport of the
        // character) rather than moved.
        constexpr float c_MaxGoalSpeed = 15.0f;
        constexpr float c_MaxGoalTurnRate = 40.0f;

        PhysicsPose PoseOf(const Transform& t)
        {
            return PhysicsPose{t.GetPosition(), t.GetRotation()};
        }

        Transform* FindBelow(Transform& root, std::string_view name)
        {
            if (root.GetGameObject().GetName() == name)
                return &root;
            for (Transform* child : root.Children())
                if (Transform* found = FindBelow(*child, name))
                    return found;
            return nullptr;
        }

        // The turn from identity to `q` as axis times angle. [Units: rad]
        Vector3 RotationVector(Quaternion q)
        {
            if (q.w < 0.0f)
                q = -q;
            const Vector3 axis(q.x, q.y, q.z);
            const float sinHalf2 = glm::dot(axis, axis);
            // Below a tenth of a radian twice the axis is the angle to a part in a thousand, and the
            // muscles mostly work in that range.
            if (sinHalf2 < 0.0025f)
                return 2.0f * axis;
            const float sinHalf = std::sqrt(sinHalf2);
            return axis * (2.0f * std::atan2(sinHalf, q.w) / sinHalf);
        }

        Vector3 ClampLength(const Vector3& v, float most)
        {
            const float length2 = glm::dot(v, v);
            return length2 > most * most ? v * (most / std::sqrt(length2)) : v;
        }
    }

    RagdollPuppet::~RagdollPuppet()
    {
        if (m_registered)
            if (PuppetSystem* system = PuppetSystem::Existing())
                system->Remove(*this);
    }

    // ---- State and mode ----------------------------------------------------------------------

    void RagdollPuppet::SetState(PuppetState state)
    {
        if (state == m_state)
            return;
        if (state == PuppetState::Alive)
        {
            GetUp();
            return;
        }
        m_state = PuppetState::Dead;
        m_gettingUp = false;
        ApplyBodyMode();
    }

    void RagdollPuppet::SetMode(PuppetMode mode)
    {
        m_mode = mode;
        ApplyBodyMode();
    }

    void RagdollPuppet::SetMuscleWeight(float weight)
    {
        m_muscleWeight = math::Clamp01(weight);
    }

    bool RagdollPuppet::BodiesKinematic() const
    {
        return m_state == PuppetState::Alive && m_mode == PuppetMode::Kinematic && !m_gettingUp;
    }

    void RagdollPuppet::ApplyBodyMode()
    {
        const bool kinematic = BodiesKinematic();
        // Kinematic parts follow the animated bones, so the bones show the animation again.
        if (kinematic && m_shown)
        {
            PutAnimationBack();
            m_shown = false;
        }
        for (Muscle& muscle : m_muscles)
        {
            Rigidbody* body = muscle.Body.Get();
            if (!body || body->IsKinematic() == kinematic)
                continue;
            body->SetKinematic(kinematic);
            // Let go of the animation with the speed it had, so a walker falls forwards.
            if (!kinematic && m_goalsValid)
            {
                body->SetVelocity(muscle.GoalVelocity);
                body->SetAngularVelocity(muscle.GoalAngularVelocity);
            }
        }
    }

    bool RagdollPuppet::MayGetUp() const
    {
        return std::none_of(m_behaviours.begin(), m_behaviours.end(),
            [](const Ref<PuppetBehaviour>& behaviour) { return behaviour && !behaviour->CanGetUp(); });
    }

    void RagdollPuppet::GetUp()
    {
        if (!MayGetUp())
        {
            Log::Debug("[Ragdoll] \"" + GetGameObject().GetName() + "\" may not get up; it stays dead");
            return;
        }
        // The bones go back to the animation, then the character is put where the hips lie, so
        // the animated pose it stands up into starts above the body.
        if (m_shown)
        {
            PutAnimationBack();
            m_shown = false;
        }
        Transform* root = m_targetRoot.Get();
        if (root && !m_muscles.empty())
        {
            // The first part in rig order: the hips.
            const Muscle& hips = m_muscles.front();
            if (hips.Body && TargetOf(hips))
            {
                const Vector3 lying = hips.Body->GetTransform().GetPosition();
                const Vector3 standing = (PoseOf(*TargetOf(hips)) * hips.Offset).Position;
                root->SetPosition(root->GetPosition() + Vector3(lying.x - standing.x, 0.0f, lying.z - standing.z));
            }
        }
        m_state = PuppetState::Alive;
        m_gettingUp = true;
        m_blend = 0.0f;
        m_goalsValid = false;
        ApplyBodyMode();
    }

    // ---- Parts -------------------------------------------------------------------------------

    Rigidbody* RagdollPuppet::GetBody(std::string_view bone) const
    {
        for (const Muscle& muscle : m_muscles)
            if (Rigidbody* body = muscle.Body.Get(); body && body->GetGameObject().GetName() == bone)
                return body;
        return nullptr;
    }

    bool RagdollPuppet::GetTargetPose(std::string_view bone, PhysicsPose& pose) const
    {
        for (const Muscle& muscle : m_muscles)
        {
            const Rigidbody* body = muscle.Body.Get();
            const Transform* target = TargetOf(muscle);
            if (body && target && body->GetGameObject().GetName() == bone)
            {
                pose = m_shown ? muscle.Goal : PoseOf(*target) * muscle.Offset;
                return true;
            }
        }
        return false;
    }

    void RagdollPuppet::Collect()
    {
        m_collected = true;
        m_handlesChecked = false;
        m_bones.clear();
        m_muscles.clear();
        m_watch.clear();
        Transform* root = m_targetRoot.Get();
        if (!root)
        {
            Log::Warning("[Ragdoll] \"" + GetGameObject().GetName() + "\" has no m_targetRoot to follow");
            return;
        }
        // Rig order puts every parent bone before its children, the order to pose and show them in.
        std::array<int, HumanoidRig::BoneCount> found{};
        found.fill(-1);
        for (int rig = 0; rig < HumanoidRig::BoneCount; ++rig)
        {
            const HumanoidRig::BoneInfo& info = HumanoidRig::c_Bones[static_cast<size_t>(rig)];
            Transform* target = FindBelow(*root, info.Name);
            Transform* part = GetTransform().Find(info.Name);
            Rigidbody* body = part ? part->GetGameObject().GetComponent<Rigidbody>() : nullptr;
            if (part && (!body || !target))
                Log::Warning("[Ragdoll] \"" + GetGameObject().GetName() + "/" + std::string(info.Name) + "\" "
                    + (!body ? "has no Rigidbody" : "has no bone of that name below \"" + root->GetGameObject().GetName() + "\"")
                    + "; it does not follow the animation");
            if (!target)
                continue;
            Bone bone;
            bone.T = target;
            // A bone that does not hang straight from its rig parent starts from its own parent.
            const int parent = info.Parent >= 0 ? found[static_cast<size_t>(info.Parent)] : -1;
            if (parent >= 0 && target->GetParent() == m_bones[static_cast<size_t>(parent)].T.Get())
            {
                bone.Parent = parent;
                m_bones[static_cast<size_t>(parent)].Carries = true;
            }
            found[static_cast<size_t>(rig)] = static_cast<int>(m_bones.size());
            if (body)
            {
                Muscle muscle;
                muscle.Body = body;
                muscle.Part = part;
                muscle.Bone = static_cast<int>(m_bones.size());
                muscle.Offset = Inverse(PoseOf(*target)) * PoseOf(part->GetTransform());
                muscle.InverseOffset = Inverse(muscle.Offset);
                muscle.Goal = PoseOf(part->GetTransform());
                muscle.Sampled = muscle.Goal;
                bone.Muscle = static_cast<int>(m_muscles.size());
                m_muscles.push_back(muscle);
            }
            m_bones.push_back(bone);
        }
        m_bonePoses.resize(m_bones.size());
        m_watch.resize(m_muscles.size());
    }

    void RagdollPuppet::CheckHandles()
    {
        const std::uint64_t destructions = Object::Destructions();
        if (m_handlesChecked && destructions == m_handlesCheckedAt)
            return;
        m_handlesChecked = true;
        m_handlesCheckedAt = destructions;
        for (Bone& bone : m_bones)
            bone.Live = bone.T.Get();
        for (size_t i = 0; i < m_muscles.size(); ++i)
        {
            Muscle& muscle = m_muscles[i];
            muscle.LiveBody = muscle.Body.Get();
            muscle.Target = m_bones[static_cast<size_t>(muscle.Bone)].Live;
            m_watch[i].Target = muscle.Target;
            m_watch[i].Part = muscle.LiveBody ? muscle.Part : nullptr;
        }
    }

    // ---- Lifecycle ---------------------------------------------------------------------------

    void RagdollPuppet::Awake()
    {
        if (!m_collected)
            Collect();
        ApplyBodyMode();
    }

    void RagdollPuppet::OnEnable()
    {
        PuppetSystem::Get().Add(*this);
    }

    void RagdollPuppet::OnDisable()
    {
        if (PuppetSystem* system = PuppetSystem::Existing())
            system->Remove(*this);
    }

    void RagdollPuppet::OnDestroy()
    {
        OnDisable();
    }

    // ---- The skeleton ------------------------------------------------------------------------

    RagdollPuppet::BonePose RagdollPuppet::ParentPose(size_t index) const
    {
        const Bone& bone = m_bones[index];
        if (bone.Parent >= 0)
            return m_bonePoses[static_cast<size_t>(bone.Parent)];
        const Transform* t = bone.Live;
        const Transform* parent = t ? t->GetParent() : nullptr;
        return parent ? BonePose{PoseOf(*parent), parent->GetLossyScale()} : BonePose{};
    }

    RagdollPuppet::BonePose RagdollPuppet::RigPose() const
    {
        const Transform& rig = GetTransform();
        return BonePose{PoseOf(rig), rig.GetLossyScale()};
    }

    PhysicsPose RagdollPuppet::PartPose(const Muscle& muscle, const BonePose& rig)
    {
        // The parts hang straight from the rig, and the physics writes their poses back there
        // after every step: their placement below it is where the bodies are.
        const Transform& part = *muscle.Part;
        return PhysicsPose{rig.Pose.Position + rig.Pose.Rotation * (rig.Scale * part.GetLocalPosition()),
            rig.Pose.Rotation * part.GetLocalRotation()};
    }

    void RagdollPuppet::PoseSkeleton()
    {
        // The same placement as the transforms' own, without their matrices: one walk for the
        // whole skeleton instead of one up the hierarchy per bone. A shown bone holds the part's
        // turn; its animated placement is the one kept aside.
        for (size_t i = 0; i < m_bones.size(); ++i)
        {
            // A bone without a part that nothing hangs from (a hand, a foot) gives no goal.
            if (m_bones[i].Muscle < 0 && !m_bones[i].Carries)
                continue;
            const Transform* t = m_bones[i].Live;
            if (!t)
                continue;
            Vector3 position = t->GetLocalPosition();
            Quaternion rotation = t->GetLocalRotation();
            if (m_shown && m_bones[i].Muscle >= 0)
            {
                const Muscle& muscle = m_muscles[static_cast<size_t>(m_bones[i].Muscle)];
                if (m_bones[i].Parent < 0)
                    position = muscle.AnimatedPosition;
                rotation = muscle.AnimatedRotation;
            }
            const BonePose parent = ParentPose(i);
            BonePose& pose = m_bonePoses[i];
            pose.Pose.Position = parent.Pose.Position + parent.Pose.Rotation * (parent.Scale * position);
            pose.Pose.Rotation = parent.Pose.Rotation * rotation;
            pose.Scale = parent.Scale * t->GetLocalScale();
        }
    }

    void RagdollPuppet::PutAnimationBack()
    {
        for (const Muscle& muscle : m_muscles)
        {
            Transform* target = TargetOf(muscle);
            if (!target)
                continue;
            // Only the bones shown by pose moved; the others were only turned.
            if (m_bones[static_cast<size_t>(muscle.Bone)].Parent < 0)
                target->SetLocalPosition(muscle.AnimatedPosition);
            target->SetLocalRotation(muscle.AnimatedRotation);
        }
    }

    // ---- Each frame and step -----------------------------------------------------------------

    void RagdollPuppet::ReadGoals(bool trackVelocity, float seconds)
    {
        PoseSkeleton();
        const bool measure = trackVelocity && m_goalsValid && seconds > 0.0f;
        for (Muscle& muscle : m_muscles)
        {
            if (!LiveTargetOf(muscle))
                continue;
            const PhysicsPose goal = m_bonePoses[static_cast<size_t>(muscle.Bone)].Pose * muscle.Offset;
            muscle.Goal = goal;
            if (!trackVelocity)
                continue;
            Vector3 velocity(0.0f);
            Vector3 turn(0.0f);
            if (measure)
            {
                velocity = (goal.Position - muscle.Sampled.Position) / seconds;
                turn = RotationVector(goal.Rotation * glm::inverse(muscle.Sampled.Rotation)) / seconds;
                if (glm::length(velocity) > c_MaxGoalSpeed || glm::length(turn) > c_MaxGoalTurnRate)
                {
                    velocity = Vector3(0.0f);
                    turn = Vector3(0.0f);
                }
            }
            muscle.GoalVelocity = velocity;
            muscle.GoalAngularVelocity = turn;
            muscle.Sampled = goal;
        }
        if (trackVelocity)
            m_goalsValid = true;
    }

    void RagdollPuppet::FixedStep(float dt)
    {
        if (m_state != PuppetState::Alive)
            return;
        CheckHandles();
        // While the bones hold the animation, the goal is where they are now.
        if (!m_shown)
            ReadGoals(false, 0.0f);
        if (BodiesKinematic())
        {
            FollowKinematically();
            return;
        }
        if (m_gettingUp)
            m_blend = std::min(1.0f, m_blend + dt / std::max(m_getUpBlendTime, 1e-3f));
        Drive(dt);
        if (m_gettingUp && m_blend >= 1.0f)
        {
            m_gettingUp = false;
            ApplyBodyMode();
        }
    }

    void RagdollPuppet::FollowKinematically()
    {
        // The physics step carries each kinematic part to where its transform now stands.
        const BonePose rig = RigPose();
        const Quaternion toRig = glm::inverse(rig.Pose.Rotation);
        for (Muscle& muscle : m_muscles)
        {
            if (!muscle.LiveBody || !LiveTargetOf(muscle))
                continue;
            Transform& part = *muscle.Part;
            const Vector3 position = (toRig * (muscle.Goal.Position - rig.Pose.Position)) / rig.Scale;
            const Quaternion rotation = toRig * muscle.Goal.Rotation;
            const Vector3 gap = part.GetLocalPosition() - position;
            if (glm::dot(gap, gap) < 1e-12f && std::abs(glm::dot(part.GetLocalRotation(), rotation)) > 1.0f - 1e-7f)
                continue;
            part.SetLocalPosition(position);
            part.SetLocalRotation(rotation);
        }
    }

    void RagdollPuppet::Drive(float dt)
    {
        const float weight = math::Clamp01(m_muscleWeight) * (m_gettingUp ? m_blend : 1.0f);
        if (weight <= 0.0f)
            return;
        // Straight on the server: many bodies, several reads and writes each, every step.
        PhysicsWorld& world = PhysicsSystem::Get().GetWorld();
        const BonePose rig = RigPose();
        const Vector3 gravityStep = world.GetGravity() * dt;
        const float linearCap = weight * m_maxMuscleAcceleration * dt;
        const float angularCap = weight * m_maxMuscleAngularAcceleration * dt;
        // The parts' components and transforms lie apart on the heap: all their loads at once.
        for (const Muscle& muscle : m_muscles)
            if (muscle.LiveBody)
            {
                Rigidbody::Prefetch(muscle.LiveBody);
                Transform::Prefetch(muscle.Part);
            }
        for (Muscle& muscle : m_muscles)
        {
            // A part whose bone went keeps reaching for the bone's last pose.
            Rigidbody* body = muscle.LiveBody;
            if (!body || body->IsKinematic())
                continue;
            const BodyId id = body->GetBodyId();
            if (!id)
                continue;
            // Where the bone was last shown from, unless the part has moved since (as it has when
            // anything above it moved).
            const Watch& watch = m_watch[static_cast<size_t>(&muscle - m_muscles.data())];
            const PhysicsPose pose =
                watch.PartShown && muscle.Part->Version() == watch.PartVersion ? muscle.ShownPart : PartPose(muscle, rig);
            Vector3 velocity;
            Vector3 spin;
            world.GetVelocities(id, velocity, spin);
            // The velocities that reach the goal pose, with the step's gravity paid in advance.
            Vector3 wanted = muscle.GoalVelocity + m_muscleGain * (muscle.Goal.Position - pose.Position);
            if (body->GetUseGravity())
                wanted -= gravityStep;
            const Vector3 gap = RotationVector(muscle.Goal.Rotation * glm::inverse(pose.Rotation));
            const Vector3 wantedSpin = muscle.GoalAngularVelocity + m_muscleGain * gap;
            world.SetVelocities(id, velocity + ClampLength(weight * (wanted - velocity), linearCap),
                spin + ClampLength(weight * (wantedSpin - spin), angularCap));
        }
    }

    bool RagdollPuppet::ShownChanged() const
    {
        for (const Watch& watch : m_watch)
            if ((watch.Target && watch.Target->Version() != watch.TargetVersion)
                || (watch.Target && watch.Part && watch.Part->Version() != watch.PartVersion))
                return true;
        return false;
    }

    void RagdollPuppet::PrefetchWatch() const
    {
        const auto* bytes = reinterpret_cast<const char*>(m_watch.data());
        const size_t size = m_watch.size() * sizeof(Watch);
        for (size_t offset = 0; offset < size; offset += 64)
            __builtin_prefetch(bytes + offset);
    }

    void RagdollPuppet::PrefetchWatched() const
    {
        for (const Watch& watch : m_watch)
        {
            if (watch.Target)
                Transform::Prefetch(watch.Target);
            if (watch.Part)
                Transform::Prefetch(watch.Part);
        }
    }

    void RagdollPuppet::ShowRagdoll()
    {
        CheckHandles();
        // Still shown as it stands (a ragdoll lying still, its bones left alone): the goals are all
        // there is to do, and for a dead one not even those.
        if (m_shown && !ShownChanged())
        {
            if (m_state == PuppetState::Alive)
            {
                for (const Bone& bone : m_bones)
                    if (bone.Live)
                        Transform::Prefetch(bone.Live);
                ReadGoals(true, Time::DeltaTime());
            }
            else
                m_goalsValid = false;
            return;
        }
        // Bones and parts are separate objects out of the cache by now: all their loads at once
        // (every bone, for the walk down the skeleton that reads the goals).
        for (const Bone& bone : m_bones)
            if (bone.Live)
                Transform::Prefetch(bone.Live);
        for (const Muscle& muscle : m_muscles)
            if (muscle.LiveBody)
                Transform::Prefetch(muscle.Part);
        // What the animation wants now: a shown bone the animator turned since holds the new
        // animated turn; one it left alone still holds the part's, and its turn kept aside stands.
        // Still shown since an earlier frame, it is redone only if a bone or a part moved.
        bool moved = !m_shown;
        if (m_shown)
        {
            // A bone whose version stayed was not touched since it was shown (the common case
            // once the animator is off or the ragdoll lies still).
            for (size_t m = 0; m < m_muscles.size(); ++m)
            {
                Muscle& muscle = m_muscles[m];
                const Watch& watch = m_watch[m];
                const Transform* target = LiveTargetOf(muscle);
                if (!target)
                    continue;
                if (target->Version() != watch.TargetVersion)
                {
                    moved |= muscle.LiveBody != nullptr;
                    if (target->GetLocalRotation() != muscle.ShownRotation)
                        muscle.AnimatedRotation = target->GetLocalRotation();
                }
                moved |= muscle.LiveBody && muscle.Part->Version() != watch.PartVersion;
            }
        }
        else
        {
            for (Muscle& muscle : m_muscles)
                if (const Transform* target = LiveTargetOf(muscle))
                {
                    muscle.AnimatedPosition = target->GetLocalPosition();
                    muscle.AnimatedRotation = target->GetLocalRotation();
                }
        }
        if (m_state == PuppetState::Alive)
            ReadGoals(true, Time::DeltaTime());
        else
            m_goalsValid = false;
        if (BodiesKinematic() || !moved)
            return;

        // Down the skeleton: a shown bone takes its part's pose (the hips) or turn (the others);
        // the bones between keep their animated turn on the shown parents. Only the turns are
        // needed on the way down.
        const BonePose rig = RigPose();
        WorldPoseWriter writer;
        for (size_t i = 0; i < m_bones.size(); ++i)
        {
            // A bone without a part that nothing hangs from (a hand, a foot) only follows its parent.
            if (m_bones[i].Muscle < 0 && !m_bones[i].Carries)
                continue;
            Transform* t = m_bones[i].Live;
            if (!t)
                continue;
            const int parent = m_bones[i].Parent;
            const Quaternion parentRotation = parent >= 0 ? m_bonePoses[static_cast<size_t>(parent)].Pose.Rotation
                : t->GetParent()                          ? t->GetParent()->GetRotation()
                                                          : math::Identity();
            Quaternion& rotation = m_bonePoses[i].Pose.Rotation;
            const int index = m_bones[i].Muscle;
            if (index < 0 || !m_muscles[static_cast<size_t>(index)].LiveBody)
            {
                rotation = parentRotation * t->GetLocalRotation();
                continue;
            }
            Muscle& muscle = m_muscles[static_cast<size_t>(index)];
            muscle.ShownPart = PartPose(muscle, rig);
            const PhysicsPose shown = muscle.ShownPart * muscle.InverseOffset;
            rotation = shown.Rotation;
            if (parent < 0)
                writer.Write(*t, shown.Position, shown.Rotation);
            else
                t->SetLocalRotation(glm::inverse(parentRotation) * shown.Rotation);
            muscle.ShownRotation = t->GetLocalRotation();
            // Final already: the writes still to come are to other branches or further down.
            Watch& watch = m_watch[static_cast<size_t>(index)];
            watch.TargetVersion = t->Version();
            watch.PartVersion = muscle.Part->Version();
            watch.PartShown = true;
        }
        m_shown = true;
    }
}

#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace engine
{
    /// Placement of a game object: local position, rotation and scale relative to its parent, with
    /// the world matrix cached until something above changes. Every game object has exactly one.
    class Transform : public Component
    {
    public:
        Transform() = default;

        Transform* GetParent() const { return m_parent; }
        /// Re-parents; with `worldPositionStays` the world placement is kept, otherwise the local
        /// values are kept. nullptr makes the object a scene root.
        void SetParent(Transform* parent, bool worldPositionStays = true);
        int GetChildCount() const { return static_cast<int>(m_children.size()); }
        Transform* GetChild(int index) const { return m_children[static_cast<size_t>(index)]; }
        const std::vector<Transform*>& Children() const { return m_children; }
        /// Room for this many children, so that parenting that many allocates nothing.
        void ReserveChildren(int count) { m_children.reserve(static_cast<size_t>(std::max(count, 0))); }
        int GetSiblingIndex() const;
        void SetSiblingIndex(int index);
        void SetAsLastSibling();
        /// The descendant at an exact child path ("A/B"), or nullptr.
        Transform* Find(std::string_view path) const;
        /// True when this is `other` or below it.
        bool IsChildOf(const Transform& other) const;
        Transform& Root();

        const Vector3& GetLocalPosition() const { return m_localPosition; }
        const Quaternion& GetLocalRotation() const { return m_localRotation; }
        const Vector3& GetLocalScale() const { return m_localScale; }
        void SetLocalPosition(const Vector3& p);
        void SetLocalRotation(const Quaternion& r);
        void SetLocalScale(const Vector3& s);
        /// Sets local position and rotation together, marking the subtree changed once.
        void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& r);
        /// Sets the local rotations of a pose at once, `targets[i]` to `rotations[i]` (null targets are
        /// skipped): the same result as one SetLocalRotation per target, but each changed subtree is
        /// marked once, not once for every written transform above a transform in it.
        static void SetLocalRotations(std::span<Transform* const> targets, std::span<const Quaternion> rotations);
        /// What writes of a pose to the same targets, frame after frame, keep from one to the next:
        /// which targets have no other target above them. The write works it out again when a
        /// target is not the one it was, or a target or an object above one has got a new parent.
        class PoseShape
        {
        private:
            friend class Transform;
            std::vector<Transform*> m_targets;
            std::vector<uint16_t> m_lineages;
            std::vector<int> m_tops;
            std::vector<const Transform*> m_sorted; // room for working the tops out again
        };
        /// The same write for a pose written again and again: only the subtrees of the targets with
        /// no other target above them are marked, and which those are is kept in `shape`.
        static void SetLocalRotations(std::span<Transform* const> targets, std::span<const Quaternion> rotations,
                                      PoseShape& shape);
        /// The indices into `targets` of the targets with no other target above them, in ascending
        /// order (null targets are never among them): the subtrees a write of all the targets changes.
        static void FindTopmost(std::span<Transform* const> targets, std::vector<int>& tops);
        Vector3 GetLocalEulerAngles() const { return math::ToEuler(m_localRotation); }
        void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(math::Euler(degrees)); }

        Vector3 GetPosition() const;
        Quaternion GetRotation() const;
        Vector3 GetLossyScale() const;
        void SetPosition(const Vector3& p);
        void SetRotation(const Quaternion& r);
        void SetPositionAndRotation(const Vector3& p, const Quaternion& r);
        Vector3 GetEulerAngles() const { return math::ToEuler(GetRotation()); }
        void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }

        Vector3 Forward() const { return GetRotation() * math::c_Forward; }
        Vector3 Right() const { return GetRotation() * math::c_Right; }
        Vector3 Up() const { return GetRotation() * math::c_Up; }

        const Matrix4& LocalToWorld() const;
        Matrix4 WorldToLocal() const;
        Vector3 TransformPoint(const Vector3& p) const;
        Vector3 InverseTransformPoint(const Vector3& p) const;
        Vector3 TransformDirection(const Vector3& d) const { return GetRotation() * d; }
        Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(GetRotation()) * d; }

        /// Moves by `delta` in world space.
        void Translate(const Vector3& delta) { SetPosition(GetPosition() + delta); }
        /// Turns so that forward points at `target`.
        void LookAt(const Vector3& target, const Vector3& up = math::c_Up);
        /// Rotates by Euler `degrees` about the local axes.
        void Rotate(const Vector3& degrees) { SetLocalRotation(m_localRotation * math::Euler(degrees)); }

        /// Bumped on every change of this transform or one above it; lets followers skip work.
        uint32_t Version() const { return m_version; }
        /// Bumped whenever this transform or one above it gets a new parent; lets whoever worked out
        /// something from the chain of parents (such as a PoseShape) know when to do it again. It
        /// wraps after 65536 new parents, far more than come between two frames.
        uint16_t Lineage() const { return m_lineage; }

        /// Asks the processor to fetch what a write or a version check of `t` reads, ahead of the
        /// loop iteration that needs it. Only a hint: `t` is not read.
        static void Prefetch(const Transform* t)
        {
            __builtin_prefetch(&t->m_version);
            __builtin_prefetch(&t->m_localScale);
        }

    private:
        friend class GameObject;
        friend class Scene;
        void MarkDirty();
        void MarkReparented();
        static void FindTopmost(std::span<Transform* const> targets, std::vector<const Transform*>& sorted,
                                std::vector<int>& tops);
        void DetachFromParent();

        // What the per-frame writers and followers touch comes first, together: the change counter,
        // the parent, the children that a change walks down to and the local placement share the
        // object's first cache lines, and the cached world matrix, read far less often, goes last.
        uint32_t m_version = 0;
        mutable bool m_dirty = true;
        uint16_t m_lineage = 0; // sits in the padding before the parent
        Transform* m_parent = nullptr;
        std::vector<Transform*> m_children;
        Vector3 m_localPosition{0.0f};
        Quaternion m_localRotation{1, 0, 0, 0};
        Vector3 m_localScale{1.0f};
        mutable Matrix4 m_world{1.0f};
    };
}

/*
 * Keeps a tree of local placements and works out world placements from it on demand. A write
 * stores local values and then marks the whole subtree: versions go up and cached world matrices
 * become stale, but no matrix is computed until one is read. World-space setters first convert
 * their input through the parent, so the local values are the only source of truth. Changes of
 * parent also move a lineage counter, which lets a repeated pose write reuse what it worked out
 * about the hierarchy.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine
{
    void Transform::MarkDirty()
    {
        // Children of a dirty transform are dirty already, but their versions still move.
        ++m_version;
        m_dirty = true;
        for (Transform* c : m_children)
            c->MarkDirty();
    }

    // Recomputes through the parents, stopping at the first one whose cache is still valid. Since
    // a read cleans the parents before this transform, a clean transform never sits below a dirty
    // one, and MarkDirty keeps that true by walking down. The returned reference is to the cache
    // itself, so its contents change on a later recompute.
    const Matrix4& Transform::LocalToWorld() const
    {
        if (m_dirty)
        {
            Matrix4 local = math::Trs(m_localPosition, m_localRotation, m_localScale);
            m_world = m_parent ? m_parent->LocalToWorld() * local : local;
            m_dirty = false;
        }
        return m_world;
    }

    // The inverse is not cached: each call inverts the matrix again, so keep the result when
    // converting many points.
    Matrix4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

    void Transform::SetLocalPosition(const Vector3& p)
    {
        m_localPosition = p;
        MarkDirty();
    }

    void Transform::SetLocalRotation(const Quaternion& r)
    {
        m_localRotation = glm::normalize(r);
        MarkDirty();
    }

    // Does all that MarkDirty does and moves the lineage too, so SetParent needs no separate
    // MarkDirty. The whole subtree is walked because the chain of parents has changed for the
    // descendants as well.
    void Transform::MarkReparented()
    {
        ++m_lineage;
        ++m_version;
        m_dirty = true;
        for (Transform* c : m_children)
            c->MarkReparented();
    }

    void Transform::FindTopmost(std::span<Transform* const> targets, std::vector<int>& tops)
    {
        std::vector<const Transform*> sorted;
        FindTopmost(targets, sorted, tops);
    }

    // Sorts the non-null targets by address so that each step up a target's parents is a binary
    // search. With targets {arm, null, hand, leg} and hand somewhere below arm, `tops` becomes {0,
    // 3}. The indices refer to `targets`, not to the sorted list, and a target listed twice does
    // not count as being above itself.
    void Transform::FindTopmost(std::span<Transform* const> targets, std::vector<const Transform*>& sorted,
                                std::vector<int>& tops)
    {
        sorted.clear();
        for (const Transform* t : targets)
        {
            if (t)
                sorted.push_back(t);
        }
        std::sort(sorted.begin(), sorted.end());
        tops.clear();
        for (size_t i = 0; i < targets.size(); ++i)
        {
            if (!targets[i])
                continue;
            bool below = false;
            for (const Transform* p = targets[i]->m_parent; p && !below; p = p->m_parent)
                below = std::binary_search(sorted.begin(), sorted.end(), p);
            if (!below)
                tops.push_back(static_cast<int>(i));
        }
    }

    void Transform::SetLocalRotations(std::span<Transform* const> targets, std::span<const Quaternion> rotations)
    {
        PoseShape shape;
        SetLocalRotations(targets, rotations, shape);
    }

    // Needs at least as many rotations as targets. All rotations are stored before anything is
    // marked, and the topmost search runs only if the targets or their lineages differ from those
    // kept in `shape`.
    void Transform::SetLocalRotations(std::span<Transform* const> targets, std::span<const Quaternion> rotations,
                                      PoseShape& shape)
    {
        bool reshaped = shape.m_targets.size() != targets.size();
        if (reshaped)
        {
            // Resizing also clears the old entries; `reshaped` is already true here, so the loop
            // below cannot turn the new search off.
            shape.m_targets.assign(targets.size(), nullptr);
            shape.m_lineages.assign(targets.size(), 0);
        }
        for (size_t i = 0; i < targets.size(); ++i)
        {
            Transform* t = targets[i];
            if (t)
            {
                t->m_localRotation = glm::normalize(rotations[i]);
                reshaped |= t->m_lineage != shape.m_lineages[i];
            }
            reshaped |= t != shape.m_targets[i];
        }
        if (reshaped)
        {
            for (size_t i = 0; i < targets.size(); ++i)
            {
                shape.m_targets[i] = targets[i];
                shape.m_lineages[i] = targets[i] ? targets[i]->m_lineage : 0;
            }
            FindTopmost(targets, shape.m_sorted, shape.m_tops);
        }
        // A written transform below another written one is marked by the walk from the higher one.
        for (int i : shape.m_tops)
            targets[static_cast<size_t>(i)]->MarkDirty();
    }

    void Transform::SetLocalScale(const Vector3& s)
    {
        m_localScale = s;
        MarkDirty();
    }

    void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& r)
    {
        m_localPosition = p;
        m_localRotation = glm::normalize(r);
        MarkDirty();
    }

    Vector3 Transform::GetPosition() const { return Vector3(LocalToWorld()[3]); }

    // Multiplies the local rotations up the chain instead of taking the world matrix apart, so
    // scale has no influence and the matrix cache is neither read nor filled.
    Quaternion Transform::GetRotation() const
    {
        Quaternion r = m_localRotation;
        for (const Transform* p = m_parent; p; p = p->m_parent)
            r = p->m_localRotation * r;
        return r;
    }

    // A per-axis product that ignores the rotations between levels, so it is only approximate
    // below a rotated parent with uneven scale.
    Vector3 Transform::GetLossyScale() const
    {
        Vector3 s = m_localScale;
        for (const Transform* p = m_parent; p; p = p->m_parent)
            s *= p->m_localScale;
        return s;
    }

    void Transform::SetPosition(const Vector3& p)
    {
        // The 1 in the fourth component makes the parent's translation count. Under an unrotated
        // parent at (10, 0, 0) with scale 2, a world position of (14, 0, 0) is stored as (2, 0,
        // 0).
        m_localPosition = m_parent ? Vector3(m_parent->WorldToLocal() * Vector4(p, 1.0f)) : p;
        MarkDirty();
    }

    void Transform::SetRotation(const Quaternion& r)
    {
        // Undoes the parent's world rotation, so that GetRotation, which multiplies it back on the
        // left, gives `r` again.
        m_localRotation = m_parent ? glm::normalize(glm::inverse(m_parent->GetRotation()) * r) : glm::normalize(r);
        MarkDirty();
    }

    void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r)
    {
        if (!m_parent)
        {
            SetLocalPositionAndRotation(p, r);
            return;
        }
        // Both from the parent alone, which this write does not move.
        SetLocalPositionAndRotation(Vector3(m_parent->WorldToLocal() * Vector4(p, 1.0f)),
            glm::inverse(m_parent->GetRotation()) * r);
    }

    Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(LocalToWorld() * Vector4(p, 1.0f)); }

    Vector3 Transform::InverseTransformPoint(const Vector3& p) const
    {
        return Vector3(WorldToLocal() * Vector4(p, 1.0f));
    }

    void Transform::LookAt(const Vector3& target, const Vector3& up)
    {
        Vector3 dir = target - GetPosition();
        // A target at practically the same position gives no direction to face, so the rotation is
        // left alone.
        if (glm::length(dir) < 1e-6f)
            return;
        SetRotation(math::LookRotation(dir, up));
    }

    // Roots take their index from the scene's root list; a transform with neither parent nor scene
    // reports 0.
    int Transform::GetSiblingIndex() const
    {
        if (m_parent)
        {
            auto& sib = m_parent->m_children;
            return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
        }
        if (Scene* scene = GetGameObject().GetScene())
        {
            auto& roots = scene->Roots();
            return static_cast<int>(std::find(roots.begin(), roots.end(), &GetGameObject()) - roots.begin());
        }
        return 0;
    }

    // Does nothing for a root. Order among siblings does not enter the world matrix, so nothing is
    // marked.
    void Transform::SetSiblingIndex(int index)
    {
        if (!m_parent)
            return;
        auto& sib = m_parent->m_children;
        sib.erase(std::find(sib.begin(), sib.end(), this));
        // Clamped after the removal, so `index` is the final position. For A in {A, B, C}, an
        // index of 5 becomes 2 and the result is {B, C, A}; SetAsLastSibling relies on this when
        // it passes the full child count.
        index = std::clamp(index, 0, static_cast<int>(sib.size()));
        sib.insert(sib.begin() + index, this);
    }

    void Transform::SetAsLastSibling() { SetSiblingIndex(m_parent ? m_parent->GetChildCount() : 0); }

    // Goes down one level per path part, taking the first child with that exact name and never
    // going back to try a later namesake. For "A/B" it finds A, cuts the path to "B" and ends
    // there, as no slash is left. An empty path gives this transform itself.
    Transform* Transform::Find(std::string_view path) const
    {
        const Transform* current = this;
        while (!path.empty())
        {
            size_t slash = path.find('/');
            std::string_view part = path.substr(0, slash);
            const Transform* next = nullptr;
            for (Transform* c : current->m_children)
            {
                if (c->GetGameObject().GetName() == part)
                {
                    next = c;
                    break;
                }
            }
            if (!next)
                return nullptr;
            current = next;
            if (slash == std::string_view::npos)
                break;
            path = path.substr(slash + 1);
        }
        return const_cast<Transform*>(current);
    }

    bool Transform::IsChildOf(const Transform& other) const
    {
        for (const Transform* t = this; t; t = t->m_parent)
        {
            if (t == &other)
                return true;
        }
        return false;
    }

    Transform& Transform::Root()
    {
        Transform* t = this;
        while (t->m_parent)
            t = t->m_parent;
        return *t;
    }

    // Only unlinks the two sides; marking the subtree and telling the scene are left to the
    // caller, as SetParent does.
    void Transform::DetachFromParent()
    {
        if (!m_parent)
            return;
        auto& sib = m_parent->m_children;
        sib.erase(std::find(sib.begin(), sib.end(), this));
        m_parent = nullptr;
    }

    void Transform::SetParent(Transform* parent, bool worldPositionStays)
    {
        if (parent == m_parent)
            return;
        // IsChildOf counts the transform itself, so this also refuses making it its own parent.
        // Without the check, the walks up the parents and down the children would never end.
        if (parent && parent->IsChildOf(*this))
            return; // a cycle: refuse quietly, the hierarchy stays as it was
        Vector3 worldPos;
        Quaternion worldRot;
        Vector3 worldScale;
        // Must be read before detaching, while the old parent still contributes to the world
        // matrix.
        if (worldPositionStays)
            math::Decompose(LocalToWorld(), worldPos, worldRot, worldScale);
        Transform* oldParent = m_parent;
        DetachFromParent();
        m_parent = parent;
        if (parent)
            parent->m_children.push_back(this);
        if (worldPositionStays)
        {
            if (parent)
            {
                // Expresses the saved world placement in the new parent's space. The new parent is
                // not below this transform, so its matrix does not depend on the values being
                // written.
                Matrix4 local = parent->WorldToLocal() * math::Trs(worldPos, worldRot, worldScale);
                math::Decompose(local, m_localPosition, m_localRotation, m_localScale);
            }
            else
            {
                m_localPosition = worldPos;
                m_localRotation = worldRot;
                m_localScale = worldScale;
            }
        }
        // Marking comes before the notification, so the scene's handler already sees the new
        // links, fresh versions and no stale matrices in this subtree.
        MarkReparented();
        if (Scene* scene = GetGameObject().GetScene())
            scene->OnParentChanged(GetGameObject(), oldParent);
    }
}

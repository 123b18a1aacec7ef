#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class GameObject;

    /// Alpha and input switches for a UI subtree. Every group on the way down multiplies its alpha
    /// into what the subtree draws and can switch off input below it: `interactable` off makes the
    /// controls below ignore clicks, `blocksRaycasts` off lets pointer rays pass through the subtree
    /// as if it were not there. A disabled group has no effect.
    class UIGroup final : public Component
    {
    public:
        float GetAlpha() const { return m_alpha; }
        void SetAlpha(float alpha) { m_alpha = alpha; }
        bool IsInteractable() const { return m_interactable; }
        void SetInteractable(bool interactable) { m_interactable = interactable; }
        bool BlocksRaycasts() const { return m_blocksRaycasts; }
        void SetBlocksRaycasts(bool blocks) { m_blocksRaycasts = blocks; }
        bool IgnoresParentGroups() const { return m_ignoreParentGroups; }
        void SetIgnoreParentGroups(bool ignore) { m_ignoreParentGroups = ignore; }

        /// Product of the alphas of the enabled groups on `go` and above it.
        static float AlphaAt(const GameObject& go);
        /// False when an enabled group on `go` or above it is not interactable.
        static bool InteractableAt(const GameObject& go);
        /// False when an enabled group on `go` or above it does not block rays.
        static bool BlocksRaycastsAt(const GameObject& go);

        static void Reflect(TypeBuilder<UIGroup>& b)
        {
            b.Field("m_alpha", &UIGroup::m_alpha);
            b.Field("m_interactable", &UIGroup::m_interactable);
            b.Field("m_blocksRaycasts", &UIGroup::m_blocksRaycasts);
            b.Field("m_ignoreParentGroups", &UIGroup::m_ignoreParentGroups);
        }

    private:
        /// [Range: 0 to 1] [Default: 1]
        float m_alpha = 1.0f;
        /// [Default: true]
        bool m_interactable = true;
        /// [Default: true]
        bool m_blocksRaycasts = true;
        /// Start a fresh chain here instead of multiplying the parents' groups in. [Default: false]
        bool m_ignoreParentGroups = false;
    };
}

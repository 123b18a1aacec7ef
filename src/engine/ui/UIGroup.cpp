/*
 * Answers what the groups above an object add up to by walking from it to the root and folding
 * each enabled group into a product or a logical and. Nothing is cached, so each call sees the
 * current hierarchy and settings.
 */
#include "engine/ui/UIGroup.h"

#include "engine/scene/GameObject.h"

namespace engine
{
    namespace
    {
        // Walks the enabled groups from `go` upwards until one ignores its parents.
        template <class Fn>
        void ForEachGroup(const GameObject& go, Fn&& fn)
        {
            for (const Transform* t = &go.GetTransform(); t; t = t->GetParent())
            {
                const UIGroup* g = t->GetGameObject().GetComponent<UIGroup>();
                if (!g || !g->IsEnabled())
                    continue;
                // The group is applied before its ignore flag is tested, so it still counts
                // itself: 0.5 below an ignoring 0.8 gives 0.4, whatever lies higher.
                fn(*g);
                if (g->IgnoresParentGroups())
                    return;
            }
        }
    }

    float UIGroup::AlphaAt(const GameObject& go)
    {
        float alpha = 1.0f;
        ForEachGroup(go, [&](const UIGroup& g) { alpha *= g.GetAlpha(); });
        return alpha;
    }

    bool UIGroup::InteractableAt(const GameObject& go)
    {
        bool interactable = true;
        ForEachGroup(go, [&](const UIGroup& g) { interactable = interactable && g.IsInteractable(); });
        return interactable;
    }

    bool UIGroup::BlocksRaycastsAt(const GameObject& go)
    {
        bool blocks = true;
        ForEachGroup(go, [&](const UIGroup& g) { blocks = blocks && g.BlocksRaycasts(); });
        return blocks;
    }
}

/*
 * Ties a behaviour to its ragdoll puppet by entering it in the puppet's m_behaviours list, which
 * RagdollPuppet checks before it lets the puppet get up.
 */
#include "engine/ragdoll/PuppetBehaviour.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace engine
{
    // An m_puppet that is already set skips the search.
    void PuppetBehaviour::Awake()
    {
        // A skin keeps its rig next to "Behaviours": look beside each object above for one.
        for (const Transform* t = GetTransform().GetParent(); t && !m_puppet; t = t->GetParent())
            if (const Transform* rig = t->Find("RagdollRig"))
                m_puppet = rig->GetGameObject().GetComponent<RagdollPuppet>();
        if (RagdollPuppet* puppet = m_puppet.Get())
            puppet->m_behaviours.emplace_back(this);
    }

    void PuppetBehaviour::OnDestroy()
    {
        if (RagdollPuppet* puppet = m_puppet.Get())
        {
            auto& list = puppet->m_behaviours;
            // Clears out empty references along with this one.
            list.erase(std::remove_if(list.begin(), list.end(),
                           [this](const Ref<PuppetBehaviour>& b) { return !b || b.Get() == this; }),
                list.end());
        }
    }
}

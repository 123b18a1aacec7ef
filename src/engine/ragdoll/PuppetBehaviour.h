#pragma once

#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// What a ragdoll puppet may do once it is down: whether it may get up, and how long it
    /// lies first. The game's enemies read the delay and time the getting up themselves; the
    /// puppet refuses to come alive again while any of its behaviours may not get up. In a skin it
    /// sits on "Behaviours/Puppet", with `m_puppet` naming the rig ("RagdollRig").
    class PuppetBehaviour final : public Behaviour
    {
    public:
        /// The puppet it belongs to.
        RagdollPuppet* GetPuppet() const { return m_puppet.Get(); }
        /// Whether the puppet may get up again. [Default: true]
        bool CanGetUp() const { return m_canGetUp; }
        void SetCanGetUp(bool canGetUp) { m_canGetUp = canGetUp; }
        /// Seconds lying down before getting up. [Units: s] [Default: 1]
        float GetGetUpDelay() const { return m_getUpDelay; }
        void SetGetUpDelay(float seconds) { m_getUpDelay = seconds; }

        void Awake() override;
        void OnDestroy() override;

        static void Reflect(TypeBuilder<PuppetBehaviour>& b)
        {
            b.Field("m_puppet", &PuppetBehaviour::m_puppet)
                .Field("m_canGetUp", &PuppetBehaviour::m_canGetUp)
                .Field("m_getUpDelay", &PuppetBehaviour::m_getUpDelay);
        }

    private:
        Ref<RagdollPuppet> m_puppet;
        bool m_canGetUp = true;
        float m_getUpDelay = 1.0f;
    };
}

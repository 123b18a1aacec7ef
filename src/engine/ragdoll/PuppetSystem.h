#pragma once

#include "engine/scene/Engine.h"

#include <vector>

namespace engine
{
    class RagdollPuppet;

    /// Runs every ragdoll puppet of the running scene, in the order they were switched on: their
    /// drive in the physics stage, just before the physics step; in the animation stage, once
    /// animators and agents have moved, the new animated pose is read and the bones are shown at
    /// the ragdoll.
    class PuppetSystem final : public EngineSystem
    {
    public:
        /// Order of the drive in the physics stage: before the physics step. [Default: -10]
        static constexpr int c_DriveOrder = -10;
        /// Order in the animation stage of reading the pose (after animators and agents, at 30).
        static constexpr int c_ReadOrder = 100;

        PuppetSystem();
        ~PuppetSystem() override;

        /// The running engine's system, made on first use.
        static PuppetSystem& Get();
        /// The system if the running engine has one, without making it.
        static PuppetSystem* Existing();

        void Add(RagdollPuppet& puppet);
        void Remove(RagdollPuppet& puppet);
        int PuppetCount() const { return static_cast<int>(m_puppets.size()); }

    private:
        void FixedStep();
        void Read();

        std::vector<RagdollPuppet*> m_puppets;
        std::vector<int> m_callbacks;
    };
}

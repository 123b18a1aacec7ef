#pragma once

#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace Vexa::UI
{
    /// Pulls the particles of UI particle effects towards a target on the canvas (`m_goal`) and
    /// removes each particle once it has passed it. The pull is added to the velocity once a frame
    /// (not scaled by the frame's duration) to particles that have lived more than
    /// `m_startLifeRatio` of their life. The systems simulate in this object's local space, in
    /// units of the UI particle renderer's scale; the goal is brought into the same units.
    class UIParticleTargetFollow : public engine::Behaviour
    {
    public:
        /// Size of the work buffer shared by every instance: a system hands back at most this many
        /// particles a frame. [Default: 1000]
        static constexpr int c_MaxParticles = 1000;

        void Update() override;

        /// The target on the canvas.
        engine::Ref<engine::RectTransform> m_goal;
        /// Whether the shown particle systems below the object take part too. [Default: false]
        bool m_withChildren = false;
        /// Share of its life a particle must have lived before it is pulled. [Range: 0 to 1] [Default: 0]
        float m_startLifeRatio = 0.0f;
        /// Length of the pull added to a particle's velocity each frame. [Default: 1]
        float m_magnetMultiplier = 1.0f;

        static void Reflect(engine::TypeBuilder<UIParticleTargetFollow>& b)
        {
            b.Field("m_goal", &UIParticleTargetFollow::m_goal);
            b.Field("m_withChildren", &UIParticleTargetFollow::m_withChildren);
            b.Field("m_startLifeRatio", &UIParticleTargetFollow::m_startLifeRatio);
            b.Field("m_magnetMultiplier", &UIParticleTargetFollow::m_magnetMultiplier);
        }

    private:
        void BuildSystems();

        std::vector<engine::Ref<engine::ParticleSystem>> m_system;
        bool m_systemBuilt = false;
        float m_scale = 0.0f;
    };
}

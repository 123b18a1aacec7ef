/*
 * Each frame copies the live particles of each system into a shared buffer, steers them towards
 * the goal, ends those that have passed it and writes them back. The list of systems and the unit
 * scale are worked out once and then kept, so later changes to either are not noticed.
 */
#include "ui/UIParticleTargetFollow.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIParticleRenderer.h"

#include <span>
#include <vector>

namespace Vexa::UI
{
    namespace
    {
        // One buffer for every instance, made on first use: the pull allocates nothing per frame.
        std::span<engine::Particle> SharedBuffer()
        {
            // The contents count only between one system's read and its write back, as the next
            // system overwrites them.
            static std::vector<engine::Particle> s_particles(UIParticleTargetFollow::c_MaxParticles);
            return s_particles;
        }
    }

    void UIParticleTargetFollow::BuildSystems()
    {
        // Set even when nothing is found, so an object without systems is not searched again each
        // frame.
        m_systemBuilt = true;
        if (m_withChildren)
        {
            for (engine::ParticleSystem* system : GetComponentsInChildren<engine::ParticleSystem>(false))
                m_system.emplace_back(system);
        }
        else if (engine::ParticleSystem* system = GetComponent<engine::ParticleSystem>())
            m_system.emplace_back(system);
    }

    void UIParticleTargetFollow::Update()
    {
        if (!m_systemBuilt)
            BuildSystems();
        engine::RectTransform* goal = m_goal.Get();
        if (!goal)
            return;
        // Zero means not worked out yet. A renderer scale of 0 becomes 1, which keeps the division
        // below valid.
        if (m_scale == 0.0f)
        {
            // Without a UI particle renderer the particles are in canvas units already.
            const auto* renderer = GetComponent<engine::UIParticleRenderer>();
            m_scale = renderer && renderer->GetScale() != 0.0f ? renderer->GetScale() : 1.0f;
        }
        std::span<engine::Particle> particles = SharedBuffer();
        for (const engine::Ref<engine::ParticleSystem>& ref : m_system)
        {
            engine::ParticleSystem* system = ref.Get();
            if (!system)
                continue;
            // A goal 200 units away in local space with a scale of 10 gives 20 in particle units.
            const engine::Vector3 g = GetTransform().InverseTransformPoint(goal->GetTransform().GetPosition()) / m_scale;
            const int n = system->GetParticles(particles);
            for (int i = 0; i < n; ++i)
            {
                engine::Particle& p = particles[static_cast<size_t>(i)];
                // A particle with 0.5 s left of 2 s is at 0.75. The negated test below also skips
                // the NaN that a start lifetime of 0 with nothing left would give.
                const float progress = 1.0f - p.RemainingLifetime / p.StartLifetime;
                if (!(progress > m_startLifeRatio))
                    continue;
                // With the goal at (10, 0, 0) and a multiplier of 1, a particle at x = 4 is pulled
                // by +1 and the product below is 10, so it lives on. At x = 12 the pull is -1, the
                // product is -10, and its life ends.
                const engine::Vector3 pull = engine::math::Normalized(g - p.Position) * m_magnetMultiplier;
                p.Velocity += pull;
                // Past the goal as seen from this object's origin: the particle has arrived.
                if (g.x * pull.x + g.y * pull.y + g.z * pull.z < -0.3f)
                    p.RemainingLifetime = 0.0f;
            }
            // Only the first n entries belong to this system; the rest of the buffer is left from
            // others.
            system->SetParticles(particles.first(static_cast<size_t>(n)));
        }
    }
}

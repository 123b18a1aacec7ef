#pragma once

#include "engine/scene/Engine.h"

#include <vector>

namespace engine
{
    class Animator;

    /// The engine system that steps every enabled animator once per frame, first in the animation
    /// stage (before particles), in the order the animators were switched on.
    class AnimatorSystem final : public EngineSystem
    {
    public:
        AnimatorSystem();
        ~AnimatorSystem() override;

        /// The running engine's system, made on first use; nullptr without an engine.
        static AnimatorSystem* Current();
        /// The system if it exists, without making one.
        static AnimatorSystem* Existing();

        void Add(Animator* animator);
        void Remove(Animator* animator);
        /// Steps every animator by the frame's game or real time.
        void Update();

    private:
        std::vector<Animator*> m_animators;
        bool m_updating = false;
        bool m_dirty = false;
        int m_stageCallback = 0;
    };
}

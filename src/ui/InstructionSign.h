#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class UIGroup;
}

namespace Vexa::UI
{
    /// A sign that fades in and out through the UI group on its object, on game time. It is
    /// transparent from its creation; `Show` and `Hide` interrupt each other where the fade stands.
    class InstructionSign : public engine::Behaviour
    {
    public:
        void Awake() override;
        /// Shows the sign and fades it in (cubic ease-out).
        void Show();
        /// Fades the sign out (cubic ease-in), then hides it.
        void Hide();
        /// Hides the sign at once, wherever its fade stands.
        void HideNow();

        engine::UIGroup* Group() const { return m_group.Get(); }

        static void Reflect(engine::TypeBuilder<InstructionSign>& b)
        {
            b.Field("m_fadeTime", &InstructionSign::m_fadeTime);
        }

    private:
        engine::Ref<engine::UIGroup> m_group;
        /// Duration of a fade. [Units: s] [Default: 0.25]
        float m_fadeTime = 0.25f;
    };
}

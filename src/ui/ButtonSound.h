#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    class Button;
}

namespace Vexa::UI
{
    /// Gives the button on its own object a press sound, played on every click.
    class ButtonSound : public engine::Behaviour
    {
    public:
        void Awake() override;
        void OnDestroy() override;

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            b.Field("m_sound", &ButtonSound::m_sound);
        }

    private:
        /// Sound id of the press. [Default: "ui-press"]
        std::string m_sound = "ui-press";
        engine::Ref<engine::Button> m_button;
        int m_listener = 0;
    };
}

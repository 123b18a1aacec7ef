#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace Vexa::UI
{
    /// Opens the settings view on top of the current view; bound to a button's click.
    class SettingsButton : public engine::Behaviour
    {
    public:
        /// Opens "settings" additively (nothing when it is open or still fading out).
        void OnSettingsButtonClicked();

        static void Reflect(engine::TypeBuilder<SettingsButton>& b) { (void)b; }
    };
}

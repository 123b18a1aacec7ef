/*
 * Passes a button's click to the view manager, if there is one.
 */
#include "ui/SettingsButton.h"

#include "ui/UIManager.h"

namespace Vexa::UI
{
    void SettingsButton::OnSettingsButtonClicked()
    {
        if (UIManager* manager = UIManager::Instance())
            manager->OpenViewAdditive("settings", {});
    }
}

/*
 * Forwards the game's pointer questions to the UI system, looked up afresh on each call and never
 * created here. Without an engine or UI system the answers are false or nullptr. Point queries use
 * the targets of the last layout pass and do not start a new one.
 */
#include "engine/ui/UIInput.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine
{
    namespace
    {
        // No UI system means no canvas was ever shown: nothing can take a press.
        UISystem* System() { return Engine::Exists() ? Engine::Get().FindSystem<UISystem>() : nullptr; }
    }

    bool UIInput::PressTakenByUI()
    {
        const UISystem* ui = System();
        return ui && ui->PrimaryPressTaken();
    }

    bool UIInput::IsPointerOverUI(const Vector2& screenPoint) { return Raycast(screenPoint) != nullptr; }

    GameObject* UIInput::Raycast(const Vector2& screenPoint)
    {
        const UISystem* ui = System();
        const Graphic* hit = ui ? ui->Raycast(screenPoint) : nullptr;
        return hit ? &hit->GetGameObject() : nullptr;
    }

    Component* UIInput::FindClickTarget(const Vector2& screenPoint)
    {
        const UISystem* ui = System();
        return ui ? ui->FindClickTarget(screenPoint) : nullptr;
    }
}

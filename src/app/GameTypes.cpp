#include "app/GameTypes.h"

#include "core/CoreTypes.h"
#include "core/StateManager.h"
#include "engine/app/EventLog.h"
#include "engine/assets/ContentLibrary.h"

namespace spellsling
{
    void RegisterGameTypes()
    {
        RegisterCoreTypes();
    }

    void ConfigureContent(engine::ContentLibrary& content) { (void)content; }

    void ConfigureSession(const SessionSettings& settings) { (void)settings; }

    void AttachEventLog()
    {
        if (!engine::EventLog::IsOpen())
            return;
        if (auto* states = Vexa::Core::StateManager::Instance())
        {
            states->OnStateChanged.Subscribe(
                [](const std::string& state) { engine::EventLog::Record("state", {{"state", state}}); });
        }
    }
}

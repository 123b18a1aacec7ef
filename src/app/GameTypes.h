#pragma once

#include <string>

namespace engine
{
    class ContentLibrary;
}

namespace spellsling
{
    /// What the game's systems need to know about this run.
    struct SessionSettings
    {
        std::string DataDir;
        std::string AnalyticsFail;
    };

    /// Registers every engine and game type with the reflection registry.
    void RegisterGameTypes();
    /// Content-level settings of the engine (the physics layer table and its names); false with
    /// `error` naming the file and the field when they cannot be read.
    bool ConfigureContent(engine::ContentLibrary& content, std::string& error);
    /// Run-level settings of the game's services (analytics data folder, failure switches).
    void ConfigureSession(const SessionSettings& settings);
    /// Connects the game's services to the events log, before the scene loads.
    void AttachEventLog();
    /// Connects the observable events of the loaded scene to the events log.
    void AttachSceneEvents();
    /// Adds the keyboard, game controller and focus handling of a window run to the loaded scene.
    void AttachDesktopControls();
}

#pragma once

#include "app/InputScript.h"
#include "app/Options.h"

#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

namespace engine
{
    class ContentLibrary;
    class Engine;
    class PreferenceStore;
    class RenderTexture;
}

namespace spellsling
{
    /// One run of the program: the engine, the content, the data folder and the preference store,
    /// set up in an order that never writes to the data folder before the content is known good.
    class GameSession
    {
    public:
        explicit GameSession(Options options);
        ~GameSession();

        /// Runs the command of the options; returns the process status.
        int Run();
        /// Called just before (false) and just after (true) every frame the bot plays (`autoplay`),
        /// for tools that watch the game's own work apart from the bot's.
        void SetFrameObserver(std::function<void(bool frameDone)> observer) { m_frameObserver = std::move(observer); }

    private:
        int Validate();
        int RunHeadless();
        int RunWindow();
        int Shot();
        /// Copies the data folder's store into a fresh temporary folder and plays there instead.
        bool UseScratchData();
        int Autoplay();
        int Icons();
        /// Switches on the developer views asked for on the command line.
        void ApplyDeveloperViews();
        /// Applies --size and --safe-area to the screen; false (after a message) when malformed.
        bool ConfigureScreen(int defaultWidth, int defaultHeight);
        /// Engine, types, content check, data folder, store, events, scene. Returns 0 or a status.
        /// With `offscreen`, the renderer's offscreen start runs alongside (`StartOffscreen` joins it)
        /// and makes `firstTarget`'s GPU side too.
        int Boot(const std::string& scene = "main", bool offscreen = false,
                 std::shared_ptr<const engine::RenderTexture> firstTarget = nullptr);
        /// `Boot` on a 540 x 960 screen with the offscreen renderer started.
        int BootOffscreen(const std::string& scene);
        std::string ResolveContentDir() const;
        std::string ResolveDataDir() const;

        Options m_options;
        /// When the run began, for the time to the first frame shown.
        std::chrono::steady_clock::time_point m_started;
        std::unique_ptr<engine::Engine> m_engine;
        std::unique_ptr<engine::ContentLibrary> m_content;
        std::unique_ptr<engine::PreferenceStore> m_store;
        InputScript m_script;
        /// A shot's throw-away data folder (a copy of the store), removed with the session.
        std::string m_scratchDir;
        std::function<void(bool)> m_frameObserver;
    };
}

#include "app/GameSession.h"

#include "app/GameTypes.h"
#include "engine/app/EventLog.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace spellsling
{
    GameSession::GameSession(Options options) : m_options(std::move(options)) {}

    GameSession::~GameSession()
    {
        engine::EventLog::Close();
        // The scene goes before the store it may still write to.
        m_engine.reset();
        engine::ContentLibrary::SetCurrent(nullptr);
        engine::Prefs::SetStore(nullptr);
        m_store.reset();
    }

    std::string GameSession::ResolveContentDir() const
    {
        if (!m_options.ContentDir.empty())
            return m_options.ContentDir;
        if (const char* env = std::getenv("SPELLSLING_CONTENT"); env && *env)
            return env;
        return SPELLSLING_DEFAULT_CONTENT_DIR;
    }

    std::string GameSession::ResolveDataDir() const
    {
        if (!m_options.DataDir.empty())
            return m_options.DataDir;
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            return std::string(xdg) + "/spellsling";
        if (const char* home = std::getenv("HOME"); home && *home)
            return std::string(home) + "/.local/share/spellsling";
        return ".spellsling";
    }

    int GameSession::Run()
    {
        if (m_options.Command == "validate")
            return Validate();
        if (m_options.Command == "run")
            return RunHeadless();
        if (m_options.Command == "play" && !m_options.Headless)
        {
            std::fprintf(stderr, "spellsling: the windowed game needs the renderer, which this build does not have yet; "
                                 "try 'spellsling run --headless'\n");
            return 1;
        }
        if (m_options.Command == "play")
            return RunHeadless();
        std::fprintf(stderr, "spellsling: '%s' is not available in this build yet\n", m_options.Command.c_str());
        return 1;
    }

    int GameSession::Validate()
    {
        std::string dir = m_options.ValidateDir.empty() ? ResolveContentDir() : m_options.ValidateDir;
        m_engine = std::make_unique<engine::Engine>();
        RegisterGameTypes();
        m_content = std::make_unique<engine::ContentLibrary>(dir);
        engine::ContentLibrary::SetCurrent(m_content.get());
        ConfigureContent(*m_content);
        std::vector<std::string> errors = m_content->ValidateAll();
        for (const std::string& e : errors)
            std::fprintf(stderr, "error: %s\n", e.c_str());
        if (!errors.empty())
            return 2;
        std::printf("content in %s is valid\n", dir.c_str());
        return 0;
    }

    int GameSession::Boot()
    {
        m_engine = std::make_unique<engine::Engine>();
        RegisterGameTypes();
        std::string contentDir = ResolveContentDir();
        m_content = std::make_unique<engine::ContentLibrary>(contentDir);
        engine::ContentLibrary::SetCurrent(m_content.get());
        ConfigureContent(*m_content);

        // Refuse bad content before touching the data folder.
        std::vector<std::string> errors = m_content->ValidateAll();
        if (!errors.empty())
        {
            std::fprintf(stderr, "error: %s\n", errors.front().c_str());
            return 2;
        }

        std::string dataDir = ResolveDataDir();
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        if (ec)
            engine::Log::Error("The data folder " + dataDir + " cannot be created: " + ec.message());
        m_store = std::make_unique<engine::PreferenceStore>(engine::PreferenceStore::Open(dataDir));
        engine::Prefs::SetStore(m_store.get());

        if (!m_options.EventsFile.empty())
        {
            std::string error;
            if (!engine::EventLog::Open(m_options.EventsFile, error))
            {
                std::fprintf(stderr, "spellsling: error: --events %s\n", error.c_str());
                return 2;
            }
        }
        engine::Random::InitState(m_options.Seed.value_or(0x5EEDu));

        SessionSettings settings;
        settings.DataDir = dataDir;
        settings.AnalyticsFail = m_options.AnalyticsFail;
        ConfigureSession(settings);

        AttachEventLog();
        std::string error;
        if (!m_content->LoadScene("main", error))
        {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
        AttachSceneEvents();
        return 0;
    }

    int GameSession::RunHeadless()
    {
        if (int status = Boot())
            return status;
        int frames = 600;
        if (m_options.Frames)
            frames = *m_options.Frames;
        else if (m_options.Seconds)
            frames = static_cast<int>(std::ceil(*m_options.Seconds * 60.0));
        if (m_options.ResumeAt && *m_options.ResumeAt <= frames)
        {
            // A scripted pause and resume stands for the player leaving the app and coming back.
            m_engine->RunFrames(*m_options.ResumeAt - 1);
            m_engine->SendApplicationPause(true);
            m_engine->SendApplicationPause(false);
            m_engine->RunFrames(frames - *m_options.ResumeAt + 1);
        }
        else
            m_engine->RunFrames(frames);
        engine::Log::Info("Ran " + std::to_string(engine::Time::FrameCount()) + " frames (" +
                          std::to_string(engine::Time::GameTime()) + " s of game time)");
        return 0;
    }
}

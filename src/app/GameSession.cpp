#include "app/GameSession.h"

#include "app/AutoplayBot.h"
#include "analytics/Analytics.h"
#include "app/GameTypes.h"
#include "core/StateManager.h"
#include "engine/app/EventLog.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Gizmos.h"
#include "engine/scene/GameObject.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/audio/Audio.h"
#include "engine/haptics/Haptics.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UrlOpener.h"
#include "engine/window/Window.h"
#include "engine/window/WindowPlacementFile.h"
#include "engine/scene/Engine.h"
#include "engine/services/AnalyticsDelivery.h"
#include "engine/time/Time.h"
#include "tools/IconCapture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace spellsling
{
    GameSession::GameSession(Options options) : m_options(std::move(options)), m_started(std::chrono::steady_clock::now()) {}

    GameSession::~GameSession()
    {
        // What the workers have not sent stays in the outboxes for the next run.
        engine::AnalyticsDelivery::Stop();
        engine::EventLog::Close();
        // The scene goes before the store it may still write to.
        m_engine.reset();
        engine::ContentLibrary::SetCurrent(nullptr);
        engine::Prefs::SetStore(nullptr);
        m_store.reset();
        // The analytics sessions close into the data folder, so before a shot's copy goes.
        Torvel::Analytics::Analytics::Close();
        if (!m_scratchDir.empty())
        {
            std::error_code ec;
            fs::remove_all(m_scratchDir, ec);
        }
    }

    std::string GameSession::ResolveContentDir() const
    {
        if (!m_options.ContentDir.empty())
            return m_options.ContentDir;
        if (const char* env = std::getenv("SPELLSLING_CONTENT"); env && *env)
            return env;
        // Installed: the content sits beside the executable's prefix (/usr/games/spellsling and
        // /usr/share/games/spellsling); from a build tree, in the source checkout.
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec)
        {
            const fs::path installed = exe.parent_path().parent_path() / "share" / "games" / "spellsling";
            if (fs::is_regular_file(installed / "scenes" / "main.json", ec))
                return installed.string();
        }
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
        if (m_options.Command == "shot")
            return Shot();
        if (m_options.Command == "autoplay")
            return Autoplay();
        if (m_options.Command == "icons")
            return Icons();
        if (m_options.Command == "play")
            return m_options.Headless ? RunHeadless() : RunWindow();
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
        std::vector<std::string> errors;
        if (std::string error; !ConfigureContent(*m_content, error))
            errors.push_back(error);
        std::vector<std::string> more = m_content->ValidateAll();
        errors.insert(errors.end(), more.begin(), more.end());
        for (const std::string& e : errors)
            std::fprintf(stderr, "error: %s\n", e.c_str());
        if (!errors.empty())
            return 2;
        std::printf("content in %s is valid\n", dir.c_str());
        return 0;
    }

    bool GameSession::ConfigureScreen(int defaultWidth, int defaultHeight)
    {
        // Far above any screen, and a bound on what a shot or a window asks of memory.
        constexpr int c_MaxSide = 16384;
        int width = defaultWidth, height = defaultHeight;
        std::string error;
        if (!m_options.Size.empty() && !engine::Screen::ParseSize(m_options.Size, width, height, error))
        {
            std::fprintf(stderr, "spellsling: error: %s\n", error.c_str());
            return false;
        }
        if (width > c_MaxSide || height > c_MaxSide)
        {
            std::fprintf(stderr, "spellsling: error: --size: at most %dx%d pixels, got \"%s\"\n", c_MaxSide, c_MaxSide,
                         m_options.Size.c_str());
            return false;
        }
        engine::Screen::Reset();
        engine::Screen::SetSize(width, height);
        if (!m_options.SafeArea.empty())
        {
            engine::Rect area;
            if (!engine::Screen::ParseSafeArea(m_options.SafeArea, area, error))
            {
                std::fprintf(stderr, "spellsling: error: %s\n", error.c_str());
                return false;
            }
            // The safe area is a part of the screen: inside it, and not empty.
            const bool inside = area.x >= 0.0f && area.y >= 0.0f && area.width > 0.0f && area.height > 0.0f &&
                                area.x + area.width <= static_cast<float>(width) &&
                                area.y + area.height <= static_cast<float>(height);
            if (!inside)
            {
                std::fprintf(stderr,
                             "spellsling: error: --safe-area: \"%s\" is not a non-empty part of the %dx%d screen\n",
                             m_options.SafeArea.c_str(), width, height);
                return false;
            }
            engine::Screen::SetSafeArea(area);
        }
        return true;
    }

    int GameSession::Boot(const std::string& scene, bool offscreen, std::shared_ptr<const engine::RenderTexture> firstTarget)
    {
        if (!m_options.ScriptFile.empty())
        {
            std::string error;
            if (!m_script.Load(m_options.ScriptFile, error))
            {
                std::fprintf(stderr, "spellsling: error: --script %s\n", error.c_str());
                return 2;
            }
        }
        m_engine = std::make_unique<engine::Engine>();
        // GL starts on its own thread while the content loads.
        if (offscreen)
            m_engine->GetSystem<engine::RenderSystem>().StartOffscreenInBackground(std::move(firstTarget));
        RegisterGameTypes();
        std::string contentDir = ResolveContentDir();
        m_content = std::make_unique<engine::ContentLibrary>(contentDir);
        engine::ContentLibrary::SetCurrent(m_content.get());

        // Refuse bad content before touching the data folder.
        if (std::string error; !ConfigureContent(*m_content, error))
        {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
        std::vector<std::string> errors = m_content->ValidateAll();
        if (!errors.empty())
        {
            std::fprintf(stderr, "error: %s\n", errors.front().c_str());
            return 2;
        }
        const std::string sceneFile = contentDir + "/" + (scene.find('/') == std::string::npos ? "scenes/" + scene : scene) + ".json";
        if (std::error_code ec; !fs::is_regular_file(sceneFile, ec))
        {
            std::fprintf(stderr, "error: %s: the scene to start is missing\n", sceneFile.c_str());
            return 2;
        }
        // The events file is the last thing the command line names that can fail; it is opened
        // before the data folder is made, so that a refused run leaves that folder as it was.
        if (!m_options.EventsFile.empty())
        {
            std::string error;
            if (!engine::EventLog::Open(m_options.EventsFile, error))
            {
                std::fprintf(stderr, "spellsling: error: --events %s\n", error.c_str());
                return 2;
            }
        }

        std::string dataDir = ResolveDataDir();
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        if (ec)
            engine::Log::Error("The data folder " + dataDir + " cannot be created: " + ec.message());
        m_store = std::make_unique<engine::PreferenceStore>(engine::PreferenceStore::Open(dataDir));
        engine::Prefs::SetStore(m_store.get());
        engine::Random::InitState(m_options.Seed.value_or(0x5EEDu));
        // No browser starts from a bot or a test; the address shows in the log instead.
        engine::UrlOpener::SetBackend([](const std::string& url) {
            engine::Log::Info("Would open " + url + " (no browser in this run)");
            engine::EventLog::Record("open-url", {{"url", url}});
            return true;
        });

        SessionSettings settings;
        settings.DataDir = dataDir;
        settings.AnalyticsFail = m_options.AnalyticsFail;
        ConfigureSession(settings);

        AttachEventLog();
        std::string error;
        if (!m_content->LoadScene(scene, error))
        {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
        ApplyDeveloperViews();
        AttachSceneEvents();
        if (!m_options.ScriptFile.empty())
            m_script.Attach();
        return 0;
    }

    void GameSession::ApplyDeveloperViews()
    {
        if (m_options.Gizmos)
            engine::Gizmos::SetEnabled(true);
        if (m_options.Fps)
        {
            // The display waits switched off in the scene, so players never see it.
            if (engine::GameObject* display = m_engine->GetScene().Find("FPSDisplay"))
                display->SetActive(true);
            else
                engine::Log::Warning("--fps: the scene has no FPSDisplay object");
        }
    }

    int GameSession::Icons()
    {
        // The folder is checked before anything is loaded, so a typo costs nothing.
        const std::string& out = m_options.Out;
        std::error_code ec;
        fs::create_directories(out, ec);
        if (ec || !fs::is_directory(out) || ::access(out.c_str(), W_OK) != 0)
        {
            std::fprintf(stderr, "spellsling: error: --out %s: the folder cannot be written\n", out.c_str());
            return 2;
        }
        if (int status = BootOffscreen("tools/icons"))
            return status;
        auto* capture = m_engine->GetScene().FindObjectOfType<IconCapture>();
        if (!capture)
        {
            std::fprintf(stderr, "error: tools/icons.json: no IconCapture in the scene\n");
            return 2;
        }
        IconCapture::SetScreenshotsFolder(out);
        capture->StartRoutine("CaptureScreenshots", capture->CaptureScreenshots());
        // About a second per model; the bound only stops a run that never ends.
        const int limit = 600 + 120 * static_cast<int>(capture->ModelsList.size());
        for (int frame = 0; frame < limit && capture->RunningRoutineCount("CaptureScreenshots") > 0; ++frame)
            m_engine->RunFrames(1);
        IconCapture::SetScreenshotsFolder(IconCapture::c_DefaultFolder);
        if (capture->RunningRoutineCount("CaptureScreenshots") > 0)
        {
            std::fprintf(stderr, "spellsling: error: the icon capture did not finish\n");
            return 1;
        }
        std::printf("wrote %d icon pictures to %s\n", capture->WrittenCaptures(), out.c_str());
        return capture->FailedCaptures() > 0 ? 1 : 0;
    }

    int GameSession::RunWindow()
    {
        if (!ConfigureScreen(540, 960))
            return 2;
        // The sound card is opened before the scene loads its sounds; without one the game plays on
        // mixing offline.
        engine::Audio::OpenDevice();
        if (int status = Boot())
            return status;
        // A player at the window gets controller rumble and the real browser; headless runs neither.
        engine::Haptics::UseDeviceBackend();
        engine::UrlOpener::SetBackend(nullptr);
        AttachDesktopControls();
        engine::Window window;
        engine::WindowSettings settings;
        // The window comes back as the player left it; a size on the command line wins.
        settings.IconFile = (fs::path(ResolveContentDir()) / "icons" / "spellsling.png").string();
        const fs::path placementFile = engine::WindowPlacementFile::DefaultPath();
        engine::WindowPlacementFile::Load(placementFile, settings);
        if (!m_options.Size.empty())
        {
            settings.Width = engine::Screen::Width();
            settings.Height = engine::Screen::Height();
        }
        std::string error;
        if (!window.Open(settings, error))
        {
            std::fprintf(stderr, "spellsling: cannot open the game window: %s\n", error.c_str());
            return 1;
        }
        window.Run(*m_engine, [this] {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started);
            engine::Log::Info("First frame shown " + std::to_string(ms.count()) + " ms after the start");
        });
        engine::WindowPlacementFile::Save(placementFile, window.Placement());
        return 0;
    }

    int GameSession::BootOffscreen(const std::string& scene)
    {
        if (!ConfigureScreen(540, 960))
            return 2;
        if (int status = Boot(scene, true))
            return status;
        std::string error;
        if (!m_engine->GetSystem<engine::RenderSystem>().StartOffscreen(error))
        {
            std::fprintf(stderr, "spellsling: offscreen rendering is not available: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    int GameSession::Shot()
    {
        // The picture's file is tried before anything is loaded or the data folder is made.
        {
            const std::string& out = m_options.Out;
            std::error_code ec;
            const bool existed = fs::exists(out, ec);
            std::FILE* probe = fs::is_directory(out, ec) ? nullptr : std::fopen(out.c_str(), "ab");
            if (!probe)
            {
                std::fprintf(stderr, "spellsling: error: --out %s: the file cannot be written\n", out.c_str());
                return 2;
            }
            std::fclose(probe);
            if (!existed)
                fs::remove(out, ec);
        }
        // A picture must never change what the player has saved nor report a level: the success
        // screen completes its level as it opens, so the shot plays on a throw-away copy of the
        // store, and what it writes (the level, the outboxes) goes with the copy.
        if (!UseScratchData())
            return 1;
        // Each step's time goes to the debug log, for whoever tunes the shot.
        auto mark = std::chrono::steady_clock::now();
        auto phase = [&mark](const char* name) {
            const auto now = std::chrono::steady_clock::now();
            engine::Log::Debug(std::string("[Shot] ") + name + " " +
                               std::to_string(std::chrono::duration<double, std::milli>(now - mark).count()) + " ms");
            mark = now;
        };
        phase("start");
        if (!ConfigureScreen(540, 960))
            return 2;
        const int width = engine::Screen::Width(), height = engine::Screen::Height();
        // The picture's GPU side is made while the content loads, with the rest of GL.
        auto target = std::make_shared<engine::RenderTexture>(width, height);
        if (int status = Boot("main", true, target))
            return status;
        phase("boot");
        // The first frame enters the menu; then the asked-for state, and time for its screen to fade in.
        // Offscreen frames draw nothing, so they play while GL is still starting.
        m_engine->RunFrames(1);
        if (m_options.State != "menu")
        {
            if (auto* states = Vexa::Core::StateManager::Instance())
                states->ChangeState(m_options.State);
        }
        m_engine->RunFrames(90);
        phase("frames");
        std::string error;
        auto& render = m_engine->GetSystem<engine::RenderSystem>();
        if (!render.StartOffscreen(error))
        {
            std::fprintf(stderr, "spellsling: offscreen rendering is not available: %s\n", error.c_str());
            return 1;
        }
        phase("offscreen");
        engine::PixelBuffer pixels;
        if (!render.RenderScene(*target, error))
        {
            std::fprintf(stderr, "spellsling: error: %s: %s\n", m_options.Out.c_str(), error.c_str());
            return 1;
        }
        phase("draw");
        render.ReadTexture(*target, pixels);
        phase("read");
        // The picture is encoded and written while the GPU side is freed: nothing is drawn after it.
        // The renderer frees it on a thread of its own, the picture's target with the rest.
        bool written = false;
        std::string writeError;
        std::thread writer([&] { written = engine::Png::Write(m_options.Out, pixels, writeError); });
        render.StartNull();
        target.reset();
        writer.join();
        if (!written)
        {
            std::fprintf(stderr, "spellsling: error: %s\n", writeError.c_str());
            return 1;
        }
        phase("png");
        std::printf("wrote %s (%dx%d, state %s)\n", m_options.Out.c_str(), width, height, m_options.State.c_str());
        return 0;
    }

    bool GameSession::UseScratchData()
    {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "spellsling-shot-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data()))
        {
            std::fprintf(stderr, "spellsling: error: no temporary folder for the shot's copy of the store\n");
            return false;
        }
        m_scratchDir = pattern;
        const fs::path source = ResolveDataDir();
        const std::string store(engine::PreferenceStore::c_FileName);
        // The write-ahead log holds the store's latest commits until they are folded into it.
        for (const std::string& name : {store, store + "-wal"})
        {
            if (!fs::exists(source / name, ec))
                continue;
            fs::copy_file(source / name, fs::path(m_scratchDir) / name, ec);
            if (ec)
            {
                std::fprintf(stderr, "spellsling: error: %s cannot be copied for the shot: %s\n",
                             (source / name).string().c_str(), ec.message().c_str());
                return false;
            }
        }
        m_options.DataDir = m_scratchDir;
        return true;
    }

    int GameSession::RunHeadless()
    {
        if (!ConfigureScreen(engine::Screen::c_DefaultWidth, engine::Screen::c_DefaultHeight))
            return 2;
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

    int GameSession::Autoplay()
    {
        std::optional<AutoplayPolicy> policy = ParseAutoplayPolicy(m_options.Policy);
        if (!policy)
        {
            std::fprintf(stderr, "spellsling: error: --policy %s: expected win, lose or random\n", m_options.Policy.c_str());
            return 2;
        }
        if (!ConfigureScreen(engine::Screen::c_DefaultWidth, engine::Screen::c_DefaultHeight))
            return 2;
        if (int status = Boot())
            return status;
        AutoplayBot bot(*policy, m_options.Levels, m_options.Seed.value_or(0x5EEDu));
        bot.SetVisitSettings(m_options.VisitSettings);
        // The first frame enters the menu; the bot listens from then on.
        m_engine->RunFrames(1);
        bot.Attach();
        while (!bot.Done())
        {
            bot.Tick();
            if (m_frameObserver)
                m_frameObserver(false);
            m_engine->RunFrames(1);
            if (m_frameObserver)
                m_frameObserver(true);
        }
        int won = 0, lost = 0, unfinished = 0;
        for (const AutoplayLevelResult& level : bot.Results())
        {
            if (!level.Finished)
                ++unfinished;
            else if (level.Won)
                ++won;
            else
                ++lost;
        }
        const int played = static_cast<int>(bot.Results().size());
        std::printf("played %d level%s: %d won, %d lost, %d unfinished\n", played, played == 1 ? "" : "s", won, lost,
                    unfinished);
        // A level that never ended, or a screen that never let the bot on, is a fault of the game,
        // not of the bot's luck.
        return unfinished > 0 || played < m_options.Levels ? 1 : 0;
    }
}

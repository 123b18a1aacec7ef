/*
 * Turns a pointer release into a routine that pictures the listed models one after another. Update
 * starts the run; the routine makes sure the output folder exists, then for each model replaces
 * the holder's children with a fresh copy, gives effects and animation time to start, and hands
 * the main camera to CaptureScreenshot. Game frames pass at each co_await, so objects are held as
 * references and resolved again close to their use. The folder name is shared by all instances,
 * while the two counters belong to one component and add up over its runs.
 */
#include "tools/IconCapture.h"

#include "engine/anim/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "tools/CaptureScreenshot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace
{
    // The window hands the right mouse button over as pointer 1.
    constexpr int c_SecondaryButton = 1;

    // Built on first use, so it does not depend on the order of static initialisation; the getter
    // and the setter work on this one string.
    std::string& Folder()
    {
        static std::string s_folder = IconCapture::c_DefaultFolder;
        return s_folder;
    }
}

const std::string& IconCapture::ScreenshotsFolder()
{
    return Folder();
}

void IconCapture::SetScreenshotsFolder(std::string folder)
{
    Folder() = folder.empty() ? std::string(c_DefaultFolder) : std::move(folder);
}

std::string IconCapture::FilePath(const std::string& folder, const std::string& copyName,
                                  std::chrono::system_clock::time_point when)
{
    const auto sinceEpoch = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    std::time_t whole = static_cast<std::time_t>(seconds.count());
    // Before 1970 the remainder is negative; borrow a second so the clock reads forward.
    if (millis < 0)
    {
        // For example, 0.25 s before the epoch splits into 0 s and -250 ms, which becomes -1 s and
        // 750 ms.
        millis += 1000;
        --whole;
    }
    std::tm local{};
    localtime_r(&whole, &local);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return folder + "/" + copyName + "-" + stamp + ".png";
}

void IconCapture::Update()
{
    for (const engine::PointerEvent& e : engine::Input::FrameEvents())
    {
        if (e.Type == engine::PointerEventType::Up && e.PointerId == c_SecondaryButton)
            StartRoutine("CaptureScreenshots", CaptureScreenshots());
    }
}

engine::Routine IconCapture::CaptureScreenshots()
{
    co_await engine::NextFrame{};
    engine::Log::Info("STARTING CAPTURE");
    engine::Ref<engine::Camera> cam = engine::Camera::Main();
    // A copy, so changing the folder during the waits affects later runs and not this one.
    const std::string folder = ScreenshotsFolder();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
    {
        // This call resets ec, so the test below sees its own result and not an error left by
        // is_directory.
        std::filesystem::create_directories(folder, ec);
        if (ec)
        {
            engine::Log::Error("[IconCapture] cannot create the folder " + folder + ": " + ec.message());
            // No picture can be made without the folder, so the whole list counts as failed: three
            // models add 3.
            m_failed += static_cast<int>(ModelsList.size());
            co_return;
        }
    }

    for (const engine::Ref<engine::GameObject>& model : ModelsList)
    {
        engine::Transform* holder = ModelTransform.Get();
        if (!holder || !model)
        {
            engine::Log::Error(std::string("[IconCapture] ") + (holder ? "a model of ModelsList is missing"
                                                                       : "ModelTransform is not set"));
            ++m_failed;
            continue;
        }
        // Clears every child of the holder, not just the previous copy. The last copy of a run
        // stays in place until another run comes here.
        for (engine::Transform* child : holder->Children())
            engine::Destroy(&child->GetGameObject());
        engine::Ref<engine::GameObject> copy = engine::Instantiate(*model, holder);
        co_await engine::WaitSeconds{0.5f};

        // Without a child under ParticlesTransform both the effects and their delay are skipped,
        // even if that object carries a particle system itself.
        if (engine::Transform* particles = ParticlesTransform.Get(); particles && particles->GetChildCount() > 0)
        {
            for (engine::ParticleSystem* system : particles->GetGameObject().GetComponentsInChildren<engine::ParticleSystem>())
                system->Play(false);
            co_await engine::WaitSeconds{ParticleDelay};
        }

        if (copy && !Anim.empty())
        {
            if (engine::Animator* animator = copy->GetComponentInChildren<engine::Animator>())
            {
                animator->Play(Anim);
                co_await engine::NextFrame{};
            }
        }

        // The copy may have gone during the waits; the template's name then stands in.
        const std::string path =
            FilePath(folder, copy ? copy->GetName() : model->GetName(), std::chrono::system_clock::now());
        bool written = false;
        // No wait lies between this lookup and the capture, so the pointer is not held across
        // frames.
        if (engine::Camera* camera = cam.Get())
        {
            written = UseSimple ? CaptureScreenshot::SimpleCaptureTransparentScreenshot(*camera, Width, Height, path)
                                : CaptureScreenshot::CaptureTransparentScreenshot(*camera, Width, Height, path);
        }
        else
        {
            engine::Log::Error("[IconCapture] no main camera to capture " + path);
        }
        if (written)
        {
            ++m_written;
            engine::Log::Info("Capture done : " + path);
        }
        else
        {
            ++m_failed;
        }
        co_await engine::WaitSeconds{0.5f};
    }
    engine::Log::Info("Screenshots complete");
}

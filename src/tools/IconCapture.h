#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Transform.h"

#include <chrono>
#include <string>
#include <vector>

/// Makes icon pictures of models: each release of the secondary mouse button starts a run that
/// places a copy of every model of `ModelsList` in turn under `ModelTransform`, plays the effects
/// under `ParticlesTransform` and the animation `Anim`, and captures the main camera into a
/// transparent PNG file "<copy name>-yyyy-MM-dd_HH-mm-ss-fff.png" in the screenshots folder. File
/// names carry the local wall-clock time, the one place a tool reads it: repeated runs never
/// overwrite each other. Waits are in game time. A missing part (the holder, a model, the
/// camera) or a picture that cannot be written is logged and counted in `FailedCaptures`, and the
/// run goes on with the next model; the icons command then exits with status 1.
class IconCapture : public engine::Behaviour
{
public:
    /// The folder captures go to unless a command names another. [Default: "Screenshots"]
    static constexpr const char* c_DefaultFolder = "Screenshots";

    /// One render over a transparent background instead of two over black and white. [Default: false]
    bool UseSimple = false;
    /// [Units: px] [Default: 256]
    int Width = 256;
    /// [Units: px] [Default: 256]
    int Height = 256;
    /// Time between starting the particle effects and the capture. [Units: s] [Default: 0.1]
    float ParticleDelay = 0.1f;
    /// The models to capture, in order (templates).
    std::vector<engine::Ref<engine::GameObject>> ModelsList;
    /// Where each model copy is placed, as its child.
    engine::Ref<engine::Transform> ModelTransform;
    /// Holds the particle effects played before each capture.
    engine::Ref<engine::Transform> ParticlesTransform;
    /// Animation state played on each model before the capture; empty for none. [Default: "Idle"]
    std::string Anim = "Idle";

    /// Starts a run when the secondary mouse button was released in this frame.
    void Update() override;
    /// One capture run over the whole model list.
    engine::Routine CaptureScreenshots();

    /// Pictures that could not be made or written, over every run of this component.
    int FailedCaptures() const { return m_failed; }
    /// Pictures written, over every run of this component.
    int WrittenCaptures() const { return m_written; }

    /// The folder captures go to (relative paths are from the working directory).
    static const std::string& ScreenshotsFolder();
    static void SetScreenshotsFolder(std::string folder);
    /// "<folder>/<copyName>-yyyy-MM-dd_HH-mm-ss-fff.png" for the local time of `when`.
    static std::string FilePath(const std::string& folder, const std::string& copyName,
                                std::chrono::system_clock::time_point when);

    static void Reflect(engine::TypeBuilder<IconCapture>& b)
    {
        b.Field("UseSimple", &IconCapture::UseSimple);
        b.Field("Width", &IconCapture::Width);
        b.Field("Height", &IconCapture::Height);
        b.Field("ParticleDelay", &IconCapture::ParticleDelay);
        b.Field("ModelsList", &IconCapture::ModelsList);
        b.Field("ModelTransform", &IconCapture::ModelTransform);
        b.Field("ParticlesTransform", &IconCapture::ParticlesTransform);
        b.Field("Anim", &IconCapture::Anim);
    }

private:
    int m_failed = 0;
    int m_written = 0;
};

/*
 * Tests a tool that copies model templates one after another into a holder, waits, and writes a
 * picture of each to a folder. The fixture builds the scene and points the tool at a temporary
 * folder. Tests start the capture routine by name or through a mouse release, then run frames
 * until no such routine is left and inspect files, counters and log. Frame counts stand in for the
 * routine's waits, so the timing tests depend on the fixed step of the headless engine. File
 * naming is tested apart, with chosen time zones.
 */
#include "tools/IconCapture.h"

#include "ToolsTestSupport.h"

#include "engine/anim/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/scene/GameObject.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // The variations that change the routine's waits: an effect to play, an animator on each
    // model, and the state to play, where an empty name means none.
    struct ModelSetup
    {
        bool Particles = false;
        bool Animator = false;
        const char* Anim = "Idle";
    };

    /// A camera, the model holder, the effects holder and a capture tool over three model
    /// templates ("Crate", "Grunt", "Rock"), writing into a temporary folder.
    class IconCaptureTest : public toolstest::ToolsTest
    {
    protected:
        // The base set-up comes first, because the component types have to be registered before a
        // test builds its scene.
        void SetUp() override
        {
            toolstest::ToolsTest::SetUp();
            m_folder = TempPath("Screenshots");
            IconCapture::SetScreenshotsFolder(m_folder);
        }
        void TearDown() override
        {
            // The folder is static and would outlive the test; the default-folder test below reads
            // it and expects the original value.
            IconCapture::SetScreenshotsFolder(IconCapture::c_DefaultFolder);
            toolstest::ToolsTest::TearDown();
        }

        // Assembles the scene but starts nothing. The models go into the template scene, so what
        // appears under the holder during a run is a copy made by the tool.
        IconCapture* Build(const ModelSetup& setup)
        {
            AddCamera({0, 1, -4});
            engine::GameObject* holder = m_engine->GetScene().CreateGameObject("ModelHolder");
            engine::GameObject* particles = m_engine->GetScene().CreateGameObject("Particles");
            if (setup.Particles)
            {
                engine::GameObject* effect = m_engine->GetScene().CreateGameObject("Sparkle", &particles->GetTransform());
                m_effect = effect->AddComponent<engine::ParticleSystem>();
                // The effect is kept silent here, so finding it playing after a run shows that the
                // tool started it.
                m_effect->Main().PlayOnAwake = false;
                m_effect->Stop();
            }
            auto* capture = m_engine->GetScene().CreateGameObject("IconCapture")->AddComponent<IconCapture>();
            capture->ModelTransform = &holder->GetTransform();
            capture->ParticlesTransform = &particles->GetTransform();
            capture->Anim = setup.Anim;
            for (const char* name : {"Crate", "Grunt", "Rock"})
            {
                engine::GameObject* model = m_engine->GetTemplates().CreateGameObject(name);
                auto* mesh = model->AddComponent<engine::MeshRenderer>();
                mesh->SetMaterial(std::make_shared<engine::Material>(engine::Color(0.8f, 0.5f, 0.2f, 1.0f)));
                if (setup.Animator)
                {
                    // The animator sits on a child, as the tests look it up through
                    // GetComponentInChildren. "Rest" is added first and is the state the animator
                    // stays in when nothing is played.
                    auto* animator =
                        m_engine->GetTemplates().CreateGameObject("Body", &model->GetTransform())->AddComponent<engine::Animator>();
                    animator->AddState({"Rest"});
                    animator->AddState({"Idle"});
                }
                capture->ModelsList.emplace_back(model);
            }
            m_holder = &holder->GetTransform();
            return capture;
        }

        /// Runs frames until the run is over; returns the frame of each written capture.
        std::vector<int> RunToEnd(IconCapture& capture)
        {
            std::vector<int> frames;
            // The bound of 600 stops a routine that never finishes from hanging the test. Frames
            // count from 1, and the loop ends as soon as no run is active, so with two overlapping
            // runs it waits for both.
            for (int frame = 1; frame < 600 && capture.RunningRoutineCount("CaptureScreenshots") > 0; ++frame)
            {
                const int before = capture.WrittenCaptures();
                m_engine->RunFrames(1);
                // A frame is recorded once, even if several captures were written during it.
                if (capture.WrittenCaptures() > before)
                    frames.push_back(frame);
            }
            return frames;
        }

        std::vector<fs::path> Files() const
        {
            std::vector<fs::path> files;
            // A run that could not create its folder gives an empty list here instead of an
            // exception from the iterator.
            if (fs::is_directory(m_folder))
            {
                for (const auto& entry : fs::directory_iterator(m_folder))
                    files.push_back(entry.path());
            }
            // Directory order is unspecified. Sorting by path gives Crate, Grunt, Rock, which is
            // also the order in which the models were added.
            std::sort(files.begin(), files.end());
            return files;
        }

        std::string m_folder;
        engine::Transform* m_holder = nullptr;
        engine::ParticleSystem* m_effect = nullptr;
        engine::LogCapture m_log;
    };

    struct TimingCase
    {
        const char* Name;
        ModelSetup Setup;
        // Frames between two captures. Half a second before and half a second after make 30 + 30 =
        // 60; an effect's 0.1 s delay adds 6 and playing an animation adds 1.
        int FramesPerModel;
    };

    class CaptureTiming : public IconCaptureTest, public ::testing::WithParamInterface<TimingCase>
    {
    };
}

TEST_F(IconCaptureTest, ThreeModelsGiveThreePicturesNamedAfterTheirCopies)
{
    IconCapture* capture = Build({});
    // With the folder gone, the pictures can only be found if the run creates it.
    fs::remove_all(m_folder);
    capture->StartRoutine("CaptureScreenshots", capture->CaptureScreenshots());
    EXPECT_EQ(RunToEnd(*capture).size(), 3u);
    EXPECT_EQ(capture->FailedCaptures(), 0);

    const std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 3u);
    // The model name is followed by date, time and a three-digit millisecond part. The copy's name
    // has no suffix, or the expression would not match.
    const std::regex name(R"((Crate|Grunt|Rock)-\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.png)");
    const char* order[] = {"Crate", "Grunt", "Rock"};
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_TRUE(std::regex_match(files[i].filename().string(), name)) << files[i];
        EXPECT_EQ(files[i].filename().string().rfind(order[i], 0), 0u) << files[i];
        engine::PixelBuffer pixels;
        std::string error;
        ASSERT_TRUE(engine::Png::Read(files[i].string(), pixels, error)) << error;
        EXPECT_EQ(pixels.Width, 256);
        EXPECT_EQ(pixels.Height, 256);
        EXPECT_TRUE(m_log.Contains("Capture done : " + files[i].string(), engine::LogLevel::Info));
    }
    EXPECT_TRUE(m_log.Contains("STARTING CAPTURE", engine::LogLevel::Info));
    EXPECT_TRUE(m_log.Contains("Screenshots complete", engine::LogLevel::Info));
    // Only the last model's copy stays in the holder.
    m_engine->RunFrames(1);
    ASSERT_EQ(m_holder->GetChildCount(), 1);
    EXPECT_EQ(m_holder->GetChild(0)->GetGameObject().GetName(), "Rock");
}

TEST_P(CaptureTiming, EachModelTakesHalfASecondTwiceWithTheParticleAndAnimationWaits)
{
    const TimingCase& c = GetParam();
    IconCapture* capture = Build(c.Setup);
    capture->StartRoutine("CaptureScreenshots", capture->CaptureScreenshots());
    const std::vector<int> frames = RunToEnd(*capture);
    // The indexing below needs three entries, so a short run stops the test here.
    ASSERT_EQ(frames.size(), 3u);
    // One frame before the run starts, then the waits before the first capture.
    EXPECT_EQ(frames[0], 1 + c.FramesPerModel - 30);
    EXPECT_EQ(frames[1] - frames[0], c.FramesPerModel);
    EXPECT_EQ(frames[2] - frames[1], c.FramesPerModel);
    if (c.Setup.Particles)
    {
        EXPECT_TRUE(m_effect->IsPlaying());
    }
    // An empty animation name is left out, as no state is asked for then; the next test covers
    // that case.
    if (c.Setup.Animator && *c.Setup.Anim)
    {
        auto* animator = m_holder->GetChild(0)->GetGameObject().GetComponentInChildren<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(animator->CurrentStateName(), c.Setup.Anim);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureTiming,
    ::testing::Values(TimingCase{"PlainModels", {false, false, "Idle"}, 60},
                      TimingCase{"ParticlesAddTheirDelay", {true, false, "Idle"}, 66},
                      TimingCase{"AnimationAddsAFrame", {false, true, "Idle"}, 61},
                      TimingCase{"EmptyAnimPlaysNothing", {false, true, ""}, 60},
                      TimingCase{"EverythingAtOnce", {true, true, "Idle"}, 67}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.Name); });

// Without an animation name the animator must stay in its first state, "Rest", even though an
// "Idle" state exists.
TEST_F(IconCaptureTest, EmptyEffectsHolderSkipsTheParticleWaitAndAnimatorStaysPut)
{
    IconCapture* capture = Build({false, true, ""});
    capture->StartRoutine("CaptureScreenshots", capture->CaptureScreenshots());
    RunToEnd(*capture);
    auto* animator = m_holder->GetChild(0)->GetGameObject().GetComponentInChildren<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->CurrentStateName(), "Rest");
}

// Button 0 is the primary and 1 the secondary. The steps rule out a primary release and a
// secondary press before a secondary release starts the routine.
TEST_F(IconCaptureTest, OnlyASecondaryButtonReleaseStartsARunAndEachReleaseStartsAnother)
{
    IconCapture* capture = Build({});
    engine::Input::QueueRelease({10, 10}, 0);
    m_engine->RunFrames(1);
    EXPECT_EQ(capture->RunningRoutineCount("CaptureScreenshots"), 0);
    engine::Input::QueuePress({10, 10}, 1);
    m_engine->RunFrames(1);
    EXPECT_EQ(capture->RunningRoutineCount("CaptureScreenshots"), 0);
    engine::Input::QueueRelease({10, 10}, 1);
    m_engine->RunFrames(1);
    EXPECT_EQ(capture->RunningRoutineCount("CaptureScreenshots"), 1);
    // The second release arrives while the first run is still waiting. Both go on side by side,
    // which gives 2 * 3 = 6 captures.
    engine::Input::QueueRelease({10, 10}, 1);
    m_engine->RunFrames(1);
    EXPECT_EQ(capture->RunningRoutineCount("CaptureScreenshots"), 2);
    RunToEnd(*capture);
    EXPECT_EQ(capture->WrittenCaptures(), 6);
}

TEST_F(IconCaptureTest, AFolderThatCannotBeMadeEndsTheRunWithAnError)
{
    IconCapture* capture = Build({});
    // Ordinary folders cannot be created under /proc, so writing fails whatever rights the test
    // runs with. This replaces the temporary folder chosen in the set-up.
    IconCapture::SetScreenshotsFolder("/proc/spellsling-icons");
    capture->StartRoutine("CaptureScreenshots", capture->CaptureScreenshots());
    RunToEnd(*capture);
    EXPECT_EQ(capture->WrittenCaptures(), 0);
    // One failure is counted for each of the three models, and the closing success line stays out
    // of the log.
    EXPECT_EQ(capture->FailedCaptures(), 3);
    EXPECT_TRUE(m_log.Contains("/proc/spellsling-icons", engine::LogLevel::Error));
    EXPECT_FALSE(m_log.Contains("Screenshots complete"));
}

namespace
{
    struct NameCase
    {
        const char* Zone;
        int64_t EpochMilliseconds;
        const char* Expected;
    };

    // These cases change the TZ variable of the whole process, so the fixture saves it and puts it
    // back for later tests.
    class IconFileName : public ::testing::TestWithParam<NameCase>
    {
    protected:
        void SetUp() override
        {
            const char* tz = std::getenv("TZ");
            // Unset and empty are different states of TZ. The flag lets the tear-down remove the
            // variable instead of leaving an empty one. The text is copied because a later setenv
            // may invalidate the pointer.
            m_hadZone = tz != nullptr;
            if (tz)
                m_zone = tz;
        }
        void TearDown() override
        {
            if (m_hadZone)
                setenv("TZ", m_zone.c_str(), 1);
            else
                unsetenv("TZ");
            // The C library keeps its own copy of the zone rules, so changing the variable takes
            // reliable effect only after tzset.
            tzset();
        }
        bool m_hadZone = false;
        std::string m_zone;
    };
}

TEST_P(IconFileName, ReadsTheLocalTimeToTheMillisecond)
{
    const NameCase& c = GetParam();
    setenv("TZ", c.Zone, 1);
    tzset();
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(c.EpochMilliseconds));
    EXPECT_EQ(IconCapture::FilePath("Screenshots", "Grunt", when), c.Expected);
}

// The cases cover zero padding (045 and 000) and the last millisecond before a new year. In POSIX
// notation the sign is reversed, so "JST-9" is ahead of UTC: 07:08 becomes 16:08 on the same day,
// while 23:59 on 31 December becomes 08:59 on 1 January.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconFileName,
    ::testing::Values(NameCase{"UTC0", 1709622489045, "Screenshots/Grunt-2024-03-05_07-08-09-045.png"},
                      NameCase{"UTC0", 946684799999, "Screenshots/Grunt-1999-12-31_23-59-59-999.png"},
                      NameCase{"UTC0", 1767225600000, "Screenshots/Grunt-2026-01-01_00-00-00-000.png"},
                      // Nine hours east of UTC the same instant is the next morning.
                      NameCase{"JST-9", 1709622489045, "Screenshots/Grunt-2024-03-05_16-08-09-045.png"},
                      NameCase{"JST-9", 946684799999, "Screenshots/Grunt-2000-01-01_08-59-59-999.png"}));

TEST(IconCapture, DefaultFolderIsScreenshotsBelowTheWorkingDirectory)
{
    EXPECT_EQ(IconCapture::ScreenshotsFolder(), "Screenshots");
    // Built without a scene or engine, so the values checked are the plain member defaults.
    IconCapture capture;
    EXPECT_FALSE(capture.UseSimple);
    EXPECT_EQ(capture.Width, 256);
    EXPECT_EQ(capture.Height, 256);
    EXPECT_FLOAT_EQ(capture.ParticleDelay, 0.1f);
    EXPECT_EQ(capture.Anim, "Idle");
}

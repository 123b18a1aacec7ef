/*
 * Exercises the mixer without a sound device and the Ogg decoder on real and broken input. The
 * mixer tests open the offline output, start generated tones and move time on by calling Update,
 * then read the peak, the mixed samples or the list of active voices. Audio is one static object
 * shared by all tests, so the fixture opens it before each one and closes it afterwards. The
 * decoder tests need none of that and run without the fixture.
 */
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using engine::Audio;
using engine::AudioBus;
using engine::PlaySettings;

namespace
{
    constexpr float c_Pi = 3.14159265f;

    /// A sine tone, mono 16-bit, at full scale times `level`.
    engine::AudioClip Tone(float seconds, float hz = 440.0f, float level = 0.5f, int rate = 44100)
    {
        engine::AudioClip clip;
        clip.Channels = 1;
        clip.SampleRate = rate;
        // Two seconds at 44100 Hz make 88200 samples, and 0.1 seconds make 4410.
        const int n = static_cast<int>(seconds * static_cast<float>(rate));
        clip.Samples.resize(static_cast<size_t>(n));
        // A level of 0.5 peaks near 16383; a level above 1 would leave the range of a 16-bit
        // sample.
        for (int i = 0; i < n; ++i)
            clip.Samples[static_cast<size_t>(i)] =
                static_cast<int16_t>(level * 32767.0f * std::sin(2.0f * c_Pi * hz * static_cast<float>(i) / static_cast<float>(rate)));
        return clip;
    }

    /// Mean square of one channel of the last mix block (0 left, 1 right).
    float ChannelEnergy(int channel)
    {
        int frames = 0;
        // LastMix returns interleaved stereo and sets the frame count, so frame i has its left
        // sample at 2i and its right one at 2i + 1.
        const float* mix = Audio::LastMix(frames);
        double sum = 0.0;
        for (int i = 0; i < frames; ++i)
            sum += static_cast<double>(mix[i * 2 + channel]) * mix[i * 2 + channel];
        // With no frames mixed the result is zero, which avoids dividing by zero.
        return frames > 0 ? static_cast<float>(sum / frames) : 0.0f;
    }

    /// The offline output, opened afresh for every test, with one long tone and one short one.
    class AudioTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Audio::SetSoundActive(true);
            // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
            // an open output and two valid clips.
            ASSERT_TRUE(Audio::OpenOffline());
            // Clips are added after opening, since AddClip gives -1 when there is no output.
            m_long = Audio::AddClip("long", Tone(2.0f));
            m_short = Audio::AddClip("short", Tone(0.1f, 880.0f));
            ASSERT_GE(m_long, 0);
            ASSERT_GE(m_short, 0);
            // The listener stands at the origin and looks along +z with +y up, which the tests of
            // side and distance depend on.
            Audio::SetListener(engine::Vector3(0.0f), engine::Vector3(0.0f, 0.0f, 1.0f), engine::Vector3(0.0f, 1.0f, 0.0f));
        }
        void TearDown() override
        {
            Audio::Close();
            // The switch is static state, so it is turned back on in case a test ended with sound
            // off.
            Audio::SetSoundActive(true);
        }

        /// One 1/60 s frame of mixing on the engine's clock.
        static float Frame() { Audio::Update(1.0f / 60.0f); return Audio::LastPeak(); }

        // A voice that is no longer active yields a default VoiceInfo, so a test that needs the
        // voice to be alive must ask IsPlaying as well.
        static engine::VoiceInfo Info(engine::VoiceId id)
        {
            engine::VoiceInfo infos[Audio::c_VoiceCount];
            const int n = Audio::ActiveVoices(infos, Audio::c_VoiceCount);
            for (int i = 0; i < n; ++i)
            {
                if (infos[i].Id == id)
                    return infos[i];
            }
            return {};
        }

        // -1 is also what AddClip returns on failure, so an unset id counts as no clip.
        engine::AudioClipId m_long = -1;
        engine::AudioClipId m_short = -1;
    };
}

TEST_F(AudioTest, PlayedSoundIsHeardUntilItEndsAndItsVoiceIsFreed)
{
    EXPECT_FLOAT_EQ(Frame(), 0.0f) << "silence before anything plays";
    PlaySettings settings;
    settings.Bus = AudioBus::Ui;
    const engine::VoiceId voice = Audio::Play(m_short, settings);
    ASSERT_NE(voice, 0u);
    EXPECT_GT(Frame(), 0.1f);
    EXPECT_EQ(Audio::StartCount(m_short), 1);

    // With the frame above this makes 11 frames, about 0.18 seconds, against a sound of 0.1.
    for (int i = 0; i < 10; ++i)
        Frame(); // 0.1 s of sound is over well within these
    EXPECT_FALSE(Audio::IsPlaying(voice));
    // The return value is the number of active voices even when there is no buffer to fill.
    EXPECT_EQ(Audio::ActiveVoices(nullptr, 0), 0);
    EXPECT_FLOAT_EQ(Frame(), 0.0f);
}

TEST_F(AudioTest, GainIsTheSoundsTimesItsBus)
{
    Audio::SetBusGain(AudioBus::World, 0.5f);
    PlaySettings settings;
    settings.Gain = 0.6f;
    const engine::VoiceId world = Audio::Play(m_long, settings);
    settings.Bus = AudioBus::Ui;
    const engine::VoiceId ui = Audio::Play(m_long, settings);

    // The world sound gets 0.6 times its bus gain of 0.5, which is 0.3; the interface bus was left
    // alone, so the other keeps 0.6.
    EXPECT_FLOAT_EQ(Info(world).Gain, 0.3f);
    EXPECT_FLOAT_EQ(Info(ui).Gain, 0.6f);
    Frame();
    // Both voices play the same tone from the same moment, so their peaks add up. Stopping the
    // louder one must lower the peak.
    const float both = Audio::LastPeak();
    Audio::Stop(ui);
    Frame();
    EXPECT_LT(Audio::LastPeak(), both) << "the mix follows the gains";
}

TEST_F(AudioTest, SwitchedOffNothingStartsAndWhatPlayedStops)
{
    const engine::VoiceId before = Audio::Play(m_long, PlaySettings{});
    ASSERT_NE(before, 0u);
    Audio::SetSoundActive(false);

    EXPECT_FALSE(Audio::IsPlaying(before));
    // Voice id 0 means that nothing was started.
    EXPECT_EQ(Audio::Play(m_long, PlaySettings{}), 0u);
    EXPECT_EQ(Audio::StartCount(m_long), 1) << "the refused start is not counted";
    EXPECT_FLOAT_EQ(Frame(), 0.0f);

    Audio::SetSoundActive(true);
    EXPECT_NE(Audio::Play(m_long, PlaySettings{}), 0u);
    EXPECT_GT(Frame(), 0.1f);
}

TEST_F(AudioTest, PausedWorldIsSilentWhileTheInterfaceIsHeard)
{
    const engine::VoiceId world = Audio::Play(m_long, PlaySettings{});
    Frame();
    // A time scale of zero pauses the voices of the world bus and leaves them allocated, so they
    // can go on later.
    Audio::FollowTimeScale(0.0f);
    EXPECT_TRUE(Info(world).Paused);
    EXPECT_FLOAT_EQ(Frame(), 0.0f);

    PlaySettings ui;
    ui.Bus = AudioBus::Ui;
    Audio::Play(m_long, ui);
    EXPECT_GT(Frame(), 0.1f);

    // A world sound asked for during the pause waits; both are heard again on resuming.
    const engine::VoiceId waiting = Audio::Play(m_short, PlaySettings{});
    EXPECT_TRUE(Info(waiting).Paused);
    Audio::FollowTimeScale(1.0f);
    EXPECT_FALSE(Info(world).Paused);
    EXPECT_FALSE(Info(waiting).Paused);
    // Asked separately because a voice that had ended would give a default Info. Only a few frames
    // have been mixed, so the two-second tone cannot have run out.
    EXPECT_TRUE(Audio::IsPlaying(world)) << "it resumes where it stopped";
}

namespace
{
    struct ClockCase
    {
        float TimeScale;
        // The factor expected on a world sound's pitch at this time scale, before the sound's own
        // pitch is applied.
        float WorldPitch;
    };
    class AudioClockTest : public AudioTest, public ::testing::WithParamInterface<ClockCase>
    {
    };
}

TEST_P(AudioClockTest, WorldPitchFollowsTheClockAndTheInterfaceKeepsItsOwn)
{
    PlaySettings world;
    // A pitch other than 1 shows that the clock multiplies the sound's own pitch and does not
    // replace it: at a scale of 0.5 the result is 0.6.
    world.Pitch = 1.2f;
    const engine::VoiceId w = Audio::Play(m_long, world);
    PlaySettings ui;
    ui.Bus = AudioBus::Ui;
    const engine::VoiceId u = Audio::Play(m_long, ui);
    PlaySettings music;
    music.Bus = AudioBus::Music;
    const engine::VoiceId m = Audio::Play(m_long, music);

    Audio::FollowTimeScale(GetParam().TimeScale);

    EXPECT_NEAR(Info(w).Pitch, 1.2f * GetParam().WorldPitch, 1e-5f);
    EXPECT_FLOAT_EQ(Info(u).Pitch, 1.0f);
    EXPECT_FLOAT_EQ(Info(m).Pitch, 1.0f);
    // A sound started in the slow motion starts slowed.
    EXPECT_NEAR(Info(Audio::Play(m_short, PlaySettings{})).Pitch, GetParam().WorldPitch, 1e-5f);
}

// The last case falls below the floor, so the pitch stops at c_MinWorldPitch and does not follow
// the clock down to 0.1. Zero is absent because it pauses the world, which the test above covers.
INSTANTIATE_TEST_SUITE_P(TimeScales, AudioClockTest,
                         ::testing::Values(ClockCase{1.0f, 1.0f}, ClockCase{0.8f, 0.8f}, ClockCase{0.5f, 0.5f},
                                           ClockCase{0.1f, Audio::c_MinWorldPitch}));

TEST_F(AudioTest, TheOldestCopyGivesWayBeyondTheVoiceLimit)
{
    PlaySettings settings;
    settings.MaxVoices = 3;
    std::vector<engine::VoiceId> voices;
    for (int i = 0; i < 4; ++i)
        voices.push_back(Audio::Play(m_long, settings));

    EXPECT_EQ(Audio::VoicesOf(m_long), 3);
    EXPECT_FALSE(Audio::IsPlaying(voices[0]));
    EXPECT_TRUE(Audio::IsPlaying(voices[1]));
    EXPECT_TRUE(Audio::IsPlaying(voices[3]));
    // Starts are counted for good, so the copy that gave way is still included.
    EXPECT_EQ(Audio::StartCount(m_long), 4);
}

TEST_F(AudioTest, EveryVoiceBusyTheOldestNonMusicSoundGivesWay)
{
    PlaySettings music;
    music.Bus = AudioBus::Music;
    music.Loop = true;
    const engine::VoiceId loop = Audio::Play(m_long, music);
    PlaySettings settings;
    // The limit per clip is raised to the number of voices, so that only the shared pool can run
    // out.
    settings.MaxVoices = Audio::c_VoiceCount;
    engine::AudioClipId clip = Audio::AddClip("other", Tone(2.0f, 330.0f));
    const engine::VoiceId first = Audio::Play(clip, settings);
    // The music and the first sound already hold two voices, so c_VoiceCount - 2 more fill the
    // pool exactly. The music is the oldest of them all, which makes it the one to go if its bus
    // were not spared.
    for (int i = 0; i < Audio::c_VoiceCount - 2; ++i)
        Audio::Play(clip, settings);
    ASSERT_EQ(Audio::ActiveVoices(nullptr, 0), Audio::c_VoiceCount);

    const engine::VoiceId late = Audio::Play(m_short, settings);

    EXPECT_NE(late, 0u);
    EXPECT_TRUE(Audio::IsPlaying(loop)) << "the music keeps its voice";
    EXPECT_FALSE(Audio::IsPlaying(first));
}

TEST_F(AudioTest, WorldSoundIsHeardFromItsSide)
{
    PlaySettings settings;
    settings.Spatial = true;
    settings.Position = engine::Vector3(3.0f, 0.0f, 0.0f); // +x is the right in this world
    Audio::Play(m_long, settings);
    Frame();
    Frame();
    // Energy is the square of amplitude, so twice the energy means the right side is about 1.4
    // times as loud in amplitude.
    EXPECT_GT(ChannelEnergy(1), 2.0f * ChannelEnergy(0));

    // The first tone lasts two seconds and would still sound on the right, so it is stopped before
    // the left side is measured.
    Audio::StopBus(AudioBus::World);
    settings.Position = engine::Vector3(-3.0f, 0.0f, 0.0f);
    Audio::Play(m_long, settings);
    Frame();
    Frame();
    EXPECT_GT(ChannelEnergy(0), 2.0f * ChannelEnergy(1));
}

TEST_F(AudioTest, FarSoundIsQuieterThanANearOne)
{
    PlaySettings settings;
    settings.Spatial = true;
    settings.Position = engine::Vector3(0.0f, 0.0f, 2.0f);
    Audio::Play(m_long, settings);
    Frame();
    Frame();
    const float near = Audio::LastPeak();
    Audio::StopBus(AudioBus::World);
    // Straight ahead like the near sound, so only the distance differs: 40 against 2.
    settings.Position = engine::Vector3(0.0f, 0.0f, 40.0f);
    Audio::Play(m_long, settings);
    Frame();
    Frame();
    EXPECT_LT(Audio::LastPeak(), near * 0.3f);
}

TEST_F(AudioTest, NothingPlaysWithoutAnOutputOrForAnUnknownClip)
{
    EXPECT_EQ(Audio::Play(-1, PlaySettings{}), 0u);
    EXPECT_EQ(Audio::Play(99, PlaySettings{}), 0u);
    // Clip 0 is refused afterwards for want of an output. TearDown closes once more, so Close has
    // to accept a second call.
    Audio::Close();
    EXPECT_STREQ(Audio::OutputName(), "none");
    EXPECT_EQ(Audio::Play(0, PlaySettings{}), 0u);
    EXPECT_EQ(Audio::AddClip("late", Tone(0.1f)), -1);
}

// ---- Decoding -----------------------------------------------------------------------------------

TEST(AudioClipTest, EveryShippedSoundDecodesToMonoOrStereoSamples)
{
    // Counted so that an empty folder fails the test instead of passing with nothing checked.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SPELLSLING_CONTENT_DIR "/sounds"))
    {
        if (entry.path().extension() != ".ogg")
            continue;
        ++count;
        engine::AudioClip clip;
        std::string error;
        ASSERT_TRUE(engine::DecodeOggFile(entry.path().string(), clip, error)) << error;
        EXPECT_EQ(clip.Channels, 1) << entry.path() << ": the world's sounds must be mono to be placed";
        EXPECT_GT(clip.Duration(), 0.03f) << entry.path();
        EXPECT_LT(clip.Duration(), 10.0f) << entry.path();
    }
    EXPECT_GT(count, 0) << "no sound files found";
}

TEST(AudioClipTest, BrokenFilesAreRefusedWithTheirName)
{
    engine::AudioClip clip;
    std::string error;
    EXPECT_FALSE(engine::DecodeOggFile("/nonexistent/boom.ogg", clip, error));
    EXPECT_NE(error.find("/nonexistent/boom.ogg: cannot be read"), std::string::npos) << error;

    // The data starts with the marker of an Ogg page, so the marker alone must not be enough for
    // the decoder to accept it.
    const std::vector<uint8_t> junk = {'O', 'g', 'g', 'S', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(engine::DecodeOggMemory(junk, "junk.ogg", clip, error));
    EXPECT_NE(error.find("junk.ogg: not an Ogg Vorbis stream"), std::string::npos) << error;
    EXPECT_FALSE(engine::DecodeOggMemory({}, "empty.ogg", clip, error));
    EXPECT_NE(error.find("empty.ogg: the file is empty"), std::string::npos) << error;
}

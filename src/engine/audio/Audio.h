#pragma once

#include "engine/math/Math.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine
{
    struct AudioClip;

    /// Which group a sound belongs to. The world's sounds follow the game clock (they pause at time
    /// scale 0 and drop in pitch in slow motion); the UI's and the music do not.
    enum class AudioBus
    {
        World,
        Ui,
        Music,
    };

    /// Handle of a loaded sound; -1 is none.
    using AudioClipId = int;
    /// Handle of one playing sound; 0 is none. A handle goes stale when its voice is reused.
    using VoiceId = uint32_t;

    /// How one sound is started.
    struct PlaySettings
    {
        AudioBus Bus = AudioBus::World;
        /// [Range: 0 to 1] [Default: 1]
        float Gain = 1.0f;
        /// Playback rate before the clock's effect: 0.5 an octave down. [Default: 1]
        float Pitch = 1.0f;
        /// Heard from `Position` in the world (mono clips only); otherwise straight at the listener.
        bool Spatial = false;
        Vector3 Position{0.0f};
        bool Loop = false;
        /// The most voices of this clip that play at once; the oldest gives way. [Default: 3]
        int MaxVoices = 3;
    };

    /// What a voice is doing, as the mixer holds it (gain and pitch are read back from the mixer).
    struct VoiceInfo
    {
        VoiceId Id = 0;
        AudioClipId Clip = -1;
        AudioBus Bus = AudioBus::World;
        bool Paused = false;
        bool Spatial = false;
        bool Loop = false;
        float Gain = 0.0f;
        float Pitch = 0.0f;
        Vector3 Position{0.0f};
    };

    /// The sound library, over OpenAL Soft. OpenAL Soft rather than SDL2_mixer because the game's
    /// sounds sit in a 3D world: it pans and attenuates a source by its place relative to the
    /// listener, changes a voice's pitch without resampling by hand, and its loopback device mixes
    /// into our own buffer on our own thread. That last one is the offline output: headless runs
    /// and tests mix exactly what a player would hear, one frame's worth at a time on the engine's
    /// clock, with no sound card, so a test can check what plays, at what gain and pitch, and
    /// whether anything is heard at all.
    ///
    /// Conventions: positions are world coordinates (left-handed, +z forward); the listener is
    /// placed by `SetListener`, normally from the main camera every frame. A fixed set of voices
    /// is made when the output opens, so starting a sound allocates nothing. Process-wide like the
    /// haptics library; main thread only.
    class Audio
    {
    public:
        /// Voices mixed at once.
        static constexpr int c_VoiceCount = 32;
        /// Rate of the offline mix. [Units: Hz]
        static constexpr int c_OfflineRate = 48000;
        /// Pitch of the world's sounds at the slowest time scales. [Default: 0.5]
        static constexpr float c_MinWorldPitch = 0.5f;

        /// Opens the default sound device. On failure (no sound card, no sound server) it falls back
        /// to the offline output, logs why and returns false.
        static bool OpenDevice();
        /// Opens the offline output: mixed by `Update` (or `Render`) into a buffer nobody hears.
        static bool OpenOffline();
        /// Closes the output; every loaded clip and voice goes with it.
        static void Close();
        static bool IsOpen();
        /// "none", "offline" or "device".
        static const char* OutputName();

        /// Decodes an Ogg Vorbis file into a clip named `name` (a second load of a name returns the
        /// first clip). -1 with `error` naming the file.
        static AudioClipId LoadClip(const std::string& name, const std::string& path, std::string& error);
        /// Makes a clip from samples already decoded.
        static AudioClipId AddClip(const std::string& name, const AudioClip& clip);
        /// The clip loaded under `name`, or -1.
        static AudioClipId FindClip(std::string_view name);
        static std::string_view ClipName(AudioClipId clip);
        /// [Units: s]
        static float ClipDuration(AudioClipId clip);

        /// Starts a clip. Returns 0 (and plays nothing) with sound switched off, no output, or an
        /// unknown clip. A world sound started while the world is paused waits for it to resume.
        static VoiceId Play(AudioClipId clip, const PlaySettings& settings);
        static void Stop(VoiceId voice);
        /// Stops every voice of a bus.
        static void StopBus(AudioBus bus);
        static bool IsPlaying(VoiceId voice);

        /// The global switch. Off stops everything and lets nothing start. [Default: true]
        static void SetSoundActive(bool active);
        static bool SoundActive();
        /// Gain of a whole bus. [Range: 0 to 1] [Default: 1]
        static void SetBusGain(AudioBus bus, float gain);

        /// Follows the game clock: time scale 0 pauses the world's voices, a slower clock lowers
        /// their pitch in proportion (down to `c_MinWorldPitch`). Called every frame.
        static void FollowTimeScale(float timeScale);
        static bool WorldPaused();
        /// The factor on every world voice's pitch.
        static float WorldPitch();

        /// Places the listener (the ears) in the world.
        static void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up);

        /// Frees the voices that have finished and, on the offline output, mixes `realSeconds` of
        /// sound. Called once a frame by the audio system.
        static void Update(float realSeconds);
        /// Offline output only: mixes `frames` stereo frames and returns their peak level (0 to 1).
        /// Used by tests and benchmarks; -1 on another output.
        static float Render(int frames);
        /// Peak level of the last offline mix. [Range: 0 to 1]
        static float LastPeak();
        /// The last block of the offline mix, stereo interleaved (left first); `frames` is its length.
        static const float* LastMix(int& frames);

        /// Voices now playing or waiting on the paused world, in voice order.
        static int ActiveVoices(VoiceInfo* out, int capacity);
        /// How many voices of `clip` are playing or waiting.
        static int VoicesOf(AudioClipId clip);
        /// Starts of `clip` since it was loaded (refused starts do not count).
        static int StartCount(AudioClipId clip);
    };
}

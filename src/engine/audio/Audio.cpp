/*
 * Plays decoded clips through OpenAL, either on a sound device or through a loopback device that
 * mixes into memory. An output has to be open before a clip is added, and a clip has to be added
 * before it is played. Playing takes one slot of a fixed pool, pushes the settings to that slot's
 * OpenAL source and returns an id that stops matching once the slot is released. Update, meant to
 * be called regularly, returns finished slots to the pool and drives the offline mix. Everything
 * lives in one shared state, which closing the output resets apart from the sound switch.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine
{
    namespace
    {
        // Stays None until an opening has fully succeeded. Only Offline needs Update to render;
        // with Device, OpenAL mixes by itself.
        enum class Output
        {
            None,
            Offline,
            Device,
        };

        // An entry's position in the clip list is its AudioClipId. Entries are only appended until
        // Close, so an id stays good for as long as the output is open.
        struct ClipEntry
        {
            std::string Name;
            ALuint Buffer = 0;
            float Duration = 0.0f;
            bool Mono = true;
            int Starts = 0;
        };

        // One slot of the pool. The source is made with the context and reused by one sound after
        // another, while the other fields describe the current sound.
        struct Voice
        {
            ALuint Source = 0;
            AudioClipId Clip = -1;
            AudioBus Bus = AudioBus::World;
            float Gain = 1.0f;
            float Pitch = 1.0f;
            bool Spatial = false;
            bool Loop = false;
            Vector3 Position{0.0f};
            bool Active = false;
            // Waiting on the paused world: started, but not yet (or no longer) heard.
            bool Held = false;
            // Taken from a running counter, not from a clock, so two sounds started in the same
            // frame still have an order. The smaller value is the older sound.
            uint64_t Started = 0;
            // Goes up each time the slot is taken, and survives Release so that the next sound
            // gets a different id.
            uint16_t Generation = 0;
        };

        // The mix runs at most this long per offline update; a longer frame is a stall, not sound.
        constexpr int c_MaxOfflineFrames = Audio::c_OfflineRate / 3;

        struct AudioState
        {
            Output Out = Output::None;
            ALCdevice* Device = nullptr;
            ALCcontext* Context = nullptr;
            LPALCRENDERSAMPLESSOFT RenderSamples = nullptr;
            std::vector<ClipEntry> Clips;
            std::array<Voice, Audio::c_VoiceCount> Voices{};
            // Indexed by the numeric value of AudioBus, so a bus with a value above 2 would need a
            // longer array.
            std::array<float, 3> BusGains{1.0f, 1.0f, 1.0f};
            std::vector<float> MixBuffer;
            // Frames owed to the offline mix but not yet rendered, including the fraction of a
            // frame.
            double OfflineCarry = 0.0;
            int LastMixFrames = 0;
            float LastPeak = 0.0f;
            float WorldPitch = 1.0f;
            bool WorldPaused = false;
            bool Active = true;
            uint64_t Serial = 0;
        };
        AudioState s_state;

        // OpenAL is right-handed with -z ahead; the world is left-handed with +z ahead.
        void ToAl(const Vector3& v, ALfloat out[3])
        {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = -v.z;
        }

        // The low 8 bits hold the slot index plus one and the generation sits above them, so 0 is
        // never a valid id. Slot 2 in generation 5 gives 5 * 256 + 3 = 1283. The index plus one
        // has to fit in 8 bits, which limits the pool to 255 voices.
        VoiceId MakeId(int index, uint16_t generation)
        {
            return (static_cast<uint32_t>(generation) << 8) | static_cast<uint32_t>(index + 1);
        }

        // Undoes MakeId: 1283 has low bits 3, so slot 2 is looked up, and its generation must
        // still be 5. Gives null for 0, for a released slot and for a slot since taken by another
        // sound.
        Voice* FindVoice(VoiceId id)
        {
            const int index = static_cast<int>(id & 0xFFu) - 1;
            if (index < 0 || index >= Audio::c_VoiceCount)
                return nullptr;
            Voice& v = s_state.Voices[static_cast<size_t>(index)];
            return v.Active && MakeId(index, v.Generation) == id ? &v : nullptr;
        }

        float BusGain(AudioBus bus) { return s_state.BusGains[static_cast<size_t>(bus)]; }

        // Multiplies from the voice's own gain every time, so repeated bus changes do not build
        // up: a voice at 0.5 on a bus at 0.4 is heard at 0.2.
        void ApplyGain(const Voice& v) { alSourcef(v.Source, AL_GAIN, v.Gain * BusGain(v.Bus)); }

        // Only the World bus follows the game clock: pitch 1.2 at world pitch 0.5 plays at 0.6,
        // while other buses keep 1.2. The floor keeps the value above zero, as OpenAL requires.
        void ApplyPitch(const Voice& v)
        {
            const float clock = v.Bus == AudioBus::World ? s_state.WorldPitch : 1.0f;
            alSourcef(v.Source, AL_PITCH, std::max(0.01f, v.Pitch * clock));
        }

        // Frees the slot but keeps its source and generation for the next sound. The source has to
        // be stopped before its buffer is detached, since OpenAL refuses to change the buffer of a
        // playing source.
        void Release(Voice& v)
        {
            alSourceStop(v.Source);
            alSourcei(v.Source, AL_BUFFER, 0);
            v.Active = false;
            v.Held = false;
            v.Clip = -1;
        }

        // A looping source does not stop by itself, so it stays until it is released explicitly.
        // Held voices are passed over because they wait for the world to resume.
        void ReleaseFinished()
        {
            for (Voice& v : s_state.Voices)
            {
                if (!v.Active || v.Held)
                    continue;
                // Starting from AL_STOPPED means a failed query frees the slot instead of keeping
                // it occupied for good.
                ALint state = AL_STOPPED;
                alGetSourcei(v.Source, AL_SOURCE_STATE, &state);
                if (state == AL_STOPPED)
                    Release(v);
            }
        }

        bool CreateContext(const ALCint* attributes)
        {
            s_state.Context = alcCreateContext(s_state.Device, attributes);
            if (!s_state.Context || !alcMakeContextCurrent(s_state.Context))
            {
                if (s_state.Context)
                    alcDestroyContext(s_state.Context);
                s_state.Context = nullptr;
                return false;
            }
            // With the reference distance of 4 and roll-off of 1 set below, gain beyond 4 units is
            // 4 / distance: half at 8 units, a quarter at 16.
            alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
            for (Voice& v : s_state.Voices)
            {
                alGenSources(1, &v.Source);
                // Everything heard within a few metres is at full level; further off it fades.
                alSourcef(v.Source, AL_REFERENCE_DISTANCE, 4.0f);
                alSourcef(v.Source, AL_ROLLOFF_FACTOR, 1.0f);
            }
            // The switch may have been turned off before this context existed, so it is applied
            // again here.
            alListenerf(AL_GAIN, s_state.Active ? 1.0f : 0.0f);
            // OpenAL keeps the first error until it is read, so one check covers all the set-up
            // above.
            return alGetError() == AL_NO_ERROR;
        }

        void CloseDevice()
        {
            if (s_state.Device)
                alcCloseDevice(s_state.Device);
            s_state.Device = nullptr;
        }
    }

    // ---- Output -------------------------------------------------------------------------------------

    bool Audio::OpenDevice()
    {
        Close();
        s_state.Device = alcOpenDevice(nullptr);
        if (s_state.Device && CreateContext(nullptr))
        {
            s_state.Out = Output::Device;
            return true;
        }
        Log::Warning("[Audio] no sound device could be opened; sound is mixed offline and not heard");
        CloseDevice();
        // The result is false even if the offline mixer starts, so IsOpen tells whether sounds can
        // be played, and this result only whether a device is in use.
        OpenOffline();
        return false;
    }

    bool Audio::OpenOffline()
    {
        Close();
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        {
            Log::Error("[Audio] OpenAL has no loopback device (ALC_SOFT_loopback); sound is off");
            return false;
        }
        // These are extension functions, so they are looked up at run time instead of being
        // linked.
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        s_state.RenderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        s_state.Device = openLoopback ? openLoopback(nullptr) : nullptr;
        // Render reads the mix as interleaved stereo floats, so the channel and type entries must
        // match the layout of MixBuffer. The final 0 ends the list.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, c_OfflineRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
        if (!s_state.Device || !s_state.RenderSamples || !CreateContext(attributes))
        {
            Log::Error("[Audio] the offline mixer could not be started; sound is off");
            CloseDevice();
            return false;
        }
        // Two floats per frame, enough for the largest chunk Render asks for in one go.
        s_state.MixBuffer.assign(static_cast<size_t>(c_MaxOfflineFrames) * 2, 0.0f);
        s_state.Out = Output::Offline;
        return true;
    }

    // Order matters: sources go before the buffers they may hold, because OpenAL does not delete a
    // buffer in use, and both go while the context is still current. The context follows, then the
    // device. Clip numbering and generations start over, so ids from before must not be kept.
    void Audio::Close()
    {
        if (s_state.Context)
        {
            for (Voice& v : s_state.Voices)
            {
                if (v.Source)
                {
                    alSourceStop(v.Source);
                    alDeleteSources(1, &v.Source);
                }
                v = Voice{};
            }
            for (ClipEntry& c : s_state.Clips)
                alDeleteBuffers(1, &c.Buffer);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(s_state.Context);
        }
        CloseDevice();
        const bool active = s_state.Active;
        // Bus gains, world pitch and the pause also return to their defaults. Both opening
        // functions come through here, so those values have to be set after opening.
        s_state = AudioState{};
        // The player's switch outlives the output (a test reopening it, a device lost and found).
        s_state.Active = active;
    }

    bool Audio::IsOpen() { return s_state.Out != Output::None; }

    const char* Audio::OutputName()
    {
        switch (s_state.Out)
        {
        case Output::Offline: return "offline";
        case Output::Device: return "device";
        default: return "none";
        }
    }

    // ---- Clips --------------------------------------------------------------------------------------

    AudioClipId Audio::LoadClip(const std::string& name, const std::string& path, std::string& error)
    {
        // The name decides, not the path: a name already loaded returns its id without reading the
        // file, even if the path differs.
        if (AudioClipId existing = FindClip(name); existing >= 0)
            return existing;
        AudioClip clip;
        if (!DecodeOggFile(path, clip, error))
            return -1;
        return AddClip(name, clip);
    }

    // Returns -1 with no output open or no samples. For a name already present it returns the
    // existing id and ignores the new samples.
    AudioClipId Audio::AddClip(const std::string& name, const AudioClip& clip)
    {
        if (!IsOpen() || clip.Samples.empty())
            return -1;
        if (AudioClipId existing = FindClip(name); existing >= 0)
            return existing;
        ClipEntry entry;
        entry.Name = name;
        entry.Duration = clip.Duration();
        entry.Mono = clip.Channels == 1;
        alGenBuffers(1, &entry.Buffer);
        // OpenAL copies the samples, so the caller may free the clip afterwards. The size is in
        // bytes over all channels: 1000 stereo frames are 2000 samples, or 4000 bytes.
        alBufferData(entry.Buffer, entry.Mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, clip.Samples.data(),
                     static_cast<ALsizei>(clip.Samples.size() * sizeof(int16_t)), clip.SampleRate);
        if (alGetError() != AL_NO_ERROR)
        {
            alDeleteBuffers(1, &entry.Buffer);
            Log::Error("[Audio] the mixer refused the samples of " + name);
            return -1;
        }
        s_state.Clips.push_back(std::move(entry));
        return static_cast<AudioClipId>(s_state.Clips.size()) - 1;
    }

    AudioClipId Audio::FindClip(std::string_view name)
    {
        for (size_t i = 0; i < s_state.Clips.size(); ++i)
        {
            if (s_state.Clips[i].Name == name)
                return static_cast<AudioClipId>(i);
        }
        return -1;
    }

    // The view points into the clip list, so use it before another clip is added or the output
    // closes. An unknown id gives an empty view.
    std::string_view Audio::ClipName(AudioClipId clip)
    {
        if (clip < 0 || clip >= static_cast<int>(s_state.Clips.size()))
            return {};
        return s_state.Clips[static_cast<size_t>(clip)].Name;
    }

    // Length at normal pitch; a voice with another pitch takes a different time to finish.
    float Audio::ClipDuration(AudioClipId clip)
    {
        if (clip < 0 || clip >= static_cast<int>(s_state.Clips.size()))
            return 0.0f;
        return s_state.Clips[static_cast<size_t>(clip)].Duration;
    }

    // ---- Voices -------------------------------------------------------------------------------------

    VoiceId Audio::Play(AudioClipId clip, const PlaySettings& settings)
    {
        // An id of 0 means nothing was started; Stop and IsPlaying accept it without effect.
        if (!s_state.Active || !IsOpen() || clip < 0 || clip >= static_cast<int>(s_state.Clips.size()))
            return 0;
        ClipEntry& entry = s_state.Clips[static_cast<size_t>(clip)];

        // The same sound piling up (a volley of hits) gives way oldest first; otherwise a free voice,
        // else the oldest sound that is not music.
        Voice* chosen = nullptr;
        // One pass gathers all the candidates. Copies of the same clip are counted on every bus,
        // while other clips are candidates only outside the Music bus.
        Voice* oldestSame = nullptr;
        Voice* free = nullptr;
        Voice* oldestOther = nullptr;
        int same = 0;
        for (Voice& v : s_state.Voices)
        {
            if (!v.Active)
            {
                if (!free)
                    free = &v;
                continue;
            }
            if (v.Clip == clip)
            {
                ++same;
                if (!oldestSame || v.Started < oldestSame->Started)
                    oldestSame = &v;
            }
            else if (v.Bus != AudioBus::Music && (!oldestOther || v.Started < oldestOther->Started))
            {
                oldestOther = &v;
            }
        }
        // The limit comes before free slots: with MaxVoices 3 and three copies active, the oldest
        // copy is replaced even if other slots are idle. A limit of 0 or less counts as 1. With
        // the pool full and the limit not reached, a copy of this clip still gives way before any
        // other sound.
        if (oldestSame && same >= std::max(1, settings.MaxVoices))
            chosen = oldestSame;
        else if (free)
            chosen = free;
        else
            chosen = oldestSame ? oldestSame : oldestOther;
        // Happens when every slot holds music from other clips; the new sound is dropped so that
        // the music goes on.
        if (!chosen)
            return 0;
        if (chosen->Active)
            Release(*chosen);

        Voice& v = *chosen;
        v.Active = true;
        v.Clip = clip;
        v.Bus = settings.Bus;
        // Out-of-range settings are corrected, not refused: a gain of 1.5 becomes 1, and a pitch
        // of 0 or below becomes 1.
        v.Gain = std::clamp(settings.Gain, 0.0f, 1.0f);
        v.Pitch = settings.Pitch > 0.0f ? settings.Pitch : 1.0f;
        // Only a mono clip can be placed; a stereo one is heard as it was made.
        v.Spatial = settings.Spatial && entry.Mono;
        v.Loop = settings.Loop;
        v.Position = settings.Position;
        v.Started = ++s_state.Serial;
        // Ids still held for the slot's earlier sound stop matching from here on.
        ++v.Generation;

        alSourcei(v.Source, AL_BUFFER, static_cast<ALint>(entry.Buffer));
        alSourcei(v.Source, AL_LOOPING, v.Loop ? AL_TRUE : AL_FALSE);
        // A sound that is not placed is set relative to the listener at offset zero, so it stays
        // at the listener wherever that moves. Every property is set again because the source
        // keeps those of its last sound.
        alSourcei(v.Source, AL_SOURCE_RELATIVE, v.Spatial ? AL_FALSE : AL_TRUE);
        ALfloat position[3] = {0.0f, 0.0f, 0.0f};
        if (v.Spatial)
            ToAl(v.Position, position);
        alSourcefv(v.Source, AL_POSITION, position);
        ApplyGain(v);
        ApplyPitch(v);
        // A world sound asked for during the pause takes its slot and id now, but FollowTimeScale
        // starts it on resume. Other buses play at once.
        v.Held = v.Bus == AudioBus::World && s_state.WorldPaused;
        if (!v.Held)
            alSourcePlay(v.Source);
        // Counts accepted requests, including held ones not yet heard.
        ++entry.Starts;
        return MakeId(static_cast<int>(&v - s_state.Voices.data()), v.Generation);
    }

    void Audio::Stop(VoiceId voice)
    {
        if (Voice* v = FindVoice(voice))
            Release(*v);
    }

    // Also drops held voices, so they do not start when the world resumes.
    void Audio::StopBus(AudioBus bus)
    {
        for (Voice& v : s_state.Voices)
        {
            if (v.Active && v.Bus == bus)
                Release(v);
        }
    }

    // True for held voices too, and for a sound that has run out until the next Update releases
    // it.
    bool Audio::IsPlaying(VoiceId voice) { return FindVoice(voice) != nullptr; }

    // ---- Switches and the clock -----------------------------------------------------------------------

    void Audio::SetSoundActive(bool active)
    {
        // Stored even with no output open, since CreateContext reads it later.
        s_state.Active = active;
        if (!IsOpen())
            return;
        if (!active)
        {
            // Sounds are released, not paused, so switching back on does not bring them back;
            // loops and music have to be played again.
            for (Voice& v : s_state.Voices)
            {
                if (v.Active)
                    Release(v);
            }
        }
        alListenerf(AL_GAIN, active ? 1.0f : 0.0f);
    }

    bool Audio::SoundActive() { return s_state.Active; }

    void Audio::SetBusGain(AudioBus bus, float gain)
    {
        s_state.BusGains[static_cast<size_t>(bus)] = std::clamp(gain, 0.0f, 1.0f);
        for (const Voice& v : s_state.Voices)
        {
            if (v.Active && v.Bus == bus)
                ApplyGain(v);
        }
    }

    // A scale of 0 or below pauses world voices and keeps the last pitch, so resuming at the same
    // scale changes only the pause. Other scales are clamped: 3 gives pitch 2. Without a change no
    // OpenAL call is made, so it can be called every frame.
    void Audio::FollowTimeScale(float timeScale)
    {
        const bool paused = timeScale <= 0.0f;
        const float pitch = paused ? s_state.WorldPitch : std::clamp(timeScale, c_MinWorldPitch, 2.0f);
        const bool pitchChanged = pitch != s_state.WorldPitch;
        const bool pauseChanged = paused != s_state.WorldPaused;
        s_state.WorldPitch = pitch;
        s_state.WorldPaused = paused;
        if (!IsOpen() || (!pitchChanged && !pauseChanged))
            return;
        for (Voice& v : s_state.Voices)
        {
            if (!v.Active || v.Bus != AudioBus::World)
                continue;
            // Comes before the resume below, so a voice restarts at the new speed.
            if (pitchChanged)
                ApplyPitch(v);
            if (!pauseChanged)
                continue;
            if (paused)
            {
                alSourcePause(v.Source);
                v.Held = true;
            }
            else
            {
                // Resumes where it stopped, or starts a sound that was asked for during the pause.
                alSourcePlay(v.Source);
                v.Held = false;
            }
        }
    }

    bool Audio::WorldPaused() { return s_state.WorldPaused; }
    float Audio::WorldPitch() { return s_state.WorldPitch; }

    void Audio::SetListener(const Vector3& position, const Vector3& forward, const Vector3& up)
    {
        if (!IsOpen())
            return;
        ALfloat p[3];
        ToAl(position, p);
        // OpenAL expects six floats, forward first and then up. Both pass through ToAl like the
        // positions, otherwise the listener and the sounds would be in different coordinate
        // systems.
        ALfloat orientation[6];
        ToAl(forward, orientation);
        ToAl(up, orientation + 3);
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    // ---- Mixing -------------------------------------------------------------------------------------

    void Audio::Update(float realSeconds)
    {
        if (!IsOpen())
            return;
        // Frees slots on either output; on a device this is all Update does.
        ReleaseFinished();
        if (s_state.Out != Output::Offline || realSeconds <= 0.0f)
            return;
        // Whole frames only; the fraction left over is carried into the next update so the mix
        // keeps pace with the clock exactly.
        s_state.OfflineCarry += static_cast<double>(realSeconds) * c_OfflineRate;
        const int frames = std::min(static_cast<int>(s_state.OfflineCarry), c_MaxOfflineFrames);
        // After 100.6 owed frames, 100 are rendered and 0.6 is kept. After a one-second stall only
        // a third of a second is rendered, and the cap of one frame drops the rest, so later
        // updates do not try to catch up.
        s_state.OfflineCarry = std::min(s_state.OfflineCarry - frames, 1.0);
        if (frames > 0)
            Render(frames);
        // The mix just rendered may have brought sounds to their end, so their slots are freed
        // before the next Play.
        ReleaseFinished();
    }

    // Advances the mix by the given frames and returns the loudest absolute sample, or -1 when the
    // output is not offline. Calling it directly leaves Update's carry untouched.
    float Audio::Render(int frames)
    {
        if (s_state.Out != Output::Offline)
            return -1.0f;
        float peak = 0.0f;
        while (frames > 0)
        {
            // Longer requests are split because MixBuffer holds only c_MaxOfflineFrames; each
            // chunk overwrites the one before, while the peak covers them all.
            const int chunk = std::min(frames, c_MaxOfflineFrames);
            s_state.RenderSamples(s_state.Device, s_state.MixBuffer.data(), chunk);
            s_state.LastMixFrames = chunk;
            for (int i = 0; i < chunk * 2; ++i)
                peak = std::max(peak, std::fabs(s_state.MixBuffer[static_cast<size_t>(i)]));
            frames -= chunk;
        }
        // Float samples can go beyond full level when sounds add up, so the reported peak is
        // limited to 1.
        s_state.LastPeak = std::min(peak, 1.0f);
        return s_state.LastPeak;
    }

    float Audio::LastPeak() { return s_state.LastPeak; }

    // Gives the last chunk only, as frames * 2 interleaved floats. The pointer leads into the
    // shared buffer, which the next Render overwrites and Close frees; it is null unless the
    // offline mixer is open.
    const float* Audio::LastMix(int& frames)
    {
        frames = s_state.LastMixFrames;
        return s_state.MixBuffer.empty() ? nullptr : s_state.MixBuffer.data();
    }

    // ---- Inspection ---------------------------------------------------------------------------------

    int Audio::ActiveVoices(VoiceInfo* out, int capacity)
    {
        // Counts every active voice even beyond capacity, so a null out gives the number needed,
        // and a result above capacity means the list was cut short.
        int count = 0;
        for (size_t i = 0; i < s_state.Voices.size(); ++i)
        {
            const Voice& v = s_state.Voices[i];
            if (!v.Active)
                continue;
            if (out && count < capacity)
            {
                VoiceInfo& info = out[count];
                info.Id = MakeId(static_cast<int>(i), v.Generation);
                info.Clip = v.Clip;
                info.Bus = v.Bus;
                info.Spatial = v.Spatial;
                info.Loop = v.Loop;
                info.Position = v.Position;
                ALint state = AL_INITIAL;
                alGetSourcei(v.Source, AL_SOURCE_STATE, &state);
                // A sound started during the pause has never played, so its source does not report
                // AL_PAUSED; Held covers that case.
                info.Paused = v.Held || state == AL_PAUSED;
                // Read back from the source, so gain includes the bus and pitch includes the world
                // clock, unlike the values kept in the voice.
                alGetSourcef(v.Source, AL_GAIN, &info.Gain);
                alGetSourcef(v.Source, AL_PITCH, &info.Pitch);
            }
            ++count;
        }
        return count;
    }

    // Includes held voices, and finished ones not yet released.
    int Audio::VoicesOf(AudioClipId clip)
    {
        int count = 0;
        for (const Voice& v : s_state.Voices)
            count += v.Active && v.Clip == clip ? 1 : 0;
        return count;
    }

    // Running total since the clip was added; it does not go down when voices end.
    int Audio::StartCount(AudioClipId clip)
    {
        if (clip < 0 || clip >= static_cast<int>(s_state.Clips.size()))
            return 0;
        return s_state.Clips[static_cast<size_t>(clip)].Starts;
    }
}

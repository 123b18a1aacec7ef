/*
 * Turns sound ids into playing voices through two lists that share one index: the configured
 * sounds and the clips loaded for them in `Awake`. `Play` and `PlayAt` both end in the private
 * `Start` overload, which finds the row, builds the play settings and raises `OnSoundPlayed`.
 * Until `Awake` has filled the clips, every id counts as unknown. The music is an ordinary row of
 * the same list, whose voice is remembered so that it is not started twice.
 */
#include "fx/SoundManager.h"

#include "core/SaveManager.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"

namespace Vexa::FX
{
    void SoundManager::Awake()
    {
        SingletonMB<SoundManager>::Awake();
        if (!engine::Audio::IsOpen())
            engine::Audio::OpenOffline();
        engine::Engine::Get().GetSystem<engine::AudioSystem>();

        const engine::ContentLibrary* content = engine::ContentLibrary::Current();
        // Without a content library the folder is empty and the clip name alone serves as the
        // path.
        const std::string folder = content ? content->Directory() + "/" : std::string();
        m_clips.clear();
        m_clips.reserve(m_sounds.size());
        for (const SoundData& sound : m_sounds)
        {
            std::string error;
            engine::AudioClipId clip = -1;
            // Asked again because opening the offline output may have failed; every clip then
            // stays -1.
            if (engine::Audio::IsOpen())
            {
                clip = engine::Audio::LoadClip(sound.Clip, folder + sound.Clip, error);
                if (clip < 0)
                    engine::Log::Error("[Sound Manager] sound \"" + sound.Id + "\": " + error);
            }
            // A failed load still adds its -1, since skipping it would shift every later clip onto
            // the wrong sound.
            m_clips.push_back(clip);
        }
    }

    void SoundManager::Start()
    {
        // The switch comes first because `StartMusic` does nothing while sound is off.
        SyncSound();
        StartMusic();
    }

    engine::VoiceId SoundManager::Play(std::string_view id) { return Start(id, nullptr); }

    engine::VoiceId SoundManager::PlayAt(std::string_view id, const engine::Vector3& position)
    {
        return Start(id, &position);
    }

    void SoundManager::SetSoundActive(bool active)
    {
        engine::Audio::SetSoundActive(active);
        if (m_verbose)
            engine::Log::Info(std::string("[Sound Manager] sound ") + (active ? "on" : "off"));
        if (active)
            StartMusic();
    }

    void SoundManager::SyncSound()
    {
        if (Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance())
            engine::Audio::SetSoundActive(save->GetSoundEnabled());
    }

    engine::AudioClipId SoundManager::ClipOf(std::string_view id) const
    {
        // Bounded by both lists, so 5 sounds with 0 clips loaded give -1 instead of a read past
        // the end. With duplicate ids the first row wins.
        for (size_t i = 0; i < m_sounds.size() && i < m_clips.size(); ++i)
        {
            if (m_sounds[i].Id == id)
                return m_clips[i];
        }
        return -1;
    }

    engine::VoiceId SoundManager::Start(std::string_view id, const engine::Vector3* position)
    {
        for (size_t i = 0; i < m_sounds.size() && i < m_clips.size(); ++i)
        {
            const SoundData& sound = m_sounds[i];
            if (sound.Id != id)
                continue;
            engine::PlaySettings settings;
            settings.Bus = sound.Bus;
            settings.Gain = sound.Volume;
            settings.Pitch = sound.Pitch;
            settings.Loop = sound.Loop;
            settings.MaxVoices = sound.MaxVoices;
            // A position given for a sound not marked spatial is ignored.
            if (position && sound.Spatial)
            {
                settings.Spatial = true;
                settings.Position = *position;
            }
            const engine::VoiceId voice = engine::Audio::Play(m_clips[i], settings);
            OnSoundPlayed.Invoke(sound, voice);
            return voice;
        }
        engine::Log::Warning("[Sound Manager] no sound with the id " + std::string(id));
        return 0;
    }

    void SoundManager::StartMusic()
    {
        // The voice check keeps a repeated switch-on from layering a second loop over the first.
        if (m_music.empty() || !engine::Audio::SoundActive() || engine::Audio::IsPlaying(m_musicVoice))
            return;
        m_musicVoice = Play(m_music);
    }

    void PlaySound(std::string_view id)
    {
        if (SoundManager* sounds = SoundManager::Instance())
            sounds->Play(id);
    }

    void PlaySoundAt(std::string_view id, const engine::Vector3& position)
    {
        if (SoundManager* sounds = SoundManager::Instance())
            sounds->PlayAt(id, position);
    }
}

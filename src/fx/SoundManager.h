#pragma once

#include "core/Event.h"
#include "core/SingletonMB.h"
#include "engine/audio/Audio.h"
#include "engine/math/Math.h"
#include "fx/SoundData.h"

#include <string>
#include <string_view>
#include <vector>

namespace Vexa::FX
{
    /// The game's one entry point for sound, over the engine's sound library, as `HapticManager`
    /// is for haptics: the game plays sounds by id, in the world at a position or straight to the
    /// ears, and the settings turn the switch. It loads every sound of its list on creation, applies
    /// the saved sound setting before the first frame and keeps the music loop going while sound is
    /// on. Without an output it opens the offline one, so a headless run mixes what a player would
    /// hear. Unknown ids log once per call and play nothing.
    class SoundManager : public SingletonMB<SoundManager>
    {
    public:
        /// Writes the manager's messages to the log. [Default: false]
        bool m_verbose = false;

        /// Raised for every sound asked for: the sound and its voice (0 when nothing plays, as
        /// with sound switched off).
        static inline Vexa::Core::Event<const SoundData&, engine::VoiceId> OnSoundPlayed;

        void Awake() override;
        /// Applies the saved setting and starts the music.
        void Start() override;

        /// Plays a sound straight to the ears (UI presses, the level's end).
        engine::VoiceId Play(std::string_view id);
        /// Plays a sound where it happens in the world.
        engine::VoiceId PlayAt(std::string_view id, const engine::Vector3& position);
        /// The library's switch; turning it on starts the music again. The saved setting is not touched.
        void SetSoundActive(bool active);
        /// Applies the saved sound setting to the switch.
        void SyncSound();

        /// The loaded clip of a sound id, or -1.
        engine::AudioClipId ClipOf(std::string_view id) const;
        const std::vector<SoundData>& Sounds() const { return m_sounds; }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<SoundManager>::Reflect(b);
            b.Field("m_verbose", &SoundManager::m_verbose);
            b.Field("m_sounds", &SoundManager::m_sounds);
            b.Field("m_music", &SoundManager::m_music);
        }

    private:
        engine::VoiceId Start(std::string_view id, const engine::Vector3* position);
        void StartMusic();

        std::vector<SoundData> m_sounds;
        /// The sound id of the music loop; empty for none. [Default: ""]
        std::string m_music;
        std::vector<engine::AudioClipId> m_clips;
        engine::VoiceId m_musicVoice = 0;
    };

    /// Plays a sound straight to the ears through the scene's sound manager, if there is one.
    void PlaySound(std::string_view id);
    /// Plays a sound at a world position through the scene's sound manager, if there is one.
    void PlaySoundAt(std::string_view id, const engine::Vector3& position);
}

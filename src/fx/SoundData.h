#pragma once

#include "engine/audio/Audio.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace Vexa::FX
{
    /// One sound of the game: a clip file and how it is played, under the id the game asks for.
    struct SoundData
    {
        /// The id the game plays it by ("hit-head").
        std::string Id;
        /// The Ogg Vorbis file, below the content folder ("sounds/hit-head.ogg").
        std::string Clip;
        engine::AudioBus Bus = engine::AudioBus::World;
        /// [Range: 0 to 1] [Default: 1]
        float Volume = 1.0f;
        /// [Default: 1]
        float Pitch = 1.0f;
        /// Placed where it happens in the world (world sounds played at a position). [Default: true]
        bool Spatial = true;
        bool Loop = false;
        /// The most copies heard at once. [Default: 3]
        int MaxVoices = 3;

        static void Reflect(engine::TypeBuilder<SoundData>& b)
        {
            b.Field("Id", &SoundData::Id);
            b.Field("Clip", &SoundData::Clip);
            b.Field("Bus", &SoundData::Bus);
            b.Field("Volume", &SoundData::Volume);
            b.Field("Pitch", &SoundData::Pitch);
            b.Field("Spatial", &SoundData::Spatial);
            b.Field("Loop", &SoundData::Loop);
            b.Field("MaxVoices", &SoundData::MaxVoices);
        }
    };
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{
    /// A sound decoded to 16-bit PCM, interleaved when it has two channels.
    struct AudioClip
    {
        int Channels = 0;
        /// [Units: Hz]
        int SampleRate = 0;
        std::vector<int16_t> Samples;

        /// Length of the sound. [Units: s]
        float Duration() const
        {
            return Channels > 0 && SampleRate > 0
                       ? static_cast<float>(Samples.size()) / static_cast<float>(Channels * SampleRate)
                       : 0.0f;
        }
    };

    /// Decodes an Ogg Vorbis file. False with `error` naming the file when it cannot be read, is no
    /// Vorbis stream, or holds no samples.
    [[nodiscard]] bool DecodeOggFile(const std::string& path, AudioClip& out, std::string& error);
    /// Decodes an Ogg Vorbis stream held in memory; `name` is only used in the error.
    [[nodiscard]] bool DecodeOggMemory(const std::vector<uint8_t>& bytes, const std::string& name, AudioClip& out,
                                       std::string& error);
}

/*
 * Turns Ogg Vorbis data into 16-bit PCM. The path version reads the whole file into memory and
 * hands it to the memory version, which does all the decoding and checking. `out` is written only
 * after every check has passed, so a failed decode leaves the caller's clip as it was.
 */
#include "engine/audio/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace engine
{
    bool DecodeOggFile(const std::string& path, AudioClip& out, std::string& error)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            error = path + ": cannot be read";
            return false;
        }
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return DecodeOggMemory(bytes, path, out, error);
    }

    bool DecodeOggMemory(const std::vector<uint8_t>& bytes, const std::string& name, AudioClip& out, std::string& error)
    {
        if (bytes.empty())
        {
            error = name + ": the file is empty";
            return false;
        }
        int channels = 0;
        int rate = 0;
        short* samples = nullptr;
        const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &samples);
        // On failure the decoder returns a negative count and may leave `samples` null, which
        // `free` accepts.
        if (frames < 0 || !samples)
        {
            error = name + ": not an Ogg Vorbis stream";
            std::free(samples);
            return false;
        }
        if (frames == 0 || channels < 1 || channels > 2 || rate <= 0)
        {
            std::free(samples);
            error = name + ": " + (frames == 0 ? std::string("no samples") : "unsupported layout (" +
                                                   std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz)");
            return false;
        }
        out.Channels = channels;
        out.SampleRate = rate;
        // `frames` counts per channel: 1000 stereo frames are 2000 interleaved values. They are
        // copied, so the decoder's own block can be freed next.
        out.Samples.assign(samples, samples + static_cast<size_t>(frames) * static_cast<size_t>(channels));
        std::free(samples);
        return true;
    }
}

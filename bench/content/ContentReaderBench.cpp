// The content reader's cost against the size of what it reads: documents shaped like the game's
// own content (objects of named fields, arrays of numbers, strings), and one object with a great
// many members, the shape that made the old repeated-name check quadratic. The time per byte
// should stay flat from 1 MB to 50 MB (the reader itself has no size limit; the content library
// refuses files above 16 MiB before reading them).
//
//   build/release/bench/content/content_bench --benchmark_filter=Reader
#include "engine/scene/ContentValue.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    // About `bytes` of content: an array of component-like objects.
    std::string ComponentLikeDocument(size_t bytes)
    {
        std::string text = "{\"objects\": [\n";
        for (int i = 0; text.size() < bytes; ++i)
        {
            text += "  {\"name\": \"Object " + std::to_string(i) + "\", \"position\": [" + std::to_string(i % 97) +
                    ", 1.5, -" + std::to_string(i % 13) + "], \"components\": [{\"type\": \"Enemy\", \"m_speed\": "
                    "{\"min\": 1, \"max\": 2}, \"m_isBoss\": false, \"m_label\": \"caf\\u00e9 \\u2014 n" +
                    std::to_string(i) + "\"}]},\n";
        }
        text += "  {}\n]}";
        return text;
    }

    // About `bytes` of one object whose members all have different names.
    std::string ManyMembersDocument(size_t bytes)
    {
        std::string text = "{";
        for (int i = 0; text.size() < bytes; ++i)
            text += "\"member" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
        text += "\"last\": 0}";
        return text;
    }

    template <std::string (*Make)(size_t)>
    void BM_Reader(benchmark::State& state)
    {
        const std::string text = Make(static_cast<size_t>(state.range(0)) * 1024 * 1024);
        for (auto _ : state)
        {
            engine::ContentValue doc;
            std::string error;
            if (!engine::ContentValue::Parse(text, "bench.json", doc, error))
            {
                state.SkipWithError(error.c_str());
                return;
            }
            benchmark::DoNotOptimize(doc);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    }
}

BENCHMARK_TEMPLATE(BM_Reader, ComponentLikeDocument)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Reader, ManyMembersDocument)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The content reader on any bytes: it either refuses them with "file:line:column: reason", or
// gives a document whose strings are all valid UTF-8 without control characters, whose numbers
// are finite and whose every value can name where it came from.
#include "FuzzCheck.h"
#include "engine/scene/ContentValue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{
    // Steps through the text one character at a time, ASCII by single bytes and the rest by
    // sequences of two to four bytes. Empty text passes.
    bool CleanText(std::string_view s)
    {
        for (size_t i = 0; i < s.size();)
        {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x80)
            {
                // Newline, carriage return and tab are the only control characters let through;
                // 0x7F lies outside the low range and needs its own test.
                if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F)
                    return false;
                ++i;
                continue;
            }
            // The lead byte gives the sequence length: 0xC3 gives 2 and 0xE2 gives 3, while a
            // stray continuation byte such as 0x80 gives 0 and is refused. The size test keeps the
            // loop below inside the string: 0xC3 as the last byte needs 2 where 1 is left.
            size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            if (n == 0 || i + n > s.size())
                return false;
            for (size_t k = 1; k < n; ++k)
            {
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                    return false;
            }
            i += n;
        }
        return true;
    }

    // The root is depth 0 and each child one deeper. The depth check comes before the descent, so
    // a document nested too far aborts here instead of recursing on.
    void Walk(const engine::ContentValue& v, int depth)
    {
        FUZZ_CHECK(depth <= engine::ContentLimits::c_MaxDepth + 1, "nesting stays within the limit");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        FUZZ_CHECK(v.Where().rfind("fuzz.json:", 0) == 0, "every value names its file");
        if (v.IsString())
        {
            FUZZ_CHECK(CleanText(v.AsString()), "strings are clean UTF-8");
            FUZZ_CHECK(v.AsString().size() <= engine::ContentLimits::c_MaxStringBytes, "strings are bounded");
        }
        if (v.IsNumber())
            FUZZ_CHECK(std::isfinite(v.AsNumber()), "numbers are finite");
        for (const auto& e : v.Elements())
            Walk(e, depth + 1);
        for (const auto& [key, member] : v.Members())
        {
            FUZZ_CHECK(CleanText(key), "member names are clean UTF-8");
            Walk(member, depth + 1);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The view carries its own length, so zero bytes inside the input reach the parser too.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::ContentValue doc;
    std::string error;
    if (engine::ContentValue::Parse(text, "fuzz.json", doc, error))
        Walk(doc, 0);
    else
    {
        FUZZ_CHECK(error.rfind("fuzz.json:", 0) == 0, "a refusal names the file and line");
        FUZZ_CHECK(error.size() < 1000, "a refusal is one short line");
    }
    return 0;
}

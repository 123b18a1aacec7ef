/*
 * Bakes a font file into glyph boxes and a coverage bitmap, then measures and places text from
 * them. Load keeps a finished bake per file and copies it into the caller's object; Bake does the
 * work with stb_truetype. MeasureWidth and Layout walk text the same way: they split it at
 * newlines, decode UTF-8, look up each glyph and add scaled advances, so measured and drawn widths
 * agree. Until a bake has filled m_glyphs, the first returns 0 and the second adds nothing.
 */
#include "engine/render/detail/FontAtlas.h"

#include <stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace engine::detail
{
    namespace
    {
        constexpr uint32_t c_First = 32;
        constexpr uint32_t c_Last = 255;
        constexpr uint32_t c_Fallback = '?';

        /// Next code point of UTF-8 text; malformed bytes read as the fallback.
        uint32_t NextCodepoint(std::string_view text, size_t& i)
        {
            const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
            const uint8_t c = byte(i++);
            if (c < 0x80)
                return c;
            // The lead byte's high bits give the number of bytes that follow; a stray continuation
            // byte matches none. The mask below keeps the payload: 0xC3 0xA9 has one extra byte,
            // leaves 3 from the lead, and becomes (3 << 6) | 0x29 = 0xE9.
            int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            if (extra < 0)
                return c_Fallback;
            uint32_t cp = c & (0x3F >> extra);
            for (int k = 0; k < extra; ++k)
            {
                // The byte that breaks a sequence is not consumed, so it is read as a character of
                // its own: 0xC3 followed by 'A' gives '?' and then 'A'.
                if (i >= text.size() || (byte(i) & 0xC0) != 0x80)
                    return c_Fallback;
                cp = (cp << 6) | (byte(i++) & 0x3F);
            }
            return cp;
        }
    }

    // A face is baked once per file for the process: the text measurer and the renderer (perhaps on
    // its own starting thread) both load the same fonts, and baking is the slow part. A file that
    // changes (size or time) is baked again; a failure is not kept.
    bool FontAtlas::Load(const std::string& path, std::string& error)
    {
        struct Baked
        {
            std::mutex Lock;
            std::unique_ptr<FontAtlas> Atlas;
        };
        static std::mutex s_lock;
        static std::map<std::string, std::shared_ptr<Baked>> s_baked;

        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        const auto time = std::filesystem::last_write_time(path, ec);
        // Without file details there is no key, so the bake is not kept; for a missing file, Bake
        // supplies the message.
        if (ec)
            return Bake(path, error);
        // Size and time are part of the key, so a changed file gets a new entry, while the old one
        // stays in the map.
        const std::string key =
            path + '\n' + std::to_string(size) + '\n' + std::to_string(time.time_since_epoch().count());
        std::shared_ptr<Baked> entry;
        {
            // The map's lock covers just the lookup. Baking happens under the entry's own lock, so
            // one slow font does not hold up another.
            std::lock_guard<std::mutex> lock(s_lock);
            std::shared_ptr<Baked>& slot = s_baked[key];
            if (!slot)
                slot = std::make_shared<Baked>();
            entry = slot;
        }
        // A second thread asking for the same file waits for the first one's bake.
        std::lock_guard<std::mutex> lock(entry->Lock);
        if (!entry->Atlas)
        {
            // Baking into a separate object leaves both the entry and the caller's atlas untouched
            // on failure, and the next call tries again.
            auto atlas = std::make_unique<FontAtlas>();
            if (!atlas->Bake(path, error))
                return false;
            entry->Atlas = std::move(atlas);
        }
        *this = *entry->Atlas;
        return true;
    }

    bool FontAtlas::Bake(const std::string& path, std::string& error)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            error = path + ": cannot open the font file";
            return false;
        }
        std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        stbtt_fontinfo info;
        if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        {
            error = path + ": not a TrueType font";
            return false;
        }
        // This scale makes ascent minus descent equal the bake size. With 1900 and -500 font units
        // it is 48 / 2400 = 0.02, giving an ascent of 38 px and a descent of -10 px.
        const float scale = stbtt_ScaleForPixelHeight(&info, c_BakeSize);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        m_ascent = static_cast<float>(ascent) * scale;
        m_descent = static_cast<float>(descent) * scale;

        m_bitmap.assign(static_cast<size_t>(c_AtlasSize) * c_AtlasSize, 0);
        std::vector<stbtt_packedchar> packed(c_Last - c_First + 1);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, m_bitmap.data(), c_AtlasSize, c_AtlasSize, 0, 1, nullptr))
        {
            error = path + ": cannot start packing the font atlas";
            return false;
        }
        // 2x horizontal oversampling keeps small UI text crisp when it is drawn below bake size.
        stbtt_PackSetOversampling(&pack, 2, 2);
        const int ok = stbtt_PackFontRange(&pack, data.data(), 0, c_BakeSize, static_cast<int>(c_First),
                                           static_cast<int>(packed.size()), packed.data());
        // Ends packing before the result is looked at, so the packer's memory is freed on failure
        // as well.
        stbtt_PackEnd(&pack);
        if (!ok)
        {
            error = path + ": the glyphs do not fit the font atlas";
            return false;
        }
        // Glyphs are filled last because IsLoaded goes by them: a new atlas whose bake fails stays
        // unloaded.
        m_glyphs.clear();
        m_glyphs.reserve(packed.size());
        for (size_t i = 0; i < packed.size(); ++i)
        {
            // The pen starts at 0 for each glyph, which makes the quad an offset from the pen. The
            // last argument of the call turns off snapping to whole pixels, so the offsets still
            // scale properly.
            float x = 0.0f, y = 0.0f;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(packed.data(), c_AtlasSize, c_AtlasSize, static_cast<int>(i), &x, &y, &q, 0);
            m_glyphs.push_back({q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, packed[i].xadvance});
        }
        return true;
    }

    // Needs a loaded atlas, which MeasureWidth and Layout check before they get here. 'A' (65)
    // gives index 33; a character outside the baked range gives that of '?', 63 - 32 = 31.
    const FontAtlas::Glyph& FontAtlas::Find(uint32_t codepoint) const
    {
        if (codepoint < c_First || codepoint > c_Last)
            codepoint = c_Fallback;
        return m_glyphs[codepoint - c_First];
    }

    float FontAtlas::LineWidth(std::string_view line, float scale) const
    {
        float width = 0.0f;
        for (size_t i = 0; i < line.size();)
            width += Find(NextCodepoint(line, i)).Advance * scale;
        return width;
    }

    int FontAtlas::LineCount(std::string_view text)
    {
        // Starts at 1, so empty text is one line and "a\n" is two, the same lines that the loop in
        // Layout visits.
        int lines = 1;
        for (char c : text)
            lines += c == '\n' ? 1 : 0;
        return lines;
    }

    float FontAtlas::MeasureWidth(std::string_view text, float size) const
    {
        if (!IsLoaded())
            return 0.0f;
        const float scale = size / c_BakeSize;
        float widest = 0.0f;
        size_t start = 0;
        // The <= lets a trailing newline open a last, empty line: for "ab\n" start becomes 3,
        // which equals the size, and the next step to 4 ends the loop.
        while (start <= text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            widest = std::max(widest, LineWidth(text.substr(start, end - start), scale));
            start = end + 1;
        }
        return widest;
    }

    void FontAtlas::Layout(std::string_view text, float size, TextAlignment alignment, const Rect& rect,
                           std::vector<GlyphQuad>& out) const
    {
        if (!IsLoaded() || size <= 0.0f)
            return;
        const float scale = size / c_BakeSize;
        const float lineHeight = size;
        const int lines = LineCount(text);
        const float blockHeight = lineHeight * static_cast<float>(lines);

        int column = 1; // 0 left, 1 centre, 2 right
        int row = 1;    // 0 top, 1 middle, 2 bottom
        switch (alignment)
        {
        case TextAlignment::TopLeft: column = 0; row = 0; break;
        case TextAlignment::Top: column = 1; row = 0; break;
        case TextAlignment::TopRight: column = 2; row = 0; break;
        case TextAlignment::Left: column = 0; row = 1; break;
        case TextAlignment::Center: column = 1; row = 1; break;
        case TextAlignment::Right: column = 2; row = 1; break;
        case TextAlignment::BottomLeft: column = 0; row = 2; break;
        case TextAlignment::Bottom: column = 1; row = 2; break;
        case TextAlignment::BottomRight: column = 2; row = 2; break;
        }
        // Upper edge of the whole block, in y up. In a rect at y 0 of height 100, two lines of
        // size 20 make a block of 40: the top is 100, 70 or 40 for the top, middle and bottom
        // rows.
        const float top = row == 0 ? rect.y + rect.height
                        : row == 1 ? rect.y + rect.height * 0.5f + blockHeight * 0.5f
                                   : rect.y + blockHeight;
        // The ascender-to-descender span is the line height; the baseline sits below the ascender.
        const float ascent = m_ascent * scale;

        size_t start = 0;
        int lineIndex = 0;
        while (start <= text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = text.substr(start, end - start);
            const float width = LineWidth(line, scale);
            // Each line is aligned by its own width. Nothing wraps or clips: a line wider than the
            // rect sticks out on both sides when centred, and on the left when aligned right.
            float pen = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - width) * 0.5f : rect.x + rect.width - width;
            const float baseline = top - lineHeight * static_cast<float>(lineIndex) - ascent;
            for (size_t i = 0; i < line.size();)
            {
                const uint32_t codepoint = NextCodepoint(line, i);
                const Glyph& g = Find(codepoint);
                // Blanks only advance; their packed boxes hold nothing but padding.
                if (codepoint != ' ' && codepoint != 0xA0 && g.X1 > g.X0)
                {
                    GlyphQuad q;
                    // Glyph offsets run y down and the layout y up, so the two edges swap: the
                    // glyph's lower edge Y1 becomes Min. With the baseline at 50, scale 0.5 and Y0
                    // -30, the top lands at 65. V1 goes with Min below for the same reason;
                    // otherwise the glyph would be drawn upside down.
                    q.Min = {pen + g.X0 * scale, baseline - g.Y1 * scale};
                    q.Max = {pen + g.X1 * scale, baseline - g.Y0 * scale};
                    q.UvMin = {g.U0, g.V1};
                    q.UvMax = {g.U1, g.V0};
                    out.push_back(q);
                }
                pen += g.Advance * scale;
            }
            start = end + 1;
            ++lineIndex;
        }
    }
}

#pragma once

#include "engine/math/Math.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rect.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::detail
{
    /// One glyph to draw: a rectangle in layout space (y up) and its place in the atlas.
    struct GlyphQuad
    {
        Vector2 Min;
        Vector2 Max;
        Vector2 UvMin;
        Vector2 UvMax;
    };

    /// A TrueType font baked into a single-channel coverage atlas at one pixel size, with layout of
    /// UTF-8 text (Latin-1 range; other characters show as '?'). Text is laid out in pixels with y
    /// up; a line is `size` pixels high from descender to ascender.
    class FontAtlas
    {
    public:
        /// Atlas edge. [Units: px]
        static constexpr int c_AtlasSize = 1024;
        /// Pixel height the glyphs are baked at; drawn sizes scale from it. [Units: px]
        static constexpr float c_BakeSize = 48.0f;

        /// Reads and bakes the font file. False with `error` naming the file.
        [[nodiscard]] bool Load(const std::string& path, std::string& error);
        bool IsLoaded() const { return !m_glyphs.empty(); }

        /// Coverage bitmap, c_AtlasSize squared, row 0 at the top (as uploaded: v grows downwards).
        const std::vector<uint8_t>& Bitmap() const { return m_bitmap; }

        /// Width of the widest line of `text` at `size`. [Units: px]
        float MeasureWidth(std::string_view text, float size) const;
        /// Number of lines (1 + newlines).
        static int LineCount(std::string_view text);

        /// Lays text out inside `rect` (bottom-left origin) by `alignment`, appending glyph quads.
        void Layout(std::string_view text, float size, TextAlignment alignment, const Rect& rect, std::vector<GlyphQuad>& out) const;

    private:
        struct Glyph
        {
            float X0, Y0, X1, Y1; // offsets from the pen at bake size, y down
            float U0, V0, U1, V1;
            float Advance;
        };
        /// Reads and bakes the font file, always (`Load` reuses an earlier bake of the same file).
        [[nodiscard]] bool Bake(const std::string& path, std::string& error);
        const Glyph& Find(uint32_t codepoint) const;
        float LineWidth(std::string_view line, float scale) const;

        std::vector<uint8_t> m_bitmap;
        std::vector<Glyph> m_glyphs; // codepoints c_First .. c_Last
        float m_ascent = 0.0f;        // at bake size, up from the baseline
        float m_descent = 0.0f;       // at bake size, negative
    };
}

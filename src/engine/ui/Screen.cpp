/*
 * Holds one process-wide screen state, which the getters read and the setters replace. Safe area
 * and orientation are optional overrides: while empty, their getters compute a value from the
 * current size, so a resize carries through without further calls. The two parsers only turn
 * option text into values; the caller must pass the results to the setters.
 */
#include "engine/ui/Screen.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace engine
{
    namespace
    {
        struct ScreenState
        {
            int Width = Screen::c_DefaultWidth;
            int Height = Screen::c_DefaultHeight;
            // Empty means derived from the size on each read; a set value survives later SetSize
            // calls.
            std::optional<Rect> SafeArea;
            std::optional<ScreenOrientation> Orientation;
        };
        ScreenState s_screen;

        bool ParseFloat(std::string_view text, float& out)
        {
            // from_chars reads "nan" and "inf" too; neither is a place on the screen.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
            // The whole text must be consumed, so "12px" fails even though a number was read from
            // its start.
            return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(out);
        }

        bool ParseInt(std::string_view text, int& out)
        {
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
            return ec == std::errc() && end == text.data() + text.size() && !text.empty();
        }
    }

    int Screen::Width() { return s_screen.Width; }
    int Screen::Height() { return s_screen.Height; }

    Rect Screen::SafeArea()
    {
        if (s_screen.SafeArea)
            return *s_screen.SafeArea;
        return {0.0f, 0.0f, static_cast<float>(s_screen.Width), static_cast<float>(s_screen.Height)};
    }

    ScreenOrientation Screen::Orientation()
    {
        if (s_screen.Orientation)
            return *s_screen.Orientation;
        // A square screen counts as portrait. The size alone cannot tell the two landscape
        // directions apart, so a wide screen reports LandscapeLeft.
        return s_screen.Height >= s_screen.Width ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
    }

    void Screen::SetSize(int width, int height)
    {
        s_screen.Width = width;
        s_screen.Height = height;
    }

    void Screen::SetSafeArea(const Rect& area) { s_screen.SafeArea = area; }
    void Screen::ClearSafeArea() { s_screen.SafeArea.reset(); }
    void Screen::SetOrientation(ScreenOrientation orientation) { s_screen.Orientation = orientation; }
    void Screen::ClearOrientation() { s_screen.Orientation.reset(); }
    void Screen::Reset() { s_screen = ScreenState{}; }

    bool Screen::ParseSize(std::string_view text, int& width, int& height, std::string& error)
    {
        const size_t x = text.find_first_of("xX");
        int w = 0;
        int h = 0;
        // The missing separator is tested first, because npos + 1 wraps to 0. For "10x20x30" the
        // split is at the first x, and the height "20x30" fails as it is not fully consumed.
        if (x == std::string_view::npos || !ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h) || w <= 0 ||
            h <= 0)
        {
            error = "--size: expected WIDTHxHEIGHT in pixels (e.g. 1080x1920), got \"" + std::string(text) + "\"";
            return false;
        }
        // The outputs are written only on success, so the caller's values survive bad input.
        width = w;
        height = h;
        return true;
    }

    bool Screen::ParseSafeArea(std::string_view text, Rect& area, std::string& error)
    {
        std::vector<std::string_view> parts;
        size_t start = 0;
        while (true)
        {
            const size_t comma = text.find(',', start);
            // Empty pieces are kept: "1,2,3,4," yields five parts and fails the count, while
            // "1,,3,4" yields four and fails on the empty number.
            parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        float v[4] = {};
        bool ok = parts.size() == 4;
        // Testing ok first keeps the index inside parts when there are fewer than four.
        for (size_t i = 0; ok && i < 4; ++i)
            ok = ParseFloat(parts[i], v[i]);
        if (!ok || v[2] < 0.0f || v[3] < 0.0f)
        {
            error = "--safe-area: expected x,y,width,height in pixels (e.g. 0,100,1080,1720), got \"" + std::string(text) +
                    "\"";
            return false;
        }
        area = {v[0], v[1], v[2], v[3]};
        return true;
    }
}

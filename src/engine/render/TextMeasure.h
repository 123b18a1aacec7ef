#pragma once

#include "engine/ui/Label.h"

#include <string_view>

namespace engine
{
    /// Widths of text as the renderer will draw it, for layout done by game code (a floating word
    /// kept on screen). The faces are read from their font files on first use, without any GPU.
    class TextMeasure
    {
    public:
        /// Width of the widest line of `text` drawn `height` high. 0 when the face's file is
        /// missing. [Units: the unit of `height`]
        static float Width(std::string_view text, float height, FontFace face = FontFace::Body);
        /// Reads a face now, so that the first measure during play costs no file reading.
        static void Preload(FontFace face = FontFace::Body);
    };
}

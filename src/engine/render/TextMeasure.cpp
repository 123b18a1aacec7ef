/*
 * Measures text on the CPU with font atlases kept for the whole process. Width and Preload both go
 * through Face, which loads a face the first time it is asked for, so the two need no fixed order.
 * Without a display face the body face is measured instead, and without a body face the width is
 * 0.
 */
#include "engine/render/TextMeasure.h"

#include "engine/render/detail/FontAtlas.h"
#include "engine/render/detail/FontLocator.h"

#include <memory>

namespace engine
{
    namespace
    {
        const detail::FontAtlas* Face(FontFace face)
        {
            struct Faces
            {
                std::unique_ptr<detail::FontAtlas> Body;
                std::unique_ptr<detail::FontAtlas> Display;
                bool Tried[2] = {false, false};
            };
            static Faces s_faces;
            const int i = face == FontFace::Display ? 1 : 0;
            std::unique_ptr<detail::FontAtlas>& slot = i == 1 ? s_faces.Display : s_faces.Body;
            if (!s_faces.Tried[i])
            {
                // Set before loading, so a missing or broken font is tried once and not read again
                // on each measure.
                s_faces.Tried[i] = true;
                const std::string path = i == 1 ? detail::LocateDisplayFont() : detail::LocateDefaultFont();
                auto atlas = std::make_unique<detail::FontAtlas>();
                std::string error;
                if (!path.empty() && atlas->Load(path, error))
                    slot = std::move(atlas);
            }
            // The renderer draws display text in the body face where the display face is missing.
            if (!slot && i == 1)
                return Face(FontFace::Body);
            return slot.get();
        }
    }

    void TextMeasure::Preload(FontFace face) { Face(face); }

    float TextMeasure::Width(std::string_view text, float height, FontFace face)
    {
        const detail::FontAtlas* atlas = Face(face);
        return atlas ? atlas->MeasureWidth(text, height) : 0.0f;
    }
}

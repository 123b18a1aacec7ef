#pragma once

#include "engine/math/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rect.h"

#include <string>

namespace engine
{
    class Graphic;

    /// One thing the canvas draws this frame, in screen pixels, back to front. The renderer reads
    /// these after the layout pass; the text pointer stays valid for the frame.
    struct UIDrawCommand
    {
        enum class Kind
        {
            Image,
            Text,
        };

        Kind Type = Kind::Image;
        /// Corners on screen: bottom left, top left, top right, bottom right. [Units: px]
        Vector2 Corners[4] = {};
        /// Bounding box of the corners. [Units: px]
        Rect Bounds;
        /// Colour with the tint and every group alpha above it multiplied in.
        Color Tint;

        // Images.
        ImageShape Shape = ImageShape::Rectangle;
        /// [Units: px]
        float CornerRadius = 0.0f;
        ImageType Fill = ImageType::Simple;
        FillMethod Method = FillMethod::Horizontal;
        int FillOrigin = 0;
        float FillAmount = 1.0f;

        // Labels.
        const std::string* Text = nullptr;
        /// [Units: px]
        float FontSize = 0.0f;
        TextAlignment Alignment = TextAlignment::Center;
        FontFace Font = FontFace::Body;
        /// Transparent for none.
        Color OutlineColor{0.0f, 0.0f, 0.0f, 0.0f};
        /// [Units: px]
        float OutlineWidth = 0.0f;
        /// Transparent for none.
        Color ShadowColor{0.0f, 0.0f, 0.0f, 0.0f};
        /// [Units: px, y up]
        Vector2 ShadowOffset{0.0f, 0.0f};

        const Graphic* Source = nullptr;
    };
}

#pragma once

#include "engine/math/Math.h"

#include <string>

namespace engine
{
    /// A line of text in the world, centred on its point. It either faces the camera (a billboard)
    /// or lies in the plane of two world axes, readable from a camera that looks the way the text
    /// faces (its right axis then points to the screen's right).
    struct WorldText
    {
        Vector3 Position{0.0f};
        std::string Text;
        /// Height of a line. [Units: m] [Default: 0.5]
        float Height = 0.5f;
        Color Tint = Color::White();
        /// Turn towards the camera; otherwise use `Right` and `Up`. [Default: true]
        bool FaceCamera = true;
        /// Unit axes of the text plane when it does not face the camera.
        Vector3 Right{1.0f, 0.0f, 0.0f};
        Vector3 Up{0.0f, 1.0f, 0.0f};
        /// In the display face instead of the body face.
        bool Display = false;
        /// Transparent for none.
        Color OutlineColor{0.0f, 0.0f, 0.0f, 0.0f};
        /// [Units: share of `Height`]
        float OutlineWidth = 0.0f;
    };
}

#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// An axis-aligned rectangle: corner (x, y) and size. On screen the corner is the bottom left and
    /// the units are pixels.
    struct Rect
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;

        constexpr Rect() = default;
        constexpr Rect(float left, float bottom, float w, float h) : x(left), y(bottom), width(w), height(h) {}

        bool operator==(const Rect&) const = default;

        Vector2 Min() const { return {x, y}; }
        Vector2 Max() const { return {x + width, y + height}; }
        Vector2 Size() const { return {width, height}; }
        Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
        /// True when `p` lies inside, edges included.
        bool Contains(const Vector2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }

        static Rect MinMax(const Vector2& min, const Vector2& max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
    };
}

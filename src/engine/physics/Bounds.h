#pragma once

#include "engine/math/Math.h"

#include <limits>

namespace engine
{
    /// An axis-aligned box in world space, from its lowest corner `min` to its highest `max`.
    struct Bounds
    {
        Vector3 min{std::numeric_limits<float>::max()};
        Vector3 max{std::numeric_limits<float>::lowest()};

        /// Middle of the box.
        Vector3 Center() const { return 0.5f * (min + max); }
        /// Full extents along each axis.
        Vector3 Size() const { return max - min; }
        /// False for a box that holds no point yet (nothing was added).
        bool IsValid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
        /// Grows the box to hold `point`.
        void Encapsulate(const Vector3& point)
        {
            min = glm::min(min, point);
            max = glm::max(max, point);
        }
        /// True when `point` lies inside or on the box.
        bool Contains(const Vector3& point) const
        {
            return point.x >= min.x && point.y >= min.y && point.z >= min.z && point.x <= max.x && point.y <= max.y
                && point.z <= max.z;
        }
        /// True when the two boxes share at least a point.
        bool Intersects(const Bounds& other) const
        {
            return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y && max.y >= other.min.y
                && min.z <= other.max.z && max.z >= other.min.z;
        }
    };
}

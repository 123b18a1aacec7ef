#pragma once

// Private to engine_physics: world-space surface meshes of the primitive shapes, for
// `Collider::AppendWorldTriangles` and bounds.

#include "engine/math/Math.h"

#include <vector>

namespace engine::shapes
{
    /// The 12 triangles of a box, faces wound outwards.
    void AppendBox(std::vector<Vector3>& out, const Vector3& center, const Quaternion& rotation, const Vector3& half);
    /// A coarse capsule (a sphere when `halfStraight` is 0) along the rotation's y axis: two
    /// half-spheres of `radius` at ±`halfStraight` from `center`, joined by a tube.
    void AppendCapsule(std::vector<Vector3>& out, const Vector3& center, const Quaternion& rotation, float radius,
        float halfStraight);
}

#pragma once

#include "engine/math/Math.h"
#include "engine/render/PrimitiveType.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    /// One piece of a skinned body: a built-in mesh carried by a bone, placed in the bone's space
    /// as a `MeshRenderer` on that bone would place it. In content:
    ///
    ///     {"Bone": "Hips/Spine/Chest", "Mesh": "Box", "Size": [0.34, 0.38, 0.22], "Offset": [0, 0, 0]}
    struct SkinnedMeshPart
    {
        /// Path of the bone below the renderer's object ("Hips/Spine"); empty: the object itself.
        std::string Bone;
        /// [Default: Box]
        PrimitiveType Mesh = PrimitiveType::Box;
        /// Scale of the unit mesh in the bone's space. [Units: m] [Default: (1, 1, 1)]
        Vector3 Size{1.0f};
        /// Centre of the mesh in the bone's space. [Units: m] [Default: (0, 0, 0)]
        Vector3 Offset{0.0f};
        /// Turn of the mesh in the bone's space (Euler degrees in content). [Default: none]
        Quaternion Rotation{1, 0, 0, 0};

        static void Reflect(TypeBuilder<SkinnedMeshPart>& b)
        {
            b.Field("Bone", &SkinnedMeshPart::Bone)
                .Field("Mesh", &SkinnedMeshPart::Mesh)
                .Field("Size", &SkinnedMeshPart::Size)
                .Field("Offset", &SkinnedMeshPart::Offset)
                .Field("Rotation", &SkinnedMeshPart::Rotation);
        }
    };
}

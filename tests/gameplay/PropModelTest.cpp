#include "gameplay/support/GameplayTestSupport.h"

#include "engine/render/Model.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using engine::Vector3;

namespace
{
    struct PropCase
    {
        const char* Prefab;
        const char* Piece;
    };

    class PropModel : public gameplaytest::GameplayTest, public ::testing::WithParamInterface<PropCase>
    {
    };

    /// Half the extent of a built-in unit mesh along each axis.
    Vector3 UnitHalf(engine::PrimitiveType mesh)
    {
        return mesh == engine::PrimitiveType::Capsule ? Vector3(0.5f, 1.0f, 0.5f) : Vector3(0.5f);
    }
}

// A rigid model is drawn in place of its primitive parts, which the colliders and the tuned
// positions were made for: a model exported on the wrong axes, or left behind when a part was
// resized, reaches out of them or leaves them empty.
TEST_P(PropModel, FillsThePlaceOfThePartsItReplaces)
{
    engine::GameObject* prefab = Prefab(GetParam().Prefab);
    ASSERT_NE(prefab, nullptr);
    engine::Transform* piece = prefab->GetTransform().Find(GetParam().Piece);
    ASSERT_NE(piece, nullptr) << GetParam().Piece;
    auto* renderer = piece->GetGameObject().GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->GetModel(), nullptr);
    EXPECT_TRUE(renderer->GetModel()->JointNames().empty()) << "a prop is one rigid piece";
    ASSERT_FALSE(renderer->GetParts().empty());

    const engine::Matrix4 toPiece = glm::inverse(piece->LocalToWorld());
    Vector3 lo(1e9f), hi(-1e9f);
    for (const engine::SkinnedMeshPart& part : renderer->GetParts())
    {
        engine::Transform* bone = part.Bone.empty() ? piece : piece->Find(part.Bone);
        ASSERT_NE(bone, nullptr) << part.Bone;
        const engine::Matrix4 place = toPiece * bone->LocalToWorld();
        const Vector3 half = UnitHalf(part.Mesh) * part.Size;
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3 c((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y, (corner & 4) ? half.z : -half.z);
            const Vector3 at = Vector3(place * engine::Vector4(part.Offset + part.Rotation * c, 1.0f));
            lo = glm::min(lo, at);
            hi = glm::max(hi, at);
        }
    }
    Vector3 mlo(1e9f), mhi(-1e9f);
    for (const engine::Model::Vertex& v : renderer->GetModel()->Vertices())
    {
        mlo = glm::min(mlo, v.Position);
        mhi = glm::max(mhi, v.Position);
    }
    // The faces wind clockwise seen from outside, as the renderer keeps them: the volume they
    // enclose, summed with that winding, comes out positive (a model wound inside out shows its
    // far side through its near one).
    const std::vector<engine::Model::Vertex>& corners = renderer->GetModel()->Vertices();
    const Vector3 middle = 0.5f * (mlo + mhi);
    double volume = 0.0;
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
    {
        const Vector3 a = corners[i].Position - middle, b = corners[i + 1].Position - middle, c = corners[i + 2].Position - middle;
        volume += glm::dot(a, glm::cross(b, c));
    }
    EXPECT_GT(volume, 0.0) << "the faces wind inside out";

    // The hand's fingers sink their roots a little into the palm, past their own block.
    constexpr float c_Slack = 0.04f;
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_GE(mlo[axis], lo[axis] - c_Slack) << "axis " << axis;
        EXPECT_LE(mhi[axis], hi[axis] + c_Slack) << "axis " << axis;
        EXPECT_GE(mhi[axis] - mlo[axis], 0.7f * (hi[axis] - lo[axis])) << "axis " << axis;
    }
}

INSTANTIATE_TEST_SUITE_P(Props, PropModel,
                         ::testing::Values(PropCase{"obstacles/rock", "Body"}, PropCase{"obstacles/rock", "Boulder"},
                                           PropCase{"obstacles/barrels", "Barrel0"}, PropCase{"obstacles/crates", "Crate2"},
                                           PropCase{"player", "Hand/InnerHand"}, PropCase{"player", "Hand/InnerHand/Fingers"},
                                           PropCase{"player", "Hand/InnerHand/Thumb"}, PropCase{"bullets/bullet", "Core"},
                                           PropCase{"bullets/bullet-glacius", "Core"}, PropCase{"bullets/bullet-petrificus", "Core"},
                                           PropCase{"bullets/bullet-incendio", "Core"}, PropCase{"bullets/bullet-leviosa", "Core"},
                                           PropCase{"level/decor", "Rock"}, PropCase{"level/decor", "Top"},
                                           PropCase{"level/decor", "Trunk"}, PropCase{"level/decor", "Crown"},
                                           PropCase{"zones/arena", "Mesh/Slab"}, PropCase{"zones/arena-end", "Mesh/Slab"},
                                           PropCase{"zones/bridge", "Mesh/Slab"}, PropCase{"zones/bridge", "Mesh/Rails"}),
                         [](const ::testing::TestParamInfo<PropCase>& info) {
                             std::string name = std::string(info.param.Prefab) + "_" + info.param.Piece;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

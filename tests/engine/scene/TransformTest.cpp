#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using engine::GameObject;
    using engine::Quaternion;
    using engine::Transform;
    using engine::Vector3;

    void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
    {
        EXPECT_LT(glm::length(actual - expected), tolerance) << "got (" << actual.x << ", " << actual.y << ", "
                                                             << actual.z << "), wanted (" << expected.x << ", "
                                                             << expected.y << ", " << expected.z << ")";
    }

    void ExpectSameTurn(const Quaternion& actual, const Quaternion& expected)
    {
        EXPECT_GT(std::abs(glm::dot(actual, expected)), 1.0f - 1e-5f);
    }

    /// A chain of objects outside any scene: the parents, the object under test, and a child of it.
    class TransformChain
    {
    public:
        struct Link
        {
            Vector3 Position;
            Vector3 Euler;
            Vector3 Scale;
        };

        explicit TransformChain(const std::vector<Link>& parents)
        {
            Transform* above = nullptr;
            for (const Link& link : parents)
            {
                Transform& t = Make();
                t.SetParent(above, false);
                t.SetLocalPosition(link.Position);
                t.SetLocalEulerAngles(link.Euler);
                t.SetLocalScale(link.Scale);
                above = &t;
            }
            m_object = &Make();
            m_object->SetParent(above, false);
            m_child = &Make();
            m_child->SetParent(m_object, false);
            m_child->SetLocalPosition({0.0f, 0.0f, 1.0f});
        }

        ~TransformChain()
        {
            // Children first: nothing outside a scene unhooks them from a parent that goes.
            while (!m_objects.empty())
                m_objects.pop_back();
        }

        Transform& Object() { return *m_object; }
        Transform& Child() { return *m_child; }

    private:
        Transform& Make()
        {
            m_objects.push_back(std::make_unique<GameObject>());
            return m_objects.back()->GetTransform();
        }

        std::vector<std::unique_ptr<GameObject>> m_objects;
        Transform* m_object = nullptr;
        Transform* m_child = nullptr;
    };

    class TransformPoseWrite : public ::testing::TestWithParam<std::vector<TransformChain::Link>>
    {
    };

    TEST_P(TransformPoseWrite, PositionAndRotationTogetherLandWhereTheyDoOneAfterTheOther)
    {
        const Vector3 position(2.0f, -1.0f, 3.5f);
        const Quaternion rotation = engine::math::Euler({10.0f, 70.0f, -25.0f});
        TransformChain together(GetParam());
        TransformChain apart(GetParam());
        // Both children's world placements are cached before the write, so a stale cache shows.
        const Vector3 before = together.Child().GetPosition();
        apart.Child().GetPosition();

        together.Object().SetPositionAndRotation(position, rotation);
        apart.Object().SetPosition(position);
        apart.Object().SetRotation(rotation);

        ExpectNear(together.Object().GetPosition(), position);
        ExpectSameTurn(together.Object().GetRotation(), rotation);
        ExpectNear(together.Object().GetLocalPosition(), apart.Object().GetLocalPosition(), 1e-5f);
        ExpectSameTurn(together.Object().GetLocalRotation(), apart.Object().GetLocalRotation());
        // The child hangs from the new placement, not from the one it had cached.
        ExpectNear(together.Child().GetPosition(), apart.Child().GetPosition());
        EXPECT_GT(glm::length(together.Child().GetPosition() - before), 0.1f);
    }

    std::string ChainName(const ::testing::TestParamInfo<std::vector<TransformChain::Link>>& info)
    {
        static const char* const s_names[] = {"SceneRoot", "BelowATurnedParent", "BelowScaledAndTurnedParents"};
        return s_names[info.index];
    }

    INSTANTIATE_TEST_SUITE_P(Parents, TransformPoseWrite,
        ::testing::Values(std::vector<TransformChain::Link>{},
            std::vector<TransformChain::Link>{{{1.0f, 2.0f, 3.0f}, {0.0f, 90.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}},
            std::vector<TransformChain::Link>{{{-4.0f, 0.5f, 0.0f}, {30.0f, 0.0f, 45.0f}, {2.0f, 2.0f, 2.0f}},
                {{0.0f, 1.0f, -2.0f}, {0.0f, -60.0f, 15.0f}, {0.5f, 0.5f, 0.5f}}}),
        ChainName);

    TEST(Transform, LocalPoseWriteMovesTheVersionsOfTheWholeSubtreeAndRefreshesItsPlacement)
    {
        TransformChain chain({});
        Transform& object = chain.Object();
        Transform& child = chain.Child();
        child.GetPosition();
        const auto objectVersion = object.Version();
        const auto childVersion = child.Version();

        object.SetLocalPositionAndRotation({0.0f, 3.0f, 0.0f}, engine::math::Euler({0.0f, 90.0f, 0.0f}));

        EXPECT_NE(object.Version(), objectVersion);
        EXPECT_NE(child.Version(), childVersion);
        // Turned a quarter about up: the child's forward metre now points along +x.
        ExpectNear(child.GetPosition(), {1.0f, 3.0f, 0.0f});

        // A second write while the subtree is still marked moves the versions again.
        const auto childAfterFirst = child.Version();
        object.SetLocalPositionAndRotation({0.0f, 4.0f, 0.0f}, Quaternion(1, 0, 0, 0));
        EXPECT_NE(child.Version(), childAfterFirst);
        object.SetLocalPositionAndRotation({0.0f, 5.0f, 0.0f}, Quaternion(1, 0, 0, 0));
        ExpectNear(child.GetPosition(), {0.0f, 5.0f, 1.0f});
    }

    TEST(Transform, LocalPoseWriteKeepsTheRotationAUnitQuaternion)
    {
        TransformChain chain({});
        chain.Object().SetLocalPositionAndRotation(Vector3(0.0f), Quaternion(2.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(glm::length(chain.Object().GetLocalRotation()), 1.0f, 1e-6f);
        ExpectNear(chain.Child().GetPosition(), {0.0f, 0.0f, 1.0f});
    }
}

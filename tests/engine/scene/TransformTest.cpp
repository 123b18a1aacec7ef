/*
 * Checks how transforms keep world placements, versions and lineages right when local or world
 * values are written anywhere in a hierarchy. World placements are cached and marked stale by
 * writes, so many tests read a position first to fill the cache and then look for old values after
 * the write. Several build two equal hierarchies, write one in a single call and the other step by
 * step, and compare them. TransformChain and SmallRig supply these hierarchies outside any scene
 * and own their objects.
 */
#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <cstdint>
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

    // A quaternion and its negative are the same turn, so the sign of the dot product is dropped.
    // For unit quaternions the limit allows about half a degree between the two.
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

        // Takes the parents from the outermost inwards. With an empty list above stays null and
        // the object under test is a root.
        explicit TransformChain(const std::vector<Link>& parents)
        {
            Transform* above = nullptr;
            for (const Link& link : parents)
            {
                Transform& t = Make();
                // The parent is set before the local values are written, so these already count
                // relative to it.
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
            // Being off the object's origin, the child is moved by a turn as well as by a shift,
            // so its position alone reveals a stale rotation.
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
        // Each object is held by its own pointer, so its address stays the same when the vector
        // grows and the Transform pointers kept elsewhere remain valid.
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
        // The result is not needed; the call is there to fill the cache.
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
        // Guards the comparison above: if both children had kept their old placement they would
        // agree with each other and prove nothing.
        EXPECT_GT(glm::length(together.Child().GetPosition() - before), 0.1f);
    }

    // The index is the position in the Values list below, so the names must stay in the same order
    // and number as the cases there.
    std::string ChainName(const ::testing::TestParamInfo<std::vector<TransformChain::Link>>& info)
    {
        static const char* const s_names[] = {"SceneRoot", "BelowATurnedParent", "BelowScaledAndTurnedParents"};
        return s_names[info.index];
    }

    // Scales are equal on all three axes, so turned parents cause no shear. In the last case 2 and
    // 0.5 cancel to a total scale of 1, but each parent's offset is still affected on the way.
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
        // Fills the child's cache before the versions are noted, so the write below meets a
        // subtree that is up to date.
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
        // No position was read since the previous write, so the child is still marked from it. The
        // read below must give the last write: 5 up and one forward, (0, 5, 1).
        object.SetLocalPositionAndRotation({0.0f, 5.0f, 0.0f}, Quaternion(1, 0, 0, 0));
        ExpectNear(child.GetPosition(), {0.0f, 5.0f, 1.0f});
    }

    TEST(Transform, LocalPoseWriteKeepsTheRotationAUnitQuaternion)
    {
        TransformChain chain({});
        // The w component comes first, so this is the identity at length 2. Once normalised it
        // turns nothing, and the child stays one metre ahead.
        chain.Object().SetLocalPositionAndRotation(Vector3(0.0f), Quaternion(2.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(glm::length(chain.Object().GetLocalRotation()), 1.0f, 1e-6f);
        ExpectNear(chain.Child().GetPosition(), {0.0f, 0.0f, 1.0f});
    }
}

namespace
{
    /// A small rig outside any scene: Hips over Spine and Leg, Spine over Arm and Prop, Arm over Hand.
    class SmallRig
    {
    public:
        // The values index both the parent table and m_objects, and Count is the number of parts.
        // Each parent stands before its children, which construction and destruction rely on.
        enum Part { Hips, Spine, Arm, Hand, Prop, Leg, Count };

        SmallRig()
        {
            // The parent of each part in enum order, with -1 for the root. Hand, for example, is
            // part 3 and its entry names Arm, part 2.
            const int parents[Count] = {-1, Hips, Spine, Arm, Spine, Hips};
            for (int i = 0; i < Count; ++i)
            {
                m_objects.push_back(std::make_unique<GameObject>());
                Transform& t = m_objects.back()->GetTransform();
                if (parents[i] >= 0)
                    t.SetParent(&At(static_cast<Part>(parents[i])), false);
                // Each part gets its own x offset, 0.4 for Prop, and none sits at its parent's
                // origin, so turning a parent moves what hangs below it.
                t.SetLocalPosition({0.1f * static_cast<float>(i), 0.5f, 0.2f});
            }
        }

        ~SmallRig()
        {
            // Popping from the back destroys children before parents, because parents were added
            // first. The vector's own destructor promises no such order.
            while (!m_objects.empty())
                m_objects.pop_back();
        }

        // During construction this is valid just for parts already made, which holds there because
        // each parent has a lower number.
        Transform& At(Part part) { return m_objects[static_cast<size_t>(part)]->GetTransform(); }

    private:
        std::vector<std::unique_ptr<GameObject>> m_objects;
    };

    TEST(Transform, PoseOfRotationsLandsWhereOneWriteAfterAnotherDoesAndMovesEveryVersionBelow)
    {
        SmallRig together;
        SmallRig apart;
        std::vector<uint32_t> versions;
        for (int i = 0; i < SmallRig::Count; ++i)
        {
            // Reading the position brings the part up to date, so that a version noted afterwards
            // belongs to a clean state.
            together.At(static_cast<SmallRig::Part>(i)).GetPosition();
            apart.At(static_cast<SmallRig::Part>(i)).GetPosition();
            versions.push_back(together.At(static_cast<SmallRig::Part>(i)).Version());
        }
        // A child written before its parent, a null target, and Leg left alone but below Hips.
        const std::vector<Transform*> targets = {&together.At(SmallRig::Hand), nullptr, &together.At(SmallRig::Spine),
            &together.At(SmallRig::Hips)};
        // Paired with the targets by index. The second belongs to the null target and must land
        // nowhere; the last has length 2 and must be normalised.
        const std::vector<Quaternion> rotations = {engine::math::Euler({0.0f, 0.0f, 40.0f}),
            engine::math::Euler({90.0f, 0.0f, 0.0f}), engine::math::Euler({0.0f, 35.0f, 0.0f}),
            Quaternion(2.0f, 0.0f, 0.0f, 0.0f)};

        Transform::SetLocalRotations(targets, rotations);
        // Applied in the same order as the targets, leaving out index 1, which has no transform to
        // go to.
        apart.At(SmallRig::Hand).SetLocalRotation(rotations[0]);
        apart.At(SmallRig::Spine).SetLocalRotation(rotations[2]);
        apart.At(SmallRig::Hips).SetLocalRotation(rotations[3]);

        for (int i = 0; i < SmallRig::Count; ++i)
        {
            const auto part = static_cast<SmallRig::Part>(i);
            SCOPED_TRACE(i);
            // Leg, Arm and Prop were not written themselves, but they lie below a written part, so
            // their versions must move too.
            EXPECT_NE(together.At(part).Version(), versions[static_cast<size_t>(i)]);
            // Compared exactly and not within a tolerance: the single call must give the very same
            // numbers as the separate writes.
            EXPECT_EQ(together.At(part).GetLocalRotation(), apart.At(part).GetLocalRotation());
            EXPECT_EQ(together.At(part).GetPosition(), apart.At(part).GetPosition());
            ExpectSameTurn(together.At(part).GetRotation(), apart.At(part).GetRotation());
        }
    }

    TEST(Transform, PoseOfRotationsBelowTheRootMovesOnlyTheWrittenSubtreesAndSoDoesTheNextPose)
    {
        SmallRig rig;
        rig.At(SmallRig::Hand).GetPosition();
        rig.At(SmallRig::Leg).GetPosition();
        for (int pose = 0; pose < 2; ++pose)
        {
            SCOPED_TRACE(pose);
            const uint32_t hips = rig.At(SmallRig::Hips).Version();
            const uint32_t leg = rig.At(SmallRig::Leg).Version();
            const uint32_t hand = rig.At(SmallRig::Hand).Version();
            // Besides noting the place, this read refreshes Hand, so each round starts with its
            // cache filled.
            const Vector3 handAt = rig.At(SmallRig::Hand).GetPosition();
            // The first pose turns Spine and Arm; the next one Arm alone, which must still be marked.
            std::vector<Transform*> targets = {&rig.At(SmallRig::Arm)};
            if (pose == 0)
                targets.push_back(&rig.At(SmallRig::Spine));
            // 30 degrees in the first round and 50 in the second, so the second write is a real
            // change and Hand has to move again.
            const std::vector<Quaternion> rotations(targets.size(), engine::math::Euler({0.0f, 0.0f, 30.0f + 20.0f * pose}));

            Transform::SetLocalRotations(targets, rotations);

            // Hips lies above the written parts and Leg beside them, so neither may be touched.
            EXPECT_EQ(rig.At(SmallRig::Hips).Version(), hips);
            EXPECT_EQ(rig.At(SmallRig::Leg).Version(), leg);
            // Hand is no target itself; it changes because Arm above it was turned.
            EXPECT_NE(rig.At(SmallRig::Hand).Version(), hand);
            EXPECT_GT(glm::length(rig.At(SmallRig::Hand).GetPosition() - handAt), 1e-3f);
        }
    }
}

namespace
{
    TEST(Transform, TopmostTargetsAreThoseWithNoOtherTargetAnywhereAbove)
    {
        struct Case
        {
            const char* Name;
            std::vector<int> Targets; // SmallRig parts, -1 for a null target
            std::vector<int> Tops;    // indices into Targets
        };
        // In the first case Hand and Spine both lie below Hips, so only index 3 remains. In the
        // second, Hand's parent Arm is no target but Spine above it is, so the search may not stop
        // at the direct parent. Leg and Hand share just Hips, which is not listed, so both stay.
        const std::vector<Case> cases = {
            {"a child before its parent, a null, the root last", {SmallRig::Hand, -1, SmallRig::Spine, SmallRig::Hips}, {3}},
            {"the parent left out, the grandparent in", {SmallRig::Hand, SmallRig::Spine}, {1}},
            {"siblings and cousins", {SmallRig::Arm, SmallRig::Leg, SmallRig::Prop}, {0, 1, 2}},
            {"a grandchild and a stranger", {SmallRig::Leg, SmallRig::Hand}, {0, 1}},
            {"nulls only", {-1, -1}, {}},
            {"nothing", {}, {}},
        };
        SmallRig rig;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.Name);
            std::vector<Transform*> targets;
            for (int part : c.Targets)
                targets.push_back(part < 0 ? nullptr : &rig.At(static_cast<SmallRig::Part>(part)));
            std::vector<int> tops = {7}; // what was there before is replaced
            Transform::FindTopmost(targets, tops);
            // Comparing whole vectors fixes the order as well: the indices come out ascending.
            EXPECT_EQ(tops, c.Tops);
        }
    }

    TEST(Transform, LineageMovesForANewParentOfTheTransformOrOneAboveItAndForNothingElse)
    {
        SmallRig rig;
        // Takes the lineage of all parts at once, so a change in a part that should have kept its
        // own shows too.
        const auto lineages = [&rig] {
            std::vector<uint16_t> all;
            for (int i = 0; i < SmallRig::Count; ++i)
                all.push_back(rig.At(static_cast<SmallRig::Part>(i)).Lineage());
            return all;
        };
        std::vector<uint16_t> before = lineages();

        // Writes, a parent it has already and a parent below itself change no parent.
        rig.At(SmallRig::Spine).SetLocalRotation(engine::math::Euler({0.0f, 30.0f, 0.0f}));
        rig.At(SmallRig::Spine).SetLocalPosition({1.0f, 2.0f, 3.0f});
        rig.At(SmallRig::Arm).SetParent(&rig.At(SmallRig::Spine));
        // Hand lies below Spine by way of Arm, so this would close a ring. It must be refused and
        // leave each lineage as it was.
        rig.At(SmallRig::Spine).SetParent(&rig.At(SmallRig::Hand));
        EXPECT_EQ(lineages(), before);

        rig.At(SmallRig::Arm).SetParent(&rig.At(SmallRig::Leg), false);
        std::vector<uint16_t> after = lineages();
        for (int i = 0; i < SmallRig::Count; ++i)
        {
            SCOPED_TRACE(i);
            // Arm gets the new parent and Hand hangs from Arm. Prop stays with Spine, and Leg
            // gains a child, which is no change above it.
            const bool moved = i == SmallRig::Arm || i == SmallRig::Hand;
            EXPECT_EQ(after[static_cast<size_t>(i)] != before[static_cast<size_t>(i)], moved);
        }

        before = after;
        rig.At(SmallRig::Arm).SetParent(nullptr, true);
        after = lineages();
        // Hand still has Arm as its parent; its lineage moves because Arm lost the parents above
        // it.
        EXPECT_NE(after[SmallRig::Hand], before[SmallRig::Hand]);
        // Losing a child leaves the former parent's lineage alone.
        EXPECT_EQ(after[SmallRig::Leg], before[SmallRig::Leg]);
    }
}

/*
 * Drives the spawned skin through its puppet modes and its dead and alive states, and checks where
 * the physics parts end up. Each test spawns a skin, sets a mode or state, advances the engine,
 * then compares the parts with the animated goals, the character's root or the bones on show. Step
 * advances 0.02 s per frame, while direct ticks and Seconds use 1/60 s, so frame counts mean
 * different times. Several checks stand directly after a state change, with no frame between,
 * because they concern what the change itself does.
 */
#include "RagdollTest.h"

#include "engine/anim/HumanoidRig.h"

namespace engine::test
{
    namespace
    {
        // Distance on the ground plane: height is dropped, so a standing root and hips lying
        // elsewhere can be compared by x and z alone.
        float Horizontal(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }
    }

    TEST_F(RagdollTest, KinematicPartsFollowTheAnimatedPoseExactlyAndIgnoreHits)
    {
        Skin skin = Spawn();
        skin.Puppet->SetMode(PuppetMode::Kinematic);
        skin.Controller->SetBool("isWalking", true);
        Step(10);
        // The push comes once, before the loop; if it moved the chest at all, the exact comparison
        // would fail in the first frames after it.
        skin.Part("Chest")->AddForce({0.0f, 0.0f, 500.0f}, ForceMode::Impulse);
        for (int frame = 0; frame < 50; ++frame)
        {
            // The goal a step reaches is the pose the animator left on the bones.
            std::vector<std::pair<Rigidbody*, PhysicsPose>> goals;
            // Goals are read before the step, because the step moves the parts to them and the
            // animator then leaves a newer pose. Bones without a target are skipped, and the count
            // asserted below keeps the comparison from passing on an empty list.
            for (const HumanoidRig::BoneInfo& bone : HumanoidRig::c_Bones)
                if (PhysicsPose goal; skin.Puppet->GetTargetPose(bone.Name, goal))
                    goals.emplace_back(skin.Puppet->GetBody(bone.Name), goal);
            ASSERT_EQ(goals.size(), 11u);
            Step();
            for (const auto& [body, goal] : goals)
            {
                ASSERT_LT(glm::length(body->GetPosition() - goal.Position), 1e-4f)
                    << body->GetGameObject().GetName() << " at frame " << frame;
                // A quaternion and its negative are the same rotation, hence the absolute value.
                // The dot is the cosine of half the angle between them, so this limit allows about
                // 0.16 degrees.
                ASSERT_GT(std::abs(glm::dot(body->GetRotation(), goal.Rotation)), 1.0f - 1e-6f);
            }
        }
        // The walk swings the legs: the kinematic thighs moved with it.
        EXPECT_TRUE(skin.Part("UpperLeg.L")->IsKinematic());
    }

    TEST_F(RagdollTest, DeadRagdollLandsAndComesToRestOnTheGroundWithinThreeSeconds)
    {
        Skin skin = Spawn();
        Step(5);
        skin.Puppet->SetState(PuppetState::Dead);
        EXPECT_FALSE(skin.Part("Hips")->IsKinematic());

        // 3 s of frames; over the last half second every part must hold its place.
        std::vector<Vector3> settled;
        for (int frame = 0; frame < 180; ++frame)
        {
            m_engine.Tick(1.0f / 60.0f);
            for (Rigidbody* part : skin.Parts())
            {
                // Checked on every frame, so a part that dips through the ground and comes back is
                // caught too.
                ASSERT_GT(part->GetTransform().GetPosition().y, 0.0f) << part->GetName() << " sank into the ground";
                // Taken after the 151st tick, which leaves 29 ticks, about 0.48 s, for a part to
                // drift. Parts() returns rig order each time, so index i is the same part in both
                // lists.
                if (frame == 150)
                    settled.push_back(part->GetTransform().GetPosition());
            }
        }
        const std::vector<Rigidbody*> parts = skin.Parts();
        ASSERT_EQ(parts.size(), settled.size());
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_LT(glm::length(parts[i]->GetTransform().GetPosition() - settled[i]), 0.015f) << parts[i]->GetName();
        EXPECT_LT(skin.PartPosition("Hips").y, 0.3f) << "lying on the ground";
        EXPECT_LT(skin.PartPosition("Head").y, 0.4f);
        // The visible character lies where the ragdoll lies.
        const Transform* shownHips = skin.Character->Find("Hips");
        EXPECT_LT(glm::length(shownHips->GetPosition() - skin.PartPosition("Hips")), 1e-3f);

        // At rest it falls asleep in one piece (Bullet waits 2 s of stillness), and then costs nothing.
        int frames = 0;
        // The limit of 600 frames, 10 s, ends the loop if the hips never sleep; the checks below
        // then report the parts still awake.
        while (!skin.Part("Hips")->IsSleeping() && frames < 600)
        {
            m_engine.Tick(1.0f / 60.0f);
            ++frames;
        }
        for (Rigidbody* part : skin.Parts())
            EXPECT_TRUE(part->IsSleeping()) << part->GetName() << " after " << frames / 60.0f << " s more";
    }

    TEST_F(RagdollTest, ActiveAliveRagdollStaysUprightWhileItsAnimatedRootWalks)
    {
        Skin skin = Spawn();
        skin.Puppet->SetMode(PuppetMode::Active);
        skin.Controller->SetBool("isWalking", true);
        const float speed = 1.5f;
        // The starting extremes lie outside any height expected here, so the first frame replaces
        // both.
        float lowest = 10.0f;
        float highest = 0.0f;
        float mostTilt = 0.0f;
        float mostLag = 0.0f;
        for (int frame = 0; frame < 180; ++frame)
        {
            // The root moves 1.5 / 60 = 0.025 m per frame, moved by the test and not by physics.
            // After 180 frames it stands at z = 4.5, the value the hips are compared with at the
            // end.
            skin.Character->Translate({0.0f, 0.0f, speed / 60.0f});
            m_engine.Tick(1.0f / 60.0f);
            const Vector3 hips = skin.PartPosition("Hips");
            lowest = std::min(lowest, hips.y);
            highest = std::max(highest, hips.y);
            // The worst value over the whole walk is kept, so a stumble that recovers before the
            // last frame still counts.
            mostTilt = std::max(mostTilt, skin.TorsoTilt());
            mostLag = std::max(mostLag, Horizontal(hips, skin.Character->GetPosition()));
        }
        EXPECT_FALSE(skin.Part("Hips")->IsKinematic());
        EXPECT_GT(lowest, c_StandingHips - 0.1f);
        EXPECT_LT(highest, c_StandingHips + 0.1f);
        EXPECT_LT(mostTilt, 15.0f);
        EXPECT_LT(mostLag, 0.25f) << "the hips keep up with the walking root";
        EXPECT_NEAR(skin.PartPosition("Hips").z, 4.5f, 0.25f);
    }

    TEST_F(RagdollTest, ActiveRagdollIsPushedByAHitAndRecovers)
    {
        Skin skin = Spawn();
        skin.Puppet->SetMode(PuppetMode::Active);
        Step(25);
        PhysicsPose goal;
        // Read before the hit and held fixed through the next 15 steps, so the distance measured
        // is from where the chest should have been at the moment of impact.
        ASSERT_TRUE(skin.Puppet->GetTargetPose("Chest", goal));
        // A hard knock on the chest: 10 m/s sideways at once.
        skin.Part("Chest")->AddForce({10.0f, 0.0f, 0.0f}, ForceMode::VelocityChange);
        float pushed = 0.0f;
        // 15 steps are 0.3 s. The peak is kept because the muscles may already be pulling the
        // chest back by the last of them.
        for (int i = 0; i < 15; ++i)
        {
            Step();
            pushed = std::max(pushed, glm::length(skin.PartPosition("Chest") - goal.Position));
        }
        EXPECT_GT(pushed, 0.05f) << "the hit moves the body";
        Step(65);
        // Read again after the 1.3 s of recovery, since the animation may have moved the goal
        // meanwhile.
        ASSERT_TRUE(skin.Puppet->GetTargetPose("Chest", goal));
        EXPECT_LT(glm::length(skin.PartPosition("Chest") - goal.Position), 0.03f) << "and the muscles bring it back";
        EXPECT_LT(skin.TorsoTilt(), 5.0f);
    }

    TEST_F(RagdollTest, KnockedDownRagdollGetsUpWhereItFellAndStandsAgain)
    {
        Skin skin = Spawn();
        skin.Puppet->SetMode(PuppetMode::Active);
        Step(10);
        // A velocity change ignores mass, so the chest gains 4 m/s along +z whatever it weighs. It
        // is given just before death so that the body topples away from its root, which the
        // distance check below relies on.
        skin.Part("Chest")->AddForce({0.0f, 0.0f, 4.0f}, ForceMode::VelocityChange);
        skin.Puppet->SetState(PuppetState::Dead);
        Seconds(2.0f);
        // Must be read before the puppet is revived: it is the reference for where the root is
        // put.
        const Vector3 lying = skin.PartPosition("Hips");
        ASSERT_LT(lying.y, 0.4f) << "knocked down";
        ASSERT_GT(Horizontal(lying, skin.Character->GetPosition()), 0.2f) << "it fell away from where it stood";

        skin.Puppet->SetState(PuppetState::Alive);
        EXPECT_TRUE(skin.Puppet->IsAlive());
        EXPECT_TRUE(skin.Puppet->IsGettingUp());
        // The animated character is put where the body lies, on its own ground height.
        const Vector3 root = skin.Character->GetPosition();
        EXPECT_LT(Horizontal(root, lying), 1e-3f);
        EXPECT_NEAR(root.y, 0.0f, 1e-5f);

        Seconds(2.5f);
        EXPECT_FALSE(skin.Puppet->IsGettingUp());
        EXPECT_NEAR(skin.PartPosition("Hips").y, c_StandingHips, 0.08f);
        EXPECT_LT(skin.TorsoTilt(), 10.0f);
        EXPECT_LT(Horizontal(skin.PartPosition("Hips"), root), 0.15f) << "standing where it got up";
    }

    TEST_F(RagdollTest, KinematicPuppetThatGetsUpBlendsInThenFollowsExactlyAgain)
    {
        Skin skin = Spawn();
        skin.Puppet->SetState(PuppetState::Dead);
        // No mode is set in this test, so the puppet goes back to the one the prefab gives it. The
        // parts have to be simulated during the rise and kinematic again 2 s later.
        Seconds(1.5f);
        skin.Puppet->SetState(PuppetState::Alive);
        EXPECT_FALSE(skin.Part("Hips")->IsKinematic()) << "simulated while it stands up";
        Seconds(2.0f);
        EXPECT_TRUE(skin.Part("Hips")->IsKinematic());
        EXPECT_NEAR(skin.PartPosition("Hips").y, c_StandingHips, 0.02f);
    }

    TEST_F(RagdollTest, PuppetThatMayNotGetUpStaysDead)
    {
        // The refusal is logged at debug level, so the threshold is lowered for the capture to see
        // it. The threshold is set through a static call, not on this fixture, so it is put back
        // below.
        Log::SetThreshold(LogLevel::Debug);
        Skin skin = Spawn();
        skin.Behaviour->SetCanGetUp(false);
        skin.Puppet->SetState(PuppetState::Dead);
        Seconds(1.0f);
        skin.Puppet->SetState(PuppetState::Alive);
        EXPECT_EQ(skin.Puppet->GetState(), PuppetState::Dead);
        EXPECT_TRUE(m_log.Contains("may not get up", LogLevel::Debug));
        Log::SetThreshold(LogLevel::Info);
        Seconds(1.0f);
        EXPECT_LT(skin.PartPosition("Hips").y, 0.4f);

        // The refusal does not last: the same request succeeds as soon as getting up is allowed.
        skin.Behaviour->SetCanGetUp(true);
        skin.Puppet->SetState(PuppetState::Alive);
        EXPECT_TRUE(skin.Puppet->IsAlive());
    }

    TEST_F(RagdollTest, WalkingKinematicPuppetKilledFallsForwardsWithItsStride)
    {
        Skin skin = Spawn();
        skin.Puppet->SetMode(PuppetMode::Kinematic);
        for (int frame = 0; frame < 30; ++frame)
        {
            // 2 / 60 m in 1/60 s is 2 m/s, the speed the hips must still have at death. It is read
            // before another tick, so neither the ground nor the joints have changed it yet.
            skin.Character->Translate({0.0f, 0.0f, 2.0f / 60.0f});
            m_engine.Tick(1.0f / 60.0f);
        }
        skin.Puppet->SetState(PuppetState::Dead);
        EXPECT_NEAR(skin.Part("Hips")->GetVelocity().z, 2.0f, 0.3f) << "it lets go with the walking speed";
        Seconds(2.0f);
        EXPECT_GT(skin.PartPosition("Head").z, skin.Character->GetPosition().z);
    }

    TEST_F(RagdollTest, BoneTurnedWhileTheRagdollLiesAsleepIsShownAtItsPartAgain)
    {
        Skin skin = Spawn();
        // With the animator off, it cannot pose the arm, so the turn made below is undone by the
        // puppet alone.
        skin.Controller->SetEnabled(false);
        Step(5);
        skin.Puppet->SetState(PuppetState::Dead);
        int frames = 0;
        while (!skin.Part("Hips")->IsSleeping() && frames < 600)
        {
            Step();
            ++frames;
        }
        // All parts must sleep, not just the hips; a moving part could bring the bone back for
        // another reason.
        for (Rigidbody* part : skin.Parts())
            ASSERT_TRUE(part->IsSleeping()) << part->GetName();
        Step();
        Transform* arm = nullptr;
        for (Transform* t : skin.Character->GetGameObject().GetComponentsInChildren<Transform>())
            if (t->GetGameObject().GetName() == "LowerArm.L")
                arm = t;
        ASSERT_NE(arm, nullptr);
        const Quaternion shown = arm->GetRotation();

        // Nothing of the ragdoll moves; only the bone is turned, by something other than the puppet.
        arm->SetLocalRotation(math::Euler({0.0f, 0.0f, 80.0f}) * arm->GetLocalRotation());
        ASSERT_LT(std::abs(glm::dot(arm->GetRotation(), shown)), 0.9f);
        Step();
        EXPECT_GT(std::abs(glm::dot(arm->GetRotation(), shown)), 1.0f - 1e-6f) << "the forearm lies with its part again";
    }

    TEST_F(RagdollTest, BoneDestroyedWhileTheRagdollIsShownIsLeftAloneFromThenOn)
    {
        Skin skin = Spawn();
        Step(5);
        skin.Puppet->SetState(PuppetState::Dead);
        // The ragdoll has to be on show for some frames first, so that the bone is in use when it
        // is destroyed.
        Step(10);
        Transform* arm = nullptr;
        for (Transform* t : skin.Character->GetGameObject().GetComponentsInChildren<Transform>())
            if (t->GetGameObject().GetName() == "UpperArm.L")
                arm = t;
        ASSERT_NE(arm, nullptr);
        // Destroys the object now and not at the end of the frame, so the arm pointer must not be
        // used after this.
        DestroyImmediate(&arm->GetGameObject());
        // Objects made at once take the memory the arm's bones had; writes meant for the arm must
        // not land in them.
        std::vector<Transform*> bystanders;
        for (int i = 0; i < 32; ++i)
            bystanders.push_back(&m_engine.GetScene().CreateGameObject("Bystander")->GetTransform());

        Step(60);
        // The bystanders were never moved, so anything but a zero position and identity rotation
        // comes from a stray write.
        for (const Transform* t : bystanders)
        {
            EXPECT_EQ(t->GetLocalPosition(), Vector3(0.0f));
            EXPECT_EQ(t->GetLocalRotation(), Quaternion(1, 0, 0, 0));
        }
        // The rest of the character still shows where the ragdoll is.
        const Transform* shownHips = skin.Character->Find("Hips");
        EXPECT_LT(glm::length(shownHips->GetPosition() - skin.PartPosition("Hips")), 1e-3f);
    }
}

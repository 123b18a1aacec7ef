#include "engine/physics/IslandWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
    // A Bullet world of chains: each chain is boxes joined end to end, hung from a fixed point or
    // lying across the ground, every chain an island of its own until chains touch. The same scene
    // is built in the plain world and in the island world, and they must step the same bodies to
    // the same bits.
    class ChainScene
    {
    public:
        ChainScene(bool islandWorld, int chains, int batchSize)
        {
            m_dispatcher = std::make_unique<btCollisionDispatcher>(&m_configuration);
            if (islandWorld)
                m_world = std::make_unique<engine::IslandWorld>(m_dispatcher.get(), &m_broadphase, &m_solver, &m_configuration);
            else
                m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), &m_broadphase, &m_solver, &m_configuration);
            m_world->getSolverInfo().m_minimumSolverBatchSize = batchSize;
            AddBody(0.0f, btVector3(0, -0.5f, 0), std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50)));
            for (int c = 0; c < chains; ++c)
            {
                const float x = 3.0f * static_cast<float>(c % 6);
                const float z = 3.0f * static_cast<float>(c / 6);
                // Every other chain hangs from a point in the air; the rest fall and lie on the ground,
                // so that both joints and contacts reach the solver.
                const bool hanging = c % 2 == 0;
                btRigidBody* previous = nullptr;
                for (int link = 0; link < 4; ++link)
                {
                    const btVector3 at = hanging ? btVector3(x + 0.6f * link, 6.0f, z) : btVector3(x, 1.0f + 0.6f * link, z + 0.3f * link);
                    btRigidBody* body = AddBody(1.0f, at, std::make_unique<btBoxShape>(btVector3(0.25f, 0.25f, 0.25f)));
                    if (previous)
                        AddJoint(std::make_unique<btPoint2PointConstraint>(*previous, *body, btVector3(0.3f, 0, 0), btVector3(-0.3f, 0, 0)));
                    else if (hanging)
                        AddJoint(std::make_unique<btPoint2PointConstraint>(*body, btVector3(-0.3f, 0, 0)));
                    previous = body;
                }
            }
        }

        ~ChainScene()
        {
            for (auto& joint : m_joints)
                m_world->removeConstraint(joint.get());
            for (auto& body : m_bodies)
                m_world->removeRigidBody(body.get());
        }

        void Step() { m_world->stepSimulation(1.0f / 50.0f, 0, 1.0f / 50.0f); }

        const std::vector<std::unique_ptr<btRigidBody>>& Bodies() const { return m_bodies; }

    private:
        btRigidBody* AddBody(float mass, const btVector3& at, std::unique_ptr<btCollisionShape> shape)
        {
            btVector3 inertia(0, 0, 0);
            if (mass > 0.0f)
                shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
            info.m_startWorldTransform.setOrigin(at);
            m_bodies.push_back(std::make_unique<btRigidBody>(info));
            m_shapes.push_back(std::move(shape));
            m_world->addRigidBody(m_bodies.back().get());
            return m_bodies.back().get();
        }

        void AddJoint(std::unique_ptr<btTypedConstraint> joint)
        {
            m_world->addConstraint(joint.get(), true);
            m_joints.push_back(std::move(joint));
        }

        btDefaultCollisionConfiguration m_configuration;
        std::unique_ptr<btCollisionDispatcher> m_dispatcher;
        btDbvtBroadphase m_broadphase;
        btSequentialImpulseConstraintSolver m_solver;
        std::unique_ptr<btDiscreteDynamicsWorld> m_world;
        std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
        std::vector<std::unique_ptr<btRigidBody>> m_bodies;
        std::vector<std::unique_ptr<btTypedConstraint>> m_joints;
    };

    struct IslandCase
    {
        int Chains;
        int BatchSize;
    };

    class IslandWorldTest : public ::testing::TestWithParam<IslandCase>
    {
    };

    TEST_P(IslandWorldTest, StepsTheSameBodiesAsThePlainWorldToTheBit)
    {
        const IslandCase c = GetParam();
        ChainScene plain(false, c.Chains, c.BatchSize);
        ChainScene islands(true, c.Chains, c.BatchSize);
        for (int step = 1; step <= 300; ++step)
        {
            plain.Step();
            islands.Step();
            if (step % 50 != 0)
                continue;
            for (size_t i = 0; i < plain.Bodies().size(); ++i)
            {
                const btTransform& a = plain.Bodies()[i]->getWorldTransform();
                const btTransform& b = islands.Bodies()[i]->getWorldTransform();
                ASSERT_EQ(a.getOrigin().x(), b.getOrigin().x()) << "body " << i << " at step " << step;
                ASSERT_EQ(a.getOrigin().y(), b.getOrigin().y()) << "body " << i << " at step " << step;
                ASSERT_EQ(a.getOrigin().z(), b.getOrigin().z()) << "body " << i << " at step " << step;
                ASSERT_EQ(a.getRotation(), b.getRotation()) << "body " << i << " at step " << step;
                ASSERT_EQ(plain.Bodies()[i]->getActivationState(), islands.Bodies()[i]->getActivationState());
            }
        }
        // The comparison means something only if the chains swung and fell.
        ChainScene start(false, c.Chains, c.BatchSize);
        float farthest = 0.0f;
        for (size_t i = 0; i < plain.Bodies().size(); ++i)
            farthest = std::max(farthest, plain.Bodies()[i]->getWorldTransform().getOrigin().distance(
                start.Bodies()[i]->getWorldTransform().getOrigin()));
        EXPECT_GT(farthest, 0.5f);
    }

    // One chain; a dozen islands solved in batches (the default batch size) and one by one.
    INSTANTIATE_TEST_SUITE_P(Chains, IslandWorldTest,
        ::testing::Values(IslandCase{1, 128}, IslandCase{12, 128}, IslandCase{12, 1}, IslandCase{40, 128}));
}

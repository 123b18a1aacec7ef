#include "engine/physics/IslandWorld.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        // A joint belongs to the island of its first body, or of its second when the first is in
        // none (static or kinematic).
        int IslandOf(const btTypedConstraint* joint)
        {
            const btCollisionObject& a = joint->getRigidBodyA();
            const btCollisionObject& b = joint->getRigidBodyB();
            return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
        }

        struct ByIsland
        {
            bool operator()(const btTypedConstraint* lhs, const btTypedConstraint* rhs) const
            {
                return IslandOf(lhs) < IslandOf(rhs);
            }
        };

        // Offers one contact, as many times as asked, between the two bodies of a small world of
        // its own: what the island search needs to grow its list of an island's contacts.
        class RepeatedContact final : public btCollisionDispatcher
        {
        public:
            RepeatedContact(btCollisionConfiguration* configuration, const btCollisionObject* a,
                            const btCollisionObject* b, int count)
                : btCollisionDispatcher(configuration), m_contact(a, b, 0, 0.0f, 0.0f), m_count(count)
            {
            }

            int getNumManifolds() const override { return m_count; }
            btPersistentManifold* getManifoldByIndexInternal(int) override { return &m_contact; }
            btPersistentManifold** getInternalManifoldPointer() override { return nullptr; }

        private:
            btPersistentManifold m_contact;
            int m_count;
        };

        struct NoIsland final : btSimulationIslandManager::IslandCallback
        {
            void processIsland(btCollisionObject**, int, btPersistentManifold**, int, int) override {}
        };

        // The island search keeps, in a list of its own that nothing outside reaches, the contacts
        // of the step's islands; it grows the first time more bodies touch than ever before. It is
        // grown here by a search over a world of two bodies and `manifolds` contacts, which leaves
        // the island search of the game's world (rebuilt at every step) as it found it.
        void GrowContactList(btSimulationIslandManager& islands, int manifolds)
        {
            btDefaultCollisionConfiguration configuration;
            btSimpleBroadphase broadphase(2);
            btSphereShape shape(0.5f);
            btCollisionObject a;
            btCollisionObject b;
            // Moving bodies (a collision object is static until told otherwise), which islands hold.
            for (btCollisionObject* body : {&a, &b})
            {
                body->setCollisionShape(&shape);
                body->setCollisionFlags(0);
            }
            btTransform far = btTransform::getIdentity();
            far.setOrigin(btVector3(100.0f, 0.0f, 0.0f));
            b.setWorldTransform(far);
            RepeatedContact contacts(&configuration, &a, &b, manifolds);
            btCollisionWorld world(&contacts, &broadphase, &configuration);
            world.addCollisionObject(&a);
            world.addCollisionObject(&b);
            const int inUse = islands.getUnionFind().getNumElements();
            islands.updateActivationState(&world, &contacts);
            islands.storeIslandActivationState(&world);
            NoIsland none;
            islands.buildAndProcessIslands(&contacts, &world, &none);
            islands.getUnionFind().reset(inUse);
            world.removeCollisionObject(&b);
            world.removeCollisionObject(&a);
        }
    }

    IslandWorld::IslandWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
          m_batches(solver, dispatcher)
    {
    }

    void IslandWorld::solveConstraints(btContactSolverInfo& solverInfo)
    {
        m_sortedConstraints.resize(m_constraints.size());
        for (int i = 0; i < m_constraints.size(); ++i)
            m_sortedConstraints[i] = m_constraints[i];
        // The same sort as the plain world's, so that the joints come to the solver in its order.
        m_sortedConstraints.quickSort(ByIsland());
        btTypedConstraint** sorted = m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr;
        m_batches.Setup(&solverInfo, sorted, m_sortedConstraints.size(), getDebugDrawer());
        m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(),
                                         getCollisionWorld()->getDispatcher()->getNumManifolds());
        m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), &m_batches);
        m_batches.Flush();
        m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
    }

    void IslandWorld::Reserve(int objects, int manifolds, int joints)
    {
        m_collisionObjects.reserve(objects);
        m_nonStaticRigidBodies.reserve(objects);
        m_constraints.reserve(joints);
        m_sortedConstraints.reserve(joints);
        // The island search sizes its table to the objects at every step; a larger one stays.
        if (m_islandManager->getUnionFind().getNumElements() < objects)
        {
            const int inUse = m_islandManager->getUnionFind().getNumElements();
            m_islandManager->getUnionFind().allocate(objects);
            m_islandManager->getUnionFind().reset(inUse);
        }
        m_batches.Reserve(objects, manifolds, joints);
        if (manifolds > m_islandContactRoom)
        {
            GrowContactList(*m_islandManager, manifolds);
            m_islandContactRoom = manifolds;
        }
    }

    void IslandWorld::Batches::Reserve(int bodies, int manifolds, int joints)
    {
        m_bodies.reserve(bodies);
        m_manifolds.reserve(manifolds);
        m_constraints.reserve(joints);
    }

    void ReservingSolver::Reserve(int bodies, int contacts, int joints, int jointRows)
    {
        // One solver body per body and one for the fixed world.
        m_tmpSolverBodyPool.reserve(bodies + 1);
        m_tmpSolverContactConstraintPool.reserve(contacts);
        m_orderTmpConstraintPool.reserve(contacts);
        // Up to two friction directions a contact point.
        m_tmpSolverContactFrictionConstraintPool.reserve(2 * contacts);
        m_orderFrictionConstraintPool.reserve(2 * contacts);
        m_tmpSolverNonContactConstraintPool.reserve(jointRows);
        m_orderNonContactConstraintPool.reserve(jointRows);
        m_tmpConstraintSizesPool.reserve(joints);
    }

    void ReservePairs(btOverlappingPairCache& cache, btDispatcher& dispatcher, int pairs)
    {
        const int missing = pairs - cache.getNumOverlappingPairs();
        if (missing <= 0)
            return;
        // Stand-ins with ids far above any the broadphase hands out, pairing with everything.
        btAlignedObjectArray<btBroadphaseProxy> proxies;
        proxies.resize(missing + 1);
        for (int i = 0; i <= missing; ++i)
        {
            proxies[i].m_uniqueId = 0x7fffffff - i;
            proxies[i].m_collisionFilterGroup = -1;
            proxies[i].m_collisionFilterMask = -1;
        }
        for (int i = 1; i <= missing; ++i)
            cache.addOverlappingPair(&proxies[0], &proxies[i]);
        for (int i = missing; i >= 1; --i)
            cache.removeOverlappingPair(&proxies[0], &proxies[i], &dispatcher);
    }

    void IslandWorld::Batches::Setup(btContactSolverInfo* info, btTypedConstraint** sorted, int count, btIDebugDraw* drawer)
    {
        m_info = info;
        m_sorted = sorted;
        m_count = count;
        m_drawer = drawer;
        m_bodies.resize(0);
        m_manifolds.resize(0);
        m_constraints.resize(0);
    }

    void IslandWorld::Batches::processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                             int numManifolds, int islandId)
    {
        if (islandId < 0)
        {
            // Islands not split: everything in one solve.
            m_solver->solveGroup(bodies, numBodies, manifolds, numManifolds, m_sorted, m_count, *m_info, m_drawer,
                                 m_dispatcher);
            return;
        }
        // The island's joints are one run of the sorted list.
        btTypedConstraint** end = m_sorted + m_count;
        btTypedConstraint** first = std::lower_bound(m_sorted, end, islandId,
            [](const btTypedConstraint* joint, int id) { return IslandOf(joint) < id; });
        btTypedConstraint** last = std::upper_bound(first, end, islandId,
            [](int id, const btTypedConstraint* joint) { return id < IslandOf(joint); });
        const int joints = static_cast<int>(last - first);
        if (m_info->m_minimumSolverBatchSize <= 1)
        {
            m_solver->solveGroup(bodies, numBodies, manifolds, numManifolds, joints ? first : nullptr, joints, *m_info,
                                 m_drawer, m_dispatcher);
            return;
        }
        for (int i = 0; i < numBodies; ++i)
            m_bodies.push_back(bodies[i]);
        for (int i = 0; i < numManifolds; ++i)
            m_manifolds.push_back(manifolds[i]);
        for (int i = 0; i < joints; ++i)
            m_constraints.push_back(first[i]);
        if (m_constraints.size() + m_manifolds.size() > m_info->m_minimumSolverBatchSize)
            Flush();
    }

    void IslandWorld::Batches::Flush()
    {
        btCollisionObject** bodies = m_bodies.size() ? &m_bodies[0] : nullptr;
        btPersistentManifold** manifolds = m_manifolds.size() ? &m_manifolds[0] : nullptr;
        btTypedConstraint** constraints = m_constraints.size() ? &m_constraints[0] : nullptr;
        m_solver->solveGroup(bodies, m_bodies.size(), manifolds, m_manifolds.size(), constraints, m_constraints.size(),
                             *m_info, m_drawer, m_dispatcher);
        m_bodies.resize(0);
        m_manifolds.resize(0);
        m_constraints.resize(0);
    }
}

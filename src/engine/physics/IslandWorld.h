#pragma once

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

namespace engine
{
    /// Bullet's discrete world with its constraint solve rearranged so that its cost grows with the
    /// bodies and joints in play rather than with islands times joints. The world hands each island
    /// its joints by looking them up in the island-sorted list (a binary search instead of a walk
    /// over every joint of the world for every island); which joints, bodies and contacts go to the
    /// solver, in which order and in which batches, is exactly what the plain world does, so both
    /// step the same simulation to the bit. Private to the physics module.
    class IslandWorld final : public btDiscreteDynamicsWorld
    {
    public:
        BT_DECLARE_ALIGNED_ALLOCATOR();

        IslandWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                    btCollisionConfiguration* configuration);

        /// Room for this many collision objects, contact manifolds and joints in the world's own
        /// lists, its island search and its batches, so that a step within them allocates nothing.
        void Reserve(int objects, int manifolds, int joints);

    protected:
        void solveConstraints(btContactSolverInfo& solverInfo) override;

    private:
        /// Gathers islands into batches for the solver, as the plain world's island callback does.
        class Batches final : public btSimulationIslandManager::IslandCallback
        {
        public:
            explicit Batches(btConstraintSolver* solver, btDispatcher* dispatcher) : m_solver(solver), m_dispatcher(dispatcher) {}

            void Setup(btContactSolverInfo* info, btTypedConstraint** sorted, int count, btIDebugDraw* drawer);
            void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                               int numManifolds, int islandId) override;
            /// Solves what is gathered and empties the batch.
            void Flush();
            void Reserve(int bodies, int manifolds, int joints);

        private:
            btConstraintSolver* m_solver;
            btDispatcher* m_dispatcher;
            btContactSolverInfo* m_info = nullptr;
            btTypedConstraint** m_sorted = nullptr;
            int m_count = 0;
            btIDebugDraw* m_drawer = nullptr;
            btAlignedObjectArray<btCollisionObject*> m_bodies;
            btAlignedObjectArray<btPersistentManifold*> m_manifolds;
            btAlignedObjectArray<btTypedConstraint*> m_constraints;
        };

        Batches m_batches;
        // How many contacts the island search has room for.
        int m_islandContactRoom = 0;
    };

    /// Bullet's sequential impulse solver whose working lists can be given room up front.
    class ReservingSolver final : public btSequentialImpulseConstraintSolver
    {
    public:
        BT_DECLARE_ALIGNED_ALLOCATOR();

        /// Room for a solve of this many bodies, contact points and joints (of up to `jointRows`
        /// rows in all) without growing a list.
        void Reserve(int bodies, int contacts, int joints, int jointRows);
    };

    /// Bullet's dispatcher whose list of contact manifolds can be given room up front, and which
    /// tests no pair of objects that the solver cannot move (static or kinematic, whatever their
    /// layers): the solver drops their contacts, which join no island and wake nothing, so testing
    /// them at every step (each part of a kinematic puppet against the ground) is work for nothing.
    class ReservingDispatcher final : public btCollisionDispatcher
    {
    public:
        BT_DECLARE_ALIGNED_ALLOCATOR();

        explicit ReservingDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}

        void Reserve(int manifolds) { m_manifoldsPtr.reserve(manifolds); }

        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override
        {
            return (!a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject()) && btCollisionDispatcher::needsCollision(a, b);
        }
    };

    /// Grows a pair table to room for `pairs` pairs (with its hash) by pairing stand-in proxies and
    /// unpairing them again, last first, so that the pairs in it keep their order.
    void ReservePairs(btOverlappingPairCache& cache, btDispatcher& dispatcher, int pairs);
}

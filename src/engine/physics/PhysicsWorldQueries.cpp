// Ray casts, sphere sweeps, overlaps and trigger tracking of `PhysicsWorld`.

#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

namespace engine
{
    namespace
    {
        // What a query keeps: objects on a layer of its mask, triggers only when asked.
        struct QueryFilter
        {
            // One bit per layer. The default of 0 shares no bit with a filter group, so a filter
            // left at its defaults accepts nothing.
            std::uint32_t Mask = 0;
            bool HitTriggers = true;

            // Stands in for Bullet's own group and mask test, which the callbacks below override.
            // The object's own filter mask is not consulted, so a layer that collides with nothing
            // in the simulation can still be hit by a query. Example: a mask of 5 (layers 0 and 2)
            // accepts group 4 (layer 2) and refuses group 2 (layer 1).
            bool Accepts(const btBroadphaseProxy* proxy) const
            {
                // The group is a signed int in Bullet; the cast keeps the test on plain bits,
                // layer 31 included.
                if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & Mask) == 0)
                    return false;
                const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // The no-contact-response flag is what marks a trigger here, so solid objects pass
                // whichever way `HitTriggers` is set.
                return HitTriggers || (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
            }
        };

        // `UseGlobal` takes the world's current setting at the time of the call. Of the other
        // values, `Collide` accepts triggers and whatever remains ignores them.
        QueryFilter MakeFilter(const PhysicsWorld::Impl& impl, LayerMask mask, QueryTriggerInteraction triggers)
        {
            const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal
                ? impl.QueriesHitTriggers
                : triggers == QueryTriggerInteraction::Collide;
            return QueryFilter{mask.Value, hitTriggers};
        }

        // Bullet reports the compound child of a hit as the triangle index of a part of -1.
        int ChildIndex(const btCollisionWorld::LocalShapeInfo* info)
        {
            // No info, or a part number other than -1 (a triangle of a mesh), gives -1: there is
            // no compound child to resolve.
            return (info && info->m_shapePart == -1) ? info->m_triangleIndex : -1;
        }

        // A query's ray: a unit direction and a finite length, or nothing to cast.
        bool MakeRay(glm::vec3 origin, glm::vec3 direction, float maxDistance, glm::vec3& outDirection,
            float& outDistance, const char* operation)
        {
            // One length check covers all three components of the direction, since a NaN or
            // infinite component makes the length non-finite. Components so large that their
            // squares overflow a float are refused in the same way. `maxDistance` is tested for
            // NaN alone, because infinity is a legal request that gets clamped below.
            const float length = glm::length(direction);
            const bool finite = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z)
                && std::isfinite(length) && !std::isnan(maxDistance);
            if (!finite)
            {
                Log::Warning(std::string("[Physics] ") + operation + ": origin and direction must be finite");
                return false;
            }
            // A direction of almost no length and a distance of zero or less are ordinary misses,
            // so they return without a warning. This also keeps the division below away from zero.
            if (!(length > 1.0e-12f) || !(maxDistance > 0.0f))
                return false;
            // The outputs are written on this path alone; after a false return the caller must not
            // read them.
            outDirection = direction / length;
            // Hits come back as fractions of the ray, so its end point has to be finite. An
            // infinite `maxDistance` becomes the world's limit here.
            outDistance = std::min(maxDistance, PhysicsWorld::c_MaxQueryDistance);
            return true;
        }

        // Copies what the query needs, because Bullet's result and the shape info it points to
        // need not outlive the callback. A normal in object space is turned by the object's basis
        // only: it is a direction, so the position must not be added.
        RayCandidate MakeCandidate(const btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace)
        {
            RayCandidate candidate;
            candidate.Object = result.m_collisionObject;
            candidate.Child = ChildIndex(result.m_localShapeInfo);
            candidate.Fraction = result.m_hitFraction;
            candidate.Normal = normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
            return candidate;
        }

        // Keeps a single hit. Lowering `m_closestHitFraction` with each accepted hit is what makes
        // Bullet skip whatever lies farther along the ray; without it a later, farther hit could
        // replace the nearest.
        class ClosestRayCallback final : public btCollisionWorld::RayResultCallback
        {
        public:
            explicit ClosestRayCallback(QueryFilter filter) : m_filter(filter) {}

            bool needsCollision(btBroadphaseProxy* proxy) const override { return m_filter.Accepts(proxy); }

            btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
            {
                // Bullet only offers hits nearer than the best one so far.
                m_closestHitFraction = result.m_hitFraction;
                m_collisionObject = result.m_collisionObject;
                m_best = MakeCandidate(result, normalInWorldSpace);
                return result.m_hitFraction;
            }

            // `Object` stays null when the ray hit nothing, which is how the caller tells a miss.
            const RayCandidate& Best() const { return m_best; }

        private:
            QueryFilter m_filter;
            RayCandidate m_best;
        };

        // Collects hits in whatever order Bullet finds them, repeats included.
        // `m_closestHitFraction` stays at its starting value of 1, so no hit hides another;
        // sorting and merging are left to `RaycastAll`.
        class AllRayCallback final : public btCollisionWorld::RayResultCallback
        {
        public:
            AllRayCallback(QueryFilter filter, std::vector<RayCandidate>& out) : m_filter(filter), m_out(out) {}

            bool needsCollision(btBroadphaseProxy* proxy) const override { return m_filter.Accepts(proxy); }

            btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
            {
                m_collisionObject = result.m_collisionObject;
                m_out.push_back(MakeCandidate(result, normalInWorldSpace));
                // Keeping the full length lets Bullet report everything along the ray.
                return m_closestHitFraction;
            }

        private:
            QueryFilter m_filter;
            std::vector<RayCandidate>& m_out;
        };

        // Keeps the nearest hit of a swept shape in public fields. `Object` is the flag for a hit:
        // `Normal` and `Point` hold no meaningful value until it is set, so test it first.
        class ClosestSweepCallback final : public btCollisionWorld::ConvexResultCallback
        {
        public:
            explicit ClosestSweepCallback(QueryFilter filter) : m_filter(filter) {}

            bool needsCollision(btBroadphaseProxy* proxy) const override { return m_filter.Accepts(proxy); }

            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
            {
                // Guards against hits that come out of order. Equal fractions are refused too, so
                // the first of a tie stays: from 0.5, 0.3 and 0.3 the second one is kept. A touch
                // at exactly 1, the very end of the sweep, does not count as a hit.
                if (result.m_hitFraction >= m_closestHitFraction)
                    return m_closestHitFraction;
                m_closestHitFraction = result.m_hitFraction;
                Object = result.m_hitCollisionObject;
                Child = ChildIndex(result.m_localShapeInfo);
                Normal = normalInWorldSpace
                    ? result.m_hitNormalLocal
                    : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
                // Bullet gives the sweep's contact point in world space whatever the normal's space.
                Point = result.m_hitPointLocal;
                return result.m_hitFraction;
            }

            const btCollisionObject* Object = nullptr;
            int Child = -1;
            btVector3 Normal;
            btVector3 Point;

        private:
            QueryFilter m_filter;
        };

        // Gathers the colliders that touch a query object; the caller sorts out the repeats.
        class TouchCallback final : public btCollisionWorld::ContactResultCallback
        {
        public:
            // `self` is the query object itself, needed to tell the two sides of a contact apart.
            // This callback does no filtering; the two classes below wrap it, decide in
            // `needsCollision`, and pass their contacts on to it.
            TouchCallback(const PhysicsWorld::Impl& impl, const btCollisionObject* self, std::vector<ColliderId>& out)
                : m_impl(impl), m_self(self), m_out(out)
            {
            }

            // Bullet may put the query object on either side of the pair, so the other object and
            // its child index must be picked from the same side. A mix-up would resolve the wrong
            // compound child. Contacts that resolve to no collider are dropped.
            btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* wrap0, int, int index0,
                const btCollisionObjectWrapper* wrap1, int, int index1) override
            {
                const bool selfFirst = wrap0->getCollisionObject() == m_self;
                const btCollisionObject* other = selfFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
                const ColliderId collider = m_impl.ResolveCollider(other, selfFirst ? index1 : index0);
                // The points of one pair come one after the other: the repeat is left out at once.
                if (collider && (m_out.empty() || !(m_out.back() == collider)))
                    m_out.push_back(collider);
                return 0.0f;
            }

        private:
            const PhysicsWorld::Impl& m_impl;
            const btCollisionObject* m_self;
            std::vector<ColliderId>& m_out;
        };

        // The contact callback of `OverlapSphere`: the query's filter decides which objects are
        // tested, and `TouchCallback` turns their contacts into collider ids.
        class OverlapCallback final : public btCollisionWorld::ContactResultCallback
        {
        public:
            OverlapCallback(const PhysicsWorld::Impl& impl, QueryFilter filter, const btCollisionObject* self,
                std::vector<ColliderId>& out)
                : m_filter(filter), m_touch(impl, self, out)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override { return m_filter.Accepts(proxy); }

            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0,
                const btCollisionObjectWrapper* wrap1, int part1, int index1) override
            {
                return m_touch.addSingleResult(point, wrap0, part0, index0, wrap1, part1, index1);
            }

        private:
            QueryFilter m_filter;
            TouchCallback m_touch;
        };

        // What a trigger notices: solid colliders of other bodies on layers that collide with its
        // own, and never a pair of two static things.
        class TriggerCallback final : public btCollisionWorld::ContactResultCallback
        {
        public:
            // The body slot, its static state and its layer's collision mask are read once, since
            // `needsCollision` runs for each candidate object. They are a snapshot, so a callback
            // serves one trigger for one `contactTest`.
            TriggerCallback(const PhysicsWorld::Impl& impl, const ColliderRecord& trigger, std::vector<ColliderId>& out)
                : m_impl(impl),
                  m_body(trigger.Body),
                  m_staticTrigger(impl.Bodies[trigger.Body].Type == BodyType::Static),
                  m_noticeMask(impl.Layers.CollisionMask(impl.Bodies[trigger.Body].Layer)),
                  m_touch(impl, trigger.Object.get(), out)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & m_noticeMask) == 0)
                    return false;
                const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // Triggers carry this flag, so two overlapping triggers do not report each other.
                if (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)
                    return false;
                // Compares body slots and not objects, so a trigger ignores the solid colliders of
                // its own body even though they belong to another collision object.
                const auto bodySlot = static_cast<std::uint32_t>(object->getUserIndex2());
                if (bodySlot == m_body)
                    return false;
                // A static trigger still notices dynamic and kinematic bodies, and a trigger on a
                // moving body still notices static ones. Only the static pair is left out.
                return !(m_staticTrigger && m_impl.Bodies[bodySlot].Type == BodyType::Static);
            }

            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0,
                const btCollisionObjectWrapper* wrap1, int part1, int index1) override
            {
                return m_touch.addSingleResult(point, wrap0, part0, index0, wrap1, part1, index1);
            }

        private:
            const PhysicsWorld::Impl& m_impl;
            std::uint32_t m_body;
            bool m_staticTrigger;
            std::uint32_t m_noticeMask;
            TouchCallback m_touch;
        };

        // `std::unique` removes neighbouring repeats only, so the sort has to come first: 5, 2, 5
        // becomes 2, 5, 5 and then 2, 5. The ascending order is also what the binary searches in
        // `UpdateTriggers` depend on.
        void SortUnique(std::vector<ColliderId>& ids)
        {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        }

        // Fills in the identity half of a hit; point, normal and distance are the caller's to set.
        // The body comes from the object's second user index and not through the collider, so it
        // is known even when no collider could be resolved.
        void FillHit(const PhysicsWorld::Impl& impl, const btCollisionObject* object, int child, PhysicsHit& hit)
        {
            hit.Collider = impl.ResolveCollider(object, child);
            const auto bodySlot = static_cast<std::uint32_t>(object->getUserIndex2());
            hit.Body = impl.BodyIdOf(bodySlot);
            hit.BodyUserData = impl.Bodies[bodySlot].UserData;
            // A null collider id must not be used as an index, hence the test.
            hit.ColliderUserData = hit.Collider ? impl.Colliders[hit.Collider.Index].UserData : nullptr;
        }

        // Offers each static leaf along the ray to the query, as Bullet's broadphase does its own.
        class StaticLeafRay final : public btDbvt::ICollide
        {
        public:
            // `rayTestSingle` takes transforms where the tree walk takes points, so both ends are
            // wrapped once with no rotation. The callback is held by reference and has to outlive
            // the walk.
            StaticLeafRay(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback)
                : m_from(btQuaternion::getIdentity(), from), m_to(btQuaternion::getIdentity(), to), m_callback(callback)
            {
            }

            void Process(const btDbvtNode* leaf) override
            {
                // A hit at fraction 0 lies at the start of the ray and nothing can be nearer, so
                // the remaining leaves are skipped.
                if (m_callback.m_closestHitFraction == btScalar(0))
                    return;
                // The leaf's data must be a live collision object that is also in Bullet's world,
                // since the filter reads the object's broadphase proxy. The leaf therefore has to
                // leave the static tree no later than the object leaves the world.
                auto* object = static_cast<btCollisionObject*>(leaf->data);
                if (m_callback.needsCollision(object->getBroadphaseHandle()))
                    btCollisionWorld::rayTestSingle(
                        m_from, m_to, object, object->getCollisionShape(), object->getWorldTransform(), m_callback);
            }

        private:
            btTransform m_from;
            btTransform m_to;
            btCollisionWorld::RayResultCallback& m_callback;
        };

        // A normal too short to have a direction becomes the zero vector, where dividing by its
        // length could give NaN or infinity.
        glm::vec3 UnitNormal(const btVector3& normal)
        {
            const btScalar length = normal.length();
            return length > btScalar(1.0e-12) ? ToGlm(normal / length) : glm::vec3(0.0f);
        }
    }

    // ---- Ray casts -----------------------------------------------------------------------------

    void PhysicsWorld::Impl::RayTest(const btVector3& from, const btVector3& to, std::uint32_t mask,
        btCollisionWorld::RayResultCallback& callback) const
    {
        // `mask` must be the one inside the callback's filter, because it picks the path here
        // while the callback does the filtering. Example: with `MovingLayers` at 4, a mask of 3
        // shares no bit and takes the static tree, while a mask of 6 needs the whole world. One
        // shared layer is enough, and the full test finds the static objects as well.
        if ((mask & MovingLayers) != 0)
        {
            World->rayTest(from, to, callback);
            return;
        }
        if (!StaticTree.m_root)
            return;
        // The walk Bullet's broadphase makes of each of its trees, on the static tree alone.
        const btVector3 direction = (to - from).normalized();
        // The box test multiplies by the inverse direction, so an axis along which the ray does
        // not move gets a huge number in place of a division by zero.
        const btVector3 inverse(direction[0] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[0],
            direction[1] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[1],
            direction[2] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[2]);
        // Tells the box test which face of a node the ray meets first on each axis. A ray straight
        // down has direction (0, -1, 0) and signs 0, 1, 0, so on y it enters through the upper
        // face.
        unsigned int signs[3] = {inverse[0] < 0.0f, inverse[1] < 0.0f, inverse[2] < 0.0f};
        // The direction is a unit vector, so this is the ray's length, the limit beyond which
        // nodes are skipped. From y = 10 down to y = 4 it is 6.
        const btScalar length = direction.dot(to - from);
        StaticLeafRay leaves(from, to, callback);
        // These extents would widen each node's box for a swept volume; a ray has none.
        const btVector3 noBounds(0.0f, 0.0f, 0.0f);
        // The walk writes to `RayStack` although this method is const, so two rays in the same
        // world must not run at the same time.
        StaticTree.rayTestInternal(StaticTree.m_root, from, to, inverse, signs, length, noBounds, noBounds, RayStack, leaves);
    }

    // `outHit` is left untouched unless the method returns true.
    bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, PhysicsHit& outHit,
        LayerMask mask, QueryTriggerInteraction triggers) const
    {
        glm::vec3 unit;
        float distance = 0.0f;
        if (!MakeRay(origin, direction, maxDistance, unit, distance, "Raycast"))
            return false;
        const Impl& impl = *m_impl;
        const btVector3 from = ToBullet(origin);
        const btVector3 to = ToBullet(origin + unit * distance);
        ClosestRayCallback callback(MakeFilter(impl, mask, triggers));
        impl.RayTest(from, to, mask.Value, callback);
        const RayCandidate& best = callback.Best();
        if (!best.Object)
            return false;
        outHit = PhysicsHit{};
        outHit.Point = ToGlm(from.lerp(to, best.Fraction));
        outHit.Normal = UnitNormal(best.Normal);
        // The fraction is relative to the clamped length, not to `maxDistance` as passed in: a
        // fraction of 0.25 on a ray of 20 gives 5.
        outHit.Distance = float(best.Fraction) * distance;
        FillHit(impl, best.Object, best.Child, outHit);
        return true;
    }

    int PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
        std::vector<PhysicsHit>& outHits, LayerMask mask, QueryTriggerInteraction triggers) const
    {
        // Cleared before the ray is checked, so a refused ray leaves an empty list and not the
        // hits of an earlier call.
        outHits.clear();
        glm::vec3 unit;
        float distance = 0.0f;
        if (!MakeRay(origin, direction, maxDistance, unit, distance, "RaycastAll"))
            return 0;
        // Scratch buffers live in the world so that warm queries allocate nothing.
        Impl& impl = *m_impl;
        const btVector3 from = ToBullet(origin);
        const btVector3 to = ToBullet(origin + unit * distance);
        // A mesh may report several triangles and a compound several children: keep each
        // collider's nearest hit.
        std::vector<RayCandidate>& candidates = impl.ScratchRays;
        // Old candidates hold raw pointers to objects that may since be gone, so they are dropped
        // before use. Clearing keeps the buffer's room for the next query.
        candidates.clear();
        AllRayCallback callback(MakeFilter(impl, mask, triggers), candidates);
        impl.RayTest(from, to, mask.Value, callback);

        // Example: on a ray of 10, a mesh reports fractions 0.6 and then 0.2. The first adds a hit
        // at distance 6, and the second finds the same collider and overwrites it with the one at
        // 2. The search is linear in the number of colliders hit so far.
        for (const RayCandidate& candidate : candidates)
        {
            PhysicsHit hit;
            FillHit(impl, candidate.Object, candidate.Child, hit);
            hit.Point = ToGlm(from.lerp(to, candidate.Fraction));
            hit.Normal = UnitNormal(candidate.Normal);
            hit.Distance = float(candidate.Fraction) * distance;
            const auto same = std::find_if(
                outHits.begin(), outHits.end(), [&](const PhysicsHit& h) { return h.Collider == hit.Collider; });
            if (same == outHits.end())
                outHits.push_back(hit);
            else if (hit.Distance < same->Distance)
                *same = hit;
        }
        // Bullet's reporting order depends on its trees, so hits at equal distance are ordered by
        // collider id. With one hit per collider, that leaves no ties and a repeatable result.
        std::sort(outHits.begin(), outHits.end(), [](const PhysicsHit& a, const PhysicsHit& b) {
            return a.Distance != b.Distance ? a.Distance < b.Distance : a.Collider < b.Collider;
        });
        return static_cast<int>(outHits.size());
    }

    // ---- Sphere sweeps and overlaps ------------------------------------------------------------

    bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
        PhysicsHit& outHit, LayerMask mask, QueryTriggerInteraction triggers) const
    {
        glm::vec3 unit;
        float distance = 0.0f;
        if (!MakeRay(origin, direction, maxDistance, unit, distance, "SphereCast"))
            return false;
        // The negated comparison also refuses NaN, which compares false with everything. A bad
        // radius is a silent miss, unlike a non-finite ray, which is logged.
        if (!(radius > 0.0f) || !std::isfinite(radius))
            return false;
        const Impl& impl = *m_impl;
        const btSphereShape sphere(radius);
        // Both ends have the same rotation, so the sweep is a pure translation.
        const btTransform from(btQuaternion::getIdentity(), ToBullet(origin));
        const btTransform to(btQuaternion::getIdentity(), ToBullet(origin + unit * distance));
        ClosestSweepCallback callback(MakeFilter(impl, mask, triggers));
        // Sweeps go through Bullet's whole world whatever the mask; the static tree's shortcut
        // serves rays alone.
        impl.World->convexSweepTest(&sphere, from, to, callback);
        if (!callback.Object)
            return false;
        outHit = PhysicsHit{};
        outHit.Point = ToGlm(callback.Point);
        outHit.Normal = UnitNormal(callback.Normal);
        // This is how far the sphere's centre travelled, while `Point` lies on the surface that
        // was touched. Example: a sphere of radius 0.5 cast down from y = 10 over a floor at y =
        // 0, with a distance of 19, stops at a fraction near 0.5: the distance is about 9.5 and
        // the point is near y = 0.
        outHit.Distance = float(callback.m_closestHitFraction) * distance;
        FillHit(impl, callback.Object, callback.Child, outHit);
        return true;
    }

    // Each collider is listed once, in ascending id order, not by nearness. A bad radius or centre
    // gives an empty list without a warning.
    int PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, std::vector<OverlapHit>& outHits,
        LayerMask mask, QueryTriggerInteraction triggers) const
    {
        outHits.clear();
        if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y)
            || !std::isfinite(center.z))
            return 0;
        Impl& impl = *m_impl;
        btSphereShape sphere(radius);
        // The probe is never added to the world; `contactTest` takes it from outside. It keeps
        // only a pointer to the shape, so the sphere is declared first and outlives it.
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));

        std::vector<ColliderId>& found = impl.ScratchColliders;
        found.clear();
        OverlapCallback callback(impl, MakeFilter(impl, mask, triggers), &probe, found);
        impl.World->contactTest(&probe, callback);
        // Several children of one compound can report in turn, so a collider may come back after
        // another one; the callback's check of the last entry does not catch that.
        SortUnique(found);
        for (ColliderId collider : found)
        {
            const ColliderRecord& record = impl.Colliders[collider.Index];
            outHits.push_back(
                OverlapHit{collider, impl.BodyIdOf(record.Body), record.UserData, impl.Bodies[record.Body].UserData});
        }
        return static_cast<int>(outHits.size());
    }

    // ---- Triggers ------------------------------------------------------------------------------

    void PhysicsWorld::Impl::UpdateTriggers()
    {
        // The list holds the events of one update: whatever nobody read from the previous one is
        // lost here.
        Events.clear();
        for (std::uint32_t triggerSlot : Triggers)
        {
            ColliderRecord& trigger = Colliders[triggerSlot];
            const BodyRecord& body = Bodies[trigger.Body];
            // A trigger outside the world is passed over whole: it reports nothing, and its
            // `Inside` list stays as it was.
            if (!trigger.ObjectInWorld)
                continue;
            // A trigger rides on its body, which the step may have moved.
            if (body.Type != BodyType::Static)
                SyncOwnObject(body, trigger);

            // One scratch list serves all triggers in turn, so it must be emptied before each test
            // or a trigger would inherit the finds of the one before it.
            ScratchInside.clear();
            TriggerCallback callback(*this, trigger, ScratchInside);
            World->contactTest(trigger.Object.get(), callback);
            SortUnique(ScratchInside);

            const ColliderId triggerId = ColliderIdOf(triggerSlot);
            // An exit looks up the record of a collider found in an earlier update, so the ids of
            // destroyed colliders must be out of `Inside` before this runs.
            auto report = [&](TriggerEventKind kind, ColliderId other) {
                const ColliderRecord& record = Colliders[other.Index];
                Events.push_back(TriggerEvent{
                    kind, triggerId, other, BodyIdOf(record.Body), trigger.UserData, record.UserData});
            };
            // Compares the last update's sorted list with the new one, exits first. With 2 and 5
            // inside before and 5 and 9 now, collider 2 reports an exit, 9 an enter, and 5
            // nothing. `Inside` may be overwritten only after both loops.
            for (ColliderId other : trigger.Inside)
                if (!std::binary_search(ScratchInside.begin(), ScratchInside.end(), other))
                    report(TriggerEventKind::Exit, other);
            for (ColliderId other : ScratchInside)
                if (!std::binary_search(trigger.Inside.begin(), trigger.Inside.end(), other))
                    report(TriggerEventKind::Enter, other);
            // Copied, not swapped: each trigger keeps the room it was given.
            trigger.Inside.assign(ScratchInside.begin(), ScratchInside.end());
        }
    }

    // The reference is to the live list, which the next `UpdateTriggers` clears and refills; copy
    // it to keep the events longer.
    const std::vector<TriggerEvent>& PhysicsWorld::TriggerEvents() const
    {
        return m_impl->Events;
    }
}

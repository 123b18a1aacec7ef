#pragma once

#include "core/IdAttribute.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace Vexa::Tools::Pool
{
    /// Base of every component that the pool recycles. Copies of a template carry the template's
    /// `m_poolId`; the pool files them by it. `PoolInit` runs each time the pool hands the object
    /// out, `PoolRelease` each time it takes it back.
    class Poolable : public engine::Behaviour
    {
    public:
        /// The id list that `m_poolId` takes its value from.
        static constexpr IdAttribute c_PoolIdList{"PoolIds"};

        /// The pool id of this kind of object.
        virtual const std::string& GetPoolId() const { return m_poolId; }
        /// Hook: the pool has just handed this object out. Empty here.
        virtual void PoolInit() {}
        /// Hook: the pool has just taken this object back. Empty here.
        virtual void PoolRelease() {}

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            b.IdField("m_poolId", &Poolable::m_poolId, c_PoolIdList.idList);
        }

    private:
        std::string m_poolId;
    };
}

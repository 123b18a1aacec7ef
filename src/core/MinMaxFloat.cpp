/*
 * Passing two floats selects the float draw, both bounds included.
 */
#include "core/MinMaxFloat.h"

#include "engine/math/Random.h"

namespace Vexa::Types
{
    float MinMaxFloat::value() const { return engine::Random::Range(min, max); }
}

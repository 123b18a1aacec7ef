/*
 * Draws below `max`: bounds 1 and 4 give 1, 2 or 3.
 */
#include "core/MinMaxInt.h"

#include "engine/math/Random.h"

namespace Vexa::Types
{
    int MinMaxInt::value() const { return engine::Random::Range(min, max); }
}

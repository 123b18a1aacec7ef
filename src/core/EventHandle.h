#pragma once

#include <cstdint>

namespace Vexa::Core
{
    /// Names one subscription to an `Event`, to take it back with `Unsubscribe`. A default handle
    /// names nothing.
    struct EventHandle
    {
        uint64_t Id = 0;

        explicit operator bool() const { return Id != 0; }
        bool operator==(const EventHandle&) const = default;
    };
}

#pragma once

// Lets components keep a `LayerMask` as an inspector field. In content a mask is a list of layer
// names (["Ground", "Obstacle"]), one name, or the bit mask as a number; names are read against
// the layer table loaded at start-up.

#include "engine/physics/LayerMask.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// The field type of `LayerMask`.
    class LayerMaskFieldType final : public FieldType
    {
    public:
        std::string Name() const override { return "layer mask"; }
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override;
        void Copy(const void* source, void* target, const CopyContext&) const override
        {
            *static_cast<LayerMask*>(target) = *static_cast<const LayerMask*>(source);
        }
    };

    template <>
    struct FieldTypeOf<LayerMask>
    {
        using Type = LayerMaskFieldType;
    };
}

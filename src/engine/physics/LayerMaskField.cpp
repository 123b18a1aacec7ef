/*
 * Reads a layer mask from content given as a number, one name or a list of names. Names are turned
 * into bits through the current layer table, and a value that fits none of these forms fails.
 */
#include "engine/physics/LayerMaskField.h"

#include "engine/physics/PhysicsLayers.h"

namespace engine
{
    bool LayerMaskFieldType::Read(const ContentValue& value, void* field, ReadContext& ctx) const
    {
        auto& mask = *static_cast<LayerMask*>(field);
        const PhysicsLayers& layers = PhysicsLayers::Current();
        auto addName = [&](const ContentValue& name) {
            const int layer = layers.NameToLayer(name.AsString());
            if (layer < 0)
                return ctx.Fail(name, "unknown layer \"" + name.AsString() + "\"");
            mask = mask | LayerMask::FromLayer(layer);
            return true;
        };
        if (value.IsInteger())
        {
            // Accepts 0 to 4294967295; -1 is refused, so a full mask has to be written as
            // 4294967295.
            if (value.AsInteger() < 0 || value.AsInteger() > 0xFFFFFFFFll)
                return ctx.Fail(value, "a layer mask number must fit in 32 bits");
            mask = LayerMask{static_cast<std::uint32_t>(value.AsInteger())};
            return true;
        }
        // Names are OR-ed in one by one, so the old value must go first. An empty list therefore
        // reads as no layers, and a repeated name changes nothing.
        mask = LayerMask::None();
        if (value.IsString())
            return addName(value);
        if (value.IsArray())
        {
            for (const ContentValue& name : value.Elements())
            {
                if (!name.IsString())
                    return ctx.Fail(name, std::string("expected a layer name, got ") + ContentValue::KindName(name.GetKind()));
                if (!addName(name))
                    return false;
            }
            return true;
        }
        return ctx.Fail(value, std::string("expected a list of layer names, got ") + ContentValue::KindName(value.GetKind()));
    }
}

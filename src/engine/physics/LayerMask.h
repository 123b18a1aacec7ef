#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine
{
    /// A set of physics layers, one bit per layer index (bit i = layer i). Queries keep what lies on
    /// a layer of their mask. The name helpers read the current layer table
    /// (`PhysicsLayers::Current()`), the one loaded from content at start-up.
    struct LayerMask
    {
        std::uint32_t Value = 0;

        /// Every layer.
        static constexpr LayerMask Everything() { return LayerMask{0xFFFFFFFFu}; }
        /// No layer.
        static constexpr LayerMask None() { return LayerMask{0u}; }
        /// The mask of one layer; empty for an index outside 0..31.
        static constexpr LayerMask FromLayer(int layer)
        {
            return (layer >= 0 && layer < 32) ? LayerMask{1u << layer} : LayerMask{0u};
        }

        /// True when the layer index is in the mask.
        constexpr bool Contains(int layer) const { return (Value & FromLayer(layer).Value) != 0; }

        constexpr LayerMask operator|(LayerMask other) const { return LayerMask{Value | other.Value}; }
        constexpr LayerMask operator&(LayerMask other) const { return LayerMask{Value & other.Value}; }
        constexpr LayerMask operator~() const { return LayerMask{~Value}; }
        friend constexpr bool operator==(LayerMask, LayerMask) = default;

        /// Index of the named layer in the current table; -1 when no layer has that name.
        static int NameToLayer(std::string_view name);
        /// Name of a layer in the current table; empty when unnamed or out of range.
        static std::string LayerToName(int layer);
        /// Mask of the named layers in the current table. Unknown names are logged and left out.
        static LayerMask GetMask(std::initializer_list<std::string_view> names);

        /// `GetMask("Ground", "Obstacle")`.
        template <typename... Names>
        static LayerMask GetMask(const Names&... names)
        {
            return GetMask({std::string_view(names)...});
        }
    };
}

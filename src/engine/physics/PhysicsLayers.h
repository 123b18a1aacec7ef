#pragma once

#include "engine/physics/LayerMask.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine
{
    class ContentValue;

    /// The 32 named physics layers and the matrix of which layer pairs collide.
    ///
    /// Every pair collides unless the table says otherwise; the matrix is symmetric. A layer's
    /// collision mask (bit j set when layer j collides with it) becomes the Bullet filter mask of
    /// everything on that layer, and triggers only notice what their layer collides with. The table
    /// comes from `content/resources/layers.json`; a fresh table has only "Default" at index 0.
    class PhysicsLayers
    {
    public:
        /// Number of layers. [Default: 32]
        static constexpr int c_LayerCount = 32;

        /// What loading a layer file gave: `Ok`, or a message naming the file, the line and the field.
        struct [[nodiscard]] LoadResult
        {
            bool Ok = false;
            std::string Message;
            explicit operator bool() const { return Ok; }
        };

        /// A table with "Default" at index 0, every other layer unnamed, every pair colliding.
        PhysicsLayers();

        /// Reads a layer file. On success the table is replaced; on failure it is left as it was.
        LoadResult LoadFromFile(const std::string& path);
        /// Reads layer JSON from memory; `sourceName` stands for the file in messages.
        LoadResult LoadFromString(std::string_view text, std::string_view sourceName);
        /// Reads an already parsed layer document.
        LoadResult Load(const ContentValue& root);

        /// Index of the named layer (exact, case-sensitive); -1 when none has that name.
        int NameToLayer(std::string_view name) const;
        /// Name of a layer; empty when it has none or the index is out of range.
        const std::string& LayerToName(int layer) const;
        /// Names a layer; an index out of range is logged and ignored.
        void SetLayerName(int layer, std::string_view name);
        /// Mask of the named layers; unknown names are logged and left out.
        LayerMask GetMask(std::initializer_list<std::string_view> names) const;

        /// True when things on the two layers collide (and triggers on one notice the other).
        bool Collides(int layerA, int layerB) const;
        /// Sets whether two layers collide, in both directions.
        void SetCollides(int layerA, int layerB, bool collides);
        /// Bit j is set when layer j collides with `layer`; 0 for an index out of range.
        std::uint32_t CollisionMask(int layer) const;

        /// The table that `LayerMask`'s name helpers read.
        static const PhysicsLayers& Current();
        /// Replaces the current table (at start-up, after loading the layer file).
        static void SetCurrent(const PhysicsLayers& layers);

    private:
        std::array<std::string, c_LayerCount> m_names;
        std::array<std::uint32_t, c_LayerCount> m_masks;
    };
}

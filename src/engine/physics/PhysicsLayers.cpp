/*
 * Holds the names of the 32 layers and, for each layer, a bit mask of the layers it collides with,
 * and fills both from JSON. The file and string loaders parse into a content tree and hand it to
 * `Load`, where a reader checks the tree into scratch arrays; the members are assigned once the
 * whole document has passed. An empty string marks a layer without a name, so lookups and the
 * reader treat the empty name apart. One shared table lives in a function-local static, read
 * through `Current` and overwritten through `SetCurrent`.
 */
#include "engine/physics/PhysicsLayers.h"

#include "engine/log/Log.h"
#include "engine/scene/ContentValue.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        constexpr std::uint32_t c_AllLayers = 0xFFFFFFFFu;

        // The static is constructed on the first call, so the table exists whenever it is asked
        // for, whatever the order of static initialisation; until `SetCurrent` runs it holds the
        // constructor's defaults.
        PhysicsLayers& CurrentTable()
        {
            static PhysicsLayers s_current;
            return s_current;
        }

        // `LayerToName` returns a reference, so its out-of-range answer needs a string that
        // outlives the call.
        const std::string& EmptyName()
        {
            static const std::string s_empty;
            return s_empty;
        }

        // Reads the layer file's shape; the first fault ends the reading with its message, which
        // names the file, the line and the JSON path like every other content error.
        class LayerFileReader
        {
        public:
            // Layers are read before pairs because pairs refer to layers by name. On failure
            // `names` and `masks` may be half filled, so the caller must discard them.
            bool Read(const ContentValue& root, std::array<std::string, PhysicsLayers::c_LayerCount>& names,
                std::array<std::uint32_t, PhysicsLayers::c_LayerCount>& masks)
            {
                if (!root.IsObject())
                    return Fail(root, "expected an object with \"layers\" and \"ignoredPairs\"");
                // Unknown keys are errors, so a misspelt "ignoredPair" stops the load instead of
                // quietly leaving the pairs colliding.
                for (const auto& [key, value] : root.Members())
                    if (key != "layers" && key != "ignoredPairs")
                        return Fail(value, "unknown field");
                const ContentValue* layers = root.Find("layers");
                if (!layers)
                    return FailMissing(root, "layers");
                if (!ReadLayers(*layers, names))
                    return false;
                // Start from every pair colliding; the ignored pairs then clear single bits. A
                // file without "ignoredPairs" keeps the full masks.
                masks.fill(c_AllLayers);
                const ContentValue* pairs = root.Find("ignoredPairs");
                return !pairs || ReadIgnoredPairs(*pairs, names, masks);
            }

            const std::string& Message() const { return m_message; }

        private:
            bool Fail(const ContentValue& where, const std::string& what)
            {
                m_message = where.Where() + ": " + what;
                return false;
            }

            // A field that is not there: the object's line, the field's path.
            bool FailMissing(const ContentValue& object, const std::string& field)
            {
                // The root's path is already "/", so it is dropped to get "/layers" rather than
                // "//layers"; an entry at "/layers/3" gives "/layers/3/index".
                const std::string parent = object.Path() == "/" ? std::string() : object.Path();
                m_message = object.File() + ":" + std::to_string(object.Line()) + " at " + parent + "/" + field
                    + ": missing";
                return false;
            }

            bool ReadLayers(const ContentValue& layers, std::array<std::string, PhysicsLayers::c_LayerCount>& names)
            {
                if (!layers.IsArray())
                    return Fail(layers, "expected an array of {\"index\", \"name\"}");
                // Empty means "not named yet" in the checks below. The built-in "Default" is not
                // carried over: layer 0 has a name after loading if the file gives it one.
                names.fill(std::string());
                for (const ContentValue& entry : layers.Elements())
                {
                    if (!entry.IsObject())
                        return Fail(entry, "expected an object with \"index\" and \"name\"");
                    for (const auto& [key, value] : entry.Members())
                        if (key != "index" && key != "name")
                            return Fail(value, "unknown field");
                    const ContentValue* index = entry.Find("index");
                    if (!index)
                        return FailMissing(entry, "index");
                    const ContentValue* name = entry.Find("name");
                    if (!name)
                        return FailMissing(entry, "name");
                    // `IsInteger` comes first so that the range tests, and the message, read a
                    // number only when there is one.
                    if (!index->IsInteger() || index->AsInteger() < 0 || index->AsInteger() >= PhysicsLayers::c_LayerCount)
                        return Fail(*index, std::string("expected an integer from 0 to 31, got ")
                            + (index->IsInteger() ? std::to_string(index->AsInteger()) : ContentValue::KindName(index->GetKind())));
                    // An empty name has to be refused here, since it would look like a free layer
                    // to the check for an index named twice.
                    if (!name->IsString() || name->AsString().empty())
                        return Fail(*name, "expected a non-empty string");
                    const auto layer = static_cast<std::size_t>(index->AsInteger());
                    if (!names[layer].empty())
                        return Fail(*index, "layer " + std::to_string(layer) + " is named twice");
                    if (std::find(names.begin(), names.end(), name->AsString()) != names.end())
                        return Fail(*name, "the name \"" + name->AsString() + "\" is used twice");
                    names[layer] = name->AsString();
                }
                return true;
            }

            bool ReadIgnoredPairs(const ContentValue& pairs,
                const std::array<std::string, PhysicsLayers::c_LayerCount>& names,
                std::array<std::uint32_t, PhysicsLayers::c_LayerCount>& masks)
            {
                if (!pairs.IsArray())
                    return Fail(pairs, "expected an array of [\"LayerA\", \"LayerB\"] pairs");
                for (const ContentValue& pair : pairs.Elements())
                {
                    if (!pair.IsArray() || pair.Size() != 2)
                        return Fail(pair, "expected a pair of layer names");
                    int layers[2] = {-1, -1};
                    for (std::size_t side = 0; side < 2; ++side)
                    {
                        const ContentValue& name = pair.Elements()[side];
                        if (!name.IsString())
                            return Fail(name, std::string("expected a layer name, got ") + ContentValue::KindName(name.GetKind()));
                        const auto found = std::find(names.begin(), names.end(), name.AsString());
                        // Unnamed layers are stored as empty strings, so searching for "" would
                        // find the first unnamed layer; the explicit test turns that into an
                        // error.
                        if (name.AsString().empty() || found == names.end())
                            return Fail(name, "unknown layer \"" + name.AsString() + "\"");
                        layers[side] = static_cast<int>(found - names.begin());
                    }
                    // Both directions are cleared to keep the matrix symmetric. For layers 2 and
                    // 5, bit 5 leaves mask 2 and bit 2 leaves mask 5. A layer paired with itself
                    // loses its own bit, and a repeated pair changes nothing more.
                    masks[layers[0]] &= ~(1u << layers[1]);
                    masks[layers[1]] &= ~(1u << layers[0]);
                }
                return true;
            }

            std::string m_message;
        };
    }

    PhysicsLayers::PhysicsLayers()
    {
        m_names[0] = "Default";
        m_masks.fill(c_AllLayers);
    }

    PhysicsLayers::LoadResult PhysicsLayers::LoadFromFile(const std::string& path)
    {
        ContentValue root;
        std::string error;
        if (!ContentValue::ParseFile(path, path, root, error))
            return LoadResult{false, error};
        return Load(root);
    }

    PhysicsLayers::LoadResult PhysicsLayers::LoadFromString(std::string_view text, std::string_view sourceName)
    {
        ContentValue root;
        std::string error;
        if (!ContentValue::Parse(text, std::string(sourceName), root, error))
            return LoadResult{false, error};
        return Load(root);
    }

    PhysicsLayers::LoadResult PhysicsLayers::Load(const ContentValue& root)
    {
        // Reading into locals leaves the members untouched when any check fails, which is what
        // keeps the old table after a failed load.
        std::array<std::string, c_LayerCount> names;
        std::array<std::uint32_t, c_LayerCount> masks{};
        LayerFileReader reader;
        if (!reader.Read(root, names, masks))
            return LoadResult{false, reader.Message()};
        m_names = names;
        m_masks = masks;
        return LoadResult{true, {}};
    }

    int PhysicsLayers::NameToLayer(std::string_view name) const
    {
        // Without this test an empty name would match the first unnamed layer and return its index
        // instead of -1.
        if (name.empty())
            return -1;
        const auto found = std::find(m_names.begin(), m_names.end(), name);
        return found == m_names.end() ? -1 : static_cast<int>(found - m_names.begin());
    }

    const std::string& PhysicsLayers::LayerToName(int layer) const
    {
        // The reference points into the table, so its text changes when the layer is renamed or
        // the table is replaced.
        return (layer >= 0 && layer < c_LayerCount) ? m_names[layer] : EmptyName();
    }

    void PhysicsLayers::SetLayerName(int layer, std::string_view name)
    {
        if (layer < 0 || layer >= c_LayerCount)
        {
            Log::Warning("[Physics] SetLayerName: layer must be 0..31, got " + std::to_string(layer));
            return;
        }
        // An empty `name` makes the layer unnamed again.
        m_names[layer] = std::string(name);
    }

    LayerMask PhysicsLayers::GetMask(std::initializer_list<std::string_view> names) const
    {
        LayerMask mask;
        for (std::string_view name : names)
        {
            const int layer = NameToLayer(name);
            if (layer < 0)
                Log::Warning("[Physics] GetMask: unknown layer \"" + std::string(name) + "\"");
            else
                mask = mask | LayerMask::FromLayer(layer);
        }
        return mask;
    }

    bool PhysicsLayers::Collides(int layerA, int layerB) const
    {
        return (CollisionMask(layerA) & LayerMask::FromLayer(layerB).Value) != 0;
    }

    void PhysicsLayers::SetCollides(int layerA, int layerB, bool collides)
    {
        // The range check must precede the shifts and the array accesses below, which are
        // undefined for an index outside 0 to 31.
        if (layerA < 0 || layerA >= c_LayerCount || layerB < 0 || layerB >= c_LayerCount)
        {
            Log::Warning("[Physics] SetCollides: layers must be 0..31");
            return;
        }
        // The unsigned literal matters for layer 31, whose bit is the top one of the 32.
        const std::uint32_t bitA = 1u << layerA;
        const std::uint32_t bitB = 1u << layerB;
        if (collides)
        {
            // Each layer's mask gets the other's bit, so `Collides` gives the same answer
            // whichever layer is named first.
            m_masks[layerA] |= bitB;
            m_masks[layerB] |= bitA;
        }
        else
        {
            m_masks[layerA] &= ~bitB;
            m_masks[layerB] &= ~bitA;
        }
    }

    std::uint32_t PhysicsLayers::CollisionMask(int layer) const
    {
        // A mask of 0 makes `Collides` false when its first layer is out of range.
        return (layer >= 0 && layer < c_LayerCount) ? m_masks[layer] : 0u;
    }

    const PhysicsLayers& PhysicsLayers::Current()
    {
        return CurrentTable();
    }

    void PhysicsLayers::SetCurrent(const PhysicsLayers& layers)
    {
        // Assigns into the same object, so references obtained earlier from `Current` stay valid
        // and show the new contents.
        CurrentTable() = layers;
    }
}

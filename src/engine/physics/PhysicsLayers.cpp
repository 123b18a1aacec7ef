#include "engine/physics/PhysicsLayers.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine
{
    namespace
    {
        constexpr std::uint32_t c_AllLayers = 0xFFFFFFFFu;

        PhysicsLayers& CurrentTable()
        {
            static PhysicsLayers s_current;
            return s_current;
        }

        const std::string& EmptyName()
        {
            static const std::string s_empty;
            return s_empty;
        }

        // Line and column of a byte offset, for syntax errors.
        std::string Position(std::string_view text, std::size_t offset)
        {
            offset = std::min(offset, text.size());
            std::size_t line = 1;
            std::size_t column = 1;
            for (std::size_t i = 0; i < offset; ++i)
            {
                if (text[i] == '\n')
                {
                    ++line;
                    column = 1;
                }
                else
                    ++column;
            }
            return "line " + std::to_string(line) + ", column " + std::to_string(column);
        }

        // Reads the layer file's shape; the first fault ends the reading with its message.
        class LayerFileReader
        {
        public:
            explicit LayerFileReader(std::string_view source) : m_source(source) {}

            bool Read(const nlohmann::json& root, std::array<std::string, PhysicsLayers::c_LayerCount>& names,
                std::array<std::uint32_t, PhysicsLayers::c_LayerCount>& masks)
            {
                if (!root.is_object())
                    return Fail("", "expected an object with \"layers\" and \"ignoredPairs\"");
                for (const auto& [key, value] : root.items())
                    if (key != "layers" && key != "ignoredPairs")
                        return Fail("/" + key, "unknown field");
                if (!root.contains("layers"))
                    return Fail("/layers", "missing");
                if (!ReadLayers(root["layers"], names))
                    return false;
                masks.fill(c_AllLayers);
                if (root.contains("ignoredPairs") && !ReadIgnoredPairs(root["ignoredPairs"], names, masks))
                    return false;
                return true;
            }

            const std::string& Message() const { return m_message; }

        private:
            bool Fail(const std::string& path, const std::string& what)
            {
                m_message = std::string(m_source) + ": " + (path.empty() ? "/" : path) + ": " + what;
                return false;
            }

            bool ReadLayers(const nlohmann::json& layers, std::array<std::string, PhysicsLayers::c_LayerCount>& names)
            {
                if (!layers.is_array())
                    return Fail("/layers", "expected an array of {\"index\", \"name\"}");
                names.fill(std::string());
                for (std::size_t i = 0; i < layers.size(); ++i)
                {
                    const std::string path = "/layers/" + std::to_string(i);
                    const nlohmann::json& entry = layers[i];
                    if (!entry.is_object())
                        return Fail(path, "expected an object with \"index\" and \"name\"");
                    for (const auto& [key, value] : entry.items())
                        if (key != "index" && key != "name")
                            return Fail(path + "/" + key, "unknown field");
                    if (!entry.contains("index"))
                        return Fail(path + "/index", "missing");
                    if (!entry.contains("name"))
                        return Fail(path + "/name", "missing");
                    const nlohmann::json& index = entry["index"];
                    if (!index.is_number_integer() || index.get<long long>() < 0
                        || index.get<long long>() >= PhysicsLayers::c_LayerCount)
                        return Fail(path + "/index", "expected an integer from 0 to 31, got " + index.dump());
                    const nlohmann::json& name = entry["name"];
                    if (!name.is_string() || name.get<std::string>().empty())
                        return Fail(path + "/name", "expected a non-empty string, got " + name.dump());
                    const int layer = index.get<int>();
                    if (!names[layer].empty())
                        return Fail(path + "/index", "layer " + std::to_string(layer) + " is named twice");
                    if (std::find(names.begin(), names.end(), name.get<std::string>()) != names.end())
                        return Fail(path + "/name", "the name " + name.dump() + " is used twice");
                    names[layer] = name.get<std::string>();
                }
                return true;
            }

            bool ReadIgnoredPairs(const nlohmann::json& pairs,
                const std::array<std::string, PhysicsLayers::c_LayerCount>& names,
                std::array<std::uint32_t, PhysicsLayers::c_LayerCount>& masks)
            {
                if (!pairs.is_array())
                    return Fail("/ignoredPairs", "expected an array of [\"LayerA\", \"LayerB\"] pairs");
                for (std::size_t i = 0; i < pairs.size(); ++i)
                {
                    const std::string path = "/ignoredPairs/" + std::to_string(i);
                    const nlohmann::json& pair = pairs[i];
                    if (!pair.is_array() || pair.size() != 2)
                        return Fail(path, "expected a pair of layer names");
                    int layers[2] = {-1, -1};
                    for (std::size_t side = 0; side < 2; ++side)
                    {
                        const std::string sidePath = path + "/" + std::to_string(side);
                        if (!pair[side].is_string())
                            return Fail(sidePath, "expected a layer name, got " + pair[side].dump());
                        const auto found = std::find(names.begin(), names.end(), pair[side].get<std::string>());
                        if (pair[side].get<std::string>().empty() || found == names.end())
                            return Fail(sidePath, "unknown layer " + pair[side].dump());
                        layers[side] = static_cast<int>(found - names.begin());
                    }
                    masks[layers[0]] &= ~(1u << layers[1]);
                    masks[layers[1]] &= ~(1u << layers[0]);
                }
                return true;
            }

            std::string_view m_source;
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
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return LoadResult{false, path + ": cannot open the file"};
        std::ostringstream text;
        text << file.rdbuf();
        return LoadFromString(text.str(), path);
    }

    PhysicsLayers::LoadResult PhysicsLayers::LoadFromString(std::string_view text, std::string_view sourceName)
    {
        nlohmann::json root;
        try
        {
            root = nlohmann::json::parse(text, nullptr, true, true);
        }
        catch (const nlohmann::json::parse_error& error)
        {
            return LoadResult{false,
                std::string(sourceName) + ": " + Position(text, error.byte > 0 ? error.byte - 1 : 0)
                    + ": not valid JSON"};
        }

        std::array<std::string, c_LayerCount> names;
        std::array<std::uint32_t, c_LayerCount> masks{};
        LayerFileReader reader(sourceName);
        if (!reader.Read(root, names, masks))
            return LoadResult{false, reader.Message()};
        m_names = names;
        m_masks = masks;
        return LoadResult{true, {}};
    }

    int PhysicsLayers::NameToLayer(std::string_view name) const
    {
        if (name.empty())
            return -1;
        const auto found = std::find(m_names.begin(), m_names.end(), name);
        return found == m_names.end() ? -1 : static_cast<int>(found - m_names.begin());
    }

    const std::string& PhysicsLayers::LayerToName(int layer) const
    {
        return (layer >= 0 && layer < c_LayerCount) ? m_names[layer] : EmptyName();
    }

    void PhysicsLayers::SetLayerName(int layer, std::string_view name)
    {
        if (layer < 0 || layer >= c_LayerCount)
        {
            Log::Warning("[Physics] SetLayerName: layer must be 0..31, got " + std::to_string(layer));
            return;
        }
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
        if (layerA < 0 || layerA >= c_LayerCount || layerB < 0 || layerB >= c_LayerCount)
        {
            Log::Warning("[Physics] SetCollides: layers must be 0..31");
            return;
        }
        const std::uint32_t bitA = 1u << layerA;
        const std::uint32_t bitB = 1u << layerB;
        if (collides)
        {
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
        return (layer >= 0 && layer < c_LayerCount) ? m_masks[layer] : 0u;
    }

    const PhysicsLayers& PhysicsLayers::Current()
    {
        return CurrentTable();
    }

    void PhysicsLayers::SetCurrent(const PhysicsLayers& layers)
    {
        CurrentTable() = layers;
    }
}

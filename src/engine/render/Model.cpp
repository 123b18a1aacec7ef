/*
 * Loads a binary glTF file into a flat list of triangle corners, three per triangle, and can boil
 * that list down to shared vertices with indices. `OnLoaded` finds the file and calls `LoadFile`,
 * which reads the skin first, because the joint list decides whether and how the vertices' joints
 * and weights are read. Raw data is reached through `Access`, which checks an accessor and
 * describes its layout, then `Expect`, which checks its element type, and only then through
 * `Float` or `Unsigned`. Positions, normals and joint positions are all mirrored in x, so they
 * stay in one space.
 */
#include "engine/render/Model.h"

// tinygltf's own loaders for images and its writer are not needed: the game's models carry no
// pictures, and the PNG writer lives in Png.cpp.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace engine
{
    namespace
    {
        /// The bytes of an accessor's elements, checked against its view and buffer.
        struct Elements
        {
            // Points into the buffer of the parsed glTF model, so it is valid only while that
            // model lives.
            const unsigned char* Data = nullptr;
            size_t Count = 0;
            // Bytes from the start of one element to the start of the next, which exceeds the
            // element's size when attributes are interleaved.
            size_t Stride = 0;
            int Component = 0;
            int Type = 0;
        };

        // Follows the chain from accessor to buffer view to buffer and tests each index before
        // using it; an absent reference arrives as a negative index and fails here with a message
        // that starts with `what`. `Data` is set only on success, though the other members of
        // `out` may already be filled when the range check fails.
        bool Access(const tinygltf::Model& model, int index, const std::string& what, Elements& out, std::string& error)
        {
            if (index < 0 || index >= static_cast<int>(model.accessors.size()))
            {
                error = what + ": no accessor " + std::to_string(index);
                return false;
            }
            const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
            if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size()))
            {
                error = what + ": accessor " + std::to_string(index) + " has no buffer view";
                return false;
            }
            const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
            if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size()))
            {
                error = what + ": buffer view " + std::to_string(a.bufferView) + " has no buffer";
                return false;
            }
            const std::vector<unsigned char>& buffer = model.buffers[static_cast<size_t>(view.buffer)].data;
            const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType)) *
                             tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
            if (size <= 0)
            {
                error = what + ": accessor " + std::to_string(index) + " has an unknown element type";
                return false;
            }
            // A stride of 0 means that elements are tightly packed, so the step is the element's
            // own size, such as 12 bytes for three floats.
            out.Stride = view.byteStride > 0 ? view.byteStride : static_cast<size_t>(size);
            out.Count = a.count;
            out.Component = a.componentType;
            out.Type = a.type;
            const size_t start = view.byteOffset + a.byteOffset;
            // The last element needs its own size and not a full stride: three 12-byte elements at
            // a stride of 32 end 76 bytes after the start, not 96. An empty accessor ends where it
            // starts, which also keeps `count - 1` from wrapping round.
            const size_t end = a.count == 0 ? start : start + (a.count - 1) * out.Stride + static_cast<size_t>(size);
            if (end > view.byteOffset + view.byteLength || end > buffer.size())
            {
                error = what + ": accessor " + std::to_string(index) + " reaches past the end of its buffer";
                return false;
            }
            out.Data = buffer.data() + start;
            return true;
        }

        // Copies the bytes instead of casting the pointer, since the address may not be aligned
        // for a float. The element must already have passed `Expect` as a float type.
        float Float(const Elements& e, size_t i, int c)
        {
            float v = 0.0f;
            std::memcpy(&v, e.Data + i * e.Stride + static_cast<size_t>(c) * sizeof(float), sizeof v);
            return v;
        }

        // Widens 8-, 16- and 32-bit values to one type, so that indices and joint numbers stored
        // at different widths go through the same call.
        uint32_t Unsigned(const Elements& e, size_t i, int c)
        {
            const unsigned char* p = e.Data + i * e.Stride;
            switch (e.Component)
            {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[c];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            {
                uint16_t v = 0;
                std::memcpy(&v, p + static_cast<size_t>(c) * 2, 2);
                return v;
            }
            default:
            {
                uint32_t v = 0;
                std::memcpy(&v, p + static_cast<size_t>(c) * 4, 4);
                return v;
            }
            }
        }

        // A negative `component` accepts any component type and checks only the shape; it serves
        // data that may be stored at more than one width.
        bool Expect(const Elements& e, int component, int type, const std::string& what, std::string& error)
        {
            if (e.Type == type && (component < 0 || e.Component == component))
                return true;
            error = what + " has the wrong element type";
            return false;
        }

        bool IsIndexType(int component)
        {
            return component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                   component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        }

        // glTF's right-handed axes to the game's left-handed ones: the mirror of x.
        Vector3 Mirror(const Vector3& v) { return {-v.x, v.y, v.z}; }
    }

    bool Model::LoadFile(const std::string& path, std::string& error)
    {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string err;
        std::string warn;
        if (!loader.LoadBinaryFromFile(&model, &err, &warn, path))
        {
            error = path + ": not a readable glTF binary" + (err.empty() ? std::string() : ": " + err);
            return false;
        }
        // The first node that carries a mesh is the model; its skin, if any, moves it.
        const tinygltf::Node* node = nullptr;
        for (const tinygltf::Node& n : model.nodes)
        {
            if (n.mesh >= 0)
            {
                node = &n;
                break;
            }
        }
        if (!node || node->mesh >= static_cast<int>(model.meshes.size()))
        {
            error = path + ": no mesh";
            return false;
        }
        // Contents from an earlier load survive up to this point. From here on the members are
        // refilled step by step, so after a later failure they hold only what was read before it.
        m_vertices.clear();
        m_jointNames.clear();
        m_jointRest.clear();
        m_radius = 0.0f;
        if (node->skin >= 0)
        {
            if (node->skin >= static_cast<int>(model.skins.size()))
            {
                error = path + ": skin " + std::to_string(node->skin) + " does not exist";
                return false;
            }
            const tinygltf::Skin& skin = model.skins[static_cast<size_t>(node->skin)];
            Elements bind;
            if (!Access(model, skin.inverseBindMatrices, path + ": inverseBindMatrices", bind, error) ||
                !Expect(bind, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, path + ": inverseBindMatrices", error))
                return false;
            // The loop below reads one matrix per joint; surplus matrices are ignored.
            if (bind.Count < skin.joints.size())
            {
                error = path + ": inverseBindMatrices holds fewer matrices than the skin has joints";
                return false;
            }
            for (size_t j = 0; j < skin.joints.size(); ++j)
            {
                // A joint's place in this list is the number that JOINTS_0 refers to, so the order
                // of the skin must be kept. The name is what the model keeps of the node, hence a
                // nameless one is refused.
                const int joint = skin.joints[j];
                if (joint < 0 || joint >= static_cast<int>(model.nodes.size()) || model.nodes[static_cast<size_t>(joint)].name.empty())
                {
                    error = path + ": joint " + std::to_string(j) + " is not a named node";
                    return false;
                }
                m_jointNames.push_back(model.nodes[static_cast<size_t>(joint)].name);
                Matrix4 inverseBind(1.0f);
                // Both glTF and glm store matrices column by column: value 13 goes to column 3,
                // row 1, the y of the translation.
                for (int c = 0; c < 16; ++c)
                    inverseBind[c / 4][c % 4] = Float(bind, j, c);
                // Inverting the inverse bind matrix gives the joint's placement in the bind pose,
                // and column 3 of that is its position.
                m_jointRest.push_back(Mirror(Vector3(glm::inverse(inverseBind)[3])));
            }
        }

        // All primitives of the mesh end up in the same corner list. Vertices stay in the mesh's
        // own space; the node's transform is not applied.
        const tinygltf::Mesh& mesh = model.meshes[static_cast<size_t>(node->mesh)];
        for (size_t p = 0; p < mesh.primitives.size(); ++p)
        {
            const tinygltf::Primitive& prim = mesh.primitives[p];
            const std::string where = path + ": mesh \"" + mesh.name + "\" primitive " + std::to_string(p);
            // A mode of -1 stands for one that was not given, and triangles are glTF's default.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
            {
                error = where + " is not made of triangles";
                return false;
            }
            auto attribute = [&](const char* name) {
                const auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            Elements positions, normals, joints, weights, indices;
            if (attribute("POSITION") < 0 || attribute("NORMAL") < 0)
            {
                error = where + " needs POSITION and NORMAL";
                return false;
            }
            if (!Access(model, attribute("POSITION"), where + " POSITION", positions, error) ||
                !Expect(positions, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, where + " POSITION", error) ||
                !Access(model, attribute("NORMAL"), where + " NORMAL", normals, error) ||
                !Expect(normals, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, where + " NORMAL", error))
                return false;
            // One vertex number is used to read every attribute, so their counts have to agree;
            // the same holds for joints and weights below.
            if (normals.Count != positions.Count)
            {
                error = where + " has " + std::to_string(normals.Count) + " normals for " + std::to_string(positions.Count) +
                        " positions";
                return false;
            }
            // Rests on the joints gathered above, so a skin without joints is treated as no skin.
            const bool skinned = !m_jointNames.empty();
            if (skinned)
            {
                if (attribute("JOINTS_0") < 0 || attribute("WEIGHTS_0") < 0)
                {
                    error = where + " needs JOINTS_0 and WEIGHTS_0 for its skin";
                    return false;
                }
                if (!Access(model, attribute("JOINTS_0"), where + " JOINTS_0", joints, error) ||
                    !Expect(joints, -1, TINYGLTF_TYPE_VEC4, where + " JOINTS_0", error) ||
                    !Access(model, attribute("WEIGHTS_0"), where + " WEIGHTS_0", weights, error) ||
                    !Expect(weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, where + " WEIGHTS_0", error))
                    return false;
                if (joints.Count != positions.Count || weights.Count != positions.Count)
                {
                    error = where + " has joints or weights for a different number of vertices";
                    return false;
                }
            }
            const bool indexed = prim.indices >= 0;
            if (indexed && (!Access(model, prim.indices, where + " indices", indices, error) ||
                            !Expect(indices, -1, TINYGLTF_TYPE_SCALAR, where + " indices", error)))
                return false;
            // The `Expect` call above let any component type through, so the type is narrowed
            // here.
            if (indexed && !IsIndexType(indices.Component))
            {
                error = where + " indices are not unsigned integers";
                return false;
            }
            // Without indices the vertices themselves are the corners, taken in order.
            const size_t corners = indexed ? indices.Count : positions.Count;
            // The corner swap below relies on whole triangles: with 5 corners, k = 4 would ask for
            // corner 5, one past the end.
            if (corners % 3 != 0)
            {
                error = where + " has a corner count that is not a multiple of 3";
                return false;
            }
            m_vertices.reserve(m_vertices.size() + corners);
            for (size_t k = 0; k < corners; ++k)
            {
                // The mirror turns glTF's counter-clockwise fronts into the game's clockwise ones
                // only once the second and third corners change places.
                const size_t corner = k - k % 3 + (k % 3 == 0 ? 0 : 3 - k % 3);
                // For the second triangle, k = 3, 4, 5 reads corners 3, 5, 4.
                const size_t i = indexed ? Unsigned(indices, corner, 0) : corner;
                if (i >= positions.Count)
                {
                    error = where + " index " + std::to_string(i) + " is past its " + std::to_string(positions.Count) +
                            " vertices";
                    return false;
                }
                Vertex v;
                v.Position = Mirror({Float(positions, i, 0), Float(positions, i, 1), Float(positions, i, 2)});
                v.Normal = Mirror({Float(normals, i, 0), Float(normals, i, 1), Float(normals, i, 2)});
                if (skinned)
                {
                    float total = 0.0f;
                    for (int c = 0; c < 4; ++c)
                    {
                        const uint32_t joint = Unsigned(joints, i, c);
                        const float weight = Float(weights, i, c);
                        // Only a joint that carries weight has to exist. An unused slot may hold
                        // any number in the file and is stored as joint 0 with weight 0, which
                        // also lets corners that differ only in unused slots count as equal later.
                        if (weight > 0.0f && joint >= m_jointNames.size())
                        {
                            error = where + " vertex " + std::to_string(i) + " names joint " + std::to_string(joint) +
                                    " of " + std::to_string(m_jointNames.size());
                            return false;
                        }
                        v.Joints[static_cast<size_t>(c)] = static_cast<uint16_t>(weight > 0.0f ? joint : 0);
                        v.Weights[static_cast<size_t>(c)] = std::max(0.0f, weight);
                        total += std::max(0.0f, weight);
                    }
                    // Refusing a sum of 0 keeps the division below defined. That division makes
                    // the weights add up to 1: 0.6 and 0.2 become 0.75 and 0.25.
                    if (total <= 0.0f)
                    {
                        error = where + " vertex " + std::to_string(i) + " has no weight";
                        return false;
                    }
                    for (float& w : v.Weights)
                        w /= total;
                }
                // Measured from the mesh's origin, not its centre, and over the positions as
                // stored, before any joint moves them.
                m_radius = std::max(m_radius, glm::length(v.Position));
                m_vertices.push_back(v);
            }
        }
        // Reached when the mesh has no primitives or when all of them are empty.
        if (m_vertices.empty())
        {
            error = path + ": the mesh has no triangles";
            return false;
        }
        return true;
    }

    bool Model::OnLoaded(std::string& error)
    {
        if (m_file.empty())
        {
            error = "File: a model names its .glb file";
            return false;
        }
        // The name is taken relative to the folder of the asset's own source file: "a.glb" named
        // in "models/a.json" becomes "models/a.glb".
        const std::filesystem::path beside = std::filesystem::path(GetSourceFile()).parent_path() / m_file;
        std::string loadError;
        if (!LoadFile(beside.string(), loadError))
        {
            error = "File: " + loadError;
            return false;
        }
        return true;
    }

    // Corners are compared byte for byte.
    static_assert(sizeof(Model::Vertex) == 48, "a corner has no padding between its fields");

    // Merges corners only when position, normal, joints and weights match bit for bit, so a hard
    // edge keeps separate vertices for its differing normals. Both outputs are emptied first, and
    // `indices` ends up with one entry per stored corner.
    void Model::IndexedCorners(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) const
    {
        vertices.clear();
        indices.clear();
        // Corners sorted by their bytes: equal ones end up side by side and share one index.
        std::vector<uint32_t> order(m_vertices.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<uint32_t>(i);
        auto compare = [this](uint32_t a, uint32_t b) {
            return std::memcmp(&m_vertices[a], &m_vertices[b], sizeof(Vertex));
        };
        // Stability matters: equal corners keep their original order, so each run starts with the
        // one that appears first in the mesh.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
        std::vector<uint32_t> firstOf(m_vertices.size());
        // Each corner takes over the answer of its equal neighbour, so a whole run points to its
        // first member. Corners A, B, A give 0, 1, 0.
        for (size_t k = 0; k < order.size(); ++k)
            firstOf[order[k]] = k > 0 && compare(order[k - 1], order[k]) == 0 ? firstOf[order[k - 1]] : order[k];
        // Position in `vertices` of each distinct corner, looked up by its first appearance;
        // UINT32_MAX marks one not written yet.
        std::vector<uint32_t> slot(m_vertices.size(), UINT32_MAX);
        indices.reserve(m_vertices.size());
        // Walks the corners in their original order and not the sorted one, so triangles and their
        // winding are preserved. Corners A, B, A, C give the vertices A, B, C and the indices 0,
        // 1, 0, 2.
        for (size_t i = 0; i < m_vertices.size(); ++i)
        {
            uint32_t& at = slot[firstOf[i]];
            if (at == UINT32_MAX)
            {
                at = static_cast<uint32_t>(vertices.size());
                vertices.push_back(m_vertices[i]);
            }
            indices.push_back(at);
        }
    }
}

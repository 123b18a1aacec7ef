#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Reflection.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine
{
    /// A mesh made in a modelling tool, read from a glTF 2.0 binary file (`.glb`): triangles with
    /// normals and, for a character, a skin: up to four joints per vertex with their weights, the
    /// joints named as the bones of the rig that moves them. Authored in content/models/NAME.json:
    ///
    ///     {"type": "Model", "File": "humanoid.glb"}
    ///
    /// The file lies beside the JSON file. glTF's axes (right-handed, +z the front) are turned into
    /// the game's (left-handed, +z forward) by mirroring x, so a model made facing +z faces +z here.
    /// A joint's rest place is read from the skin's inverse bind matrices (their translation: the
    /// rig's bones rest unturned).
    class Model final : public Asset
    {
    public:
        /// One corner of a triangle, in the model's space.
        struct Vertex
        {
            Vector3 Position{0.0f};
            Vector3 Normal{0.0f, 1.0f, 0.0f};
            std::array<uint16_t, 4> Joints{0, 0, 0, 0};
            std::array<float, 4> Weights{1.0f, 0.0f, 0.0f, 0.0f};
        };

        /// The triangles, three corners each, front faces clockwise seen from outside.
        const std::vector<Vertex>& Vertices() const { return m_vertices; }
        /// Bone names of the skin's joints, in joint order; empty for a rigid model.
        const std::vector<std::string>& JointNames() const { return m_jointNames; }
        /// Rest position of each joint in the model's space. [Units: m]
        const std::vector<Vector3>& JointRestPositions() const { return m_jointRest; }
        /// The triangles as shared corners and three indices per triangle: every distinct corner
        /// once, in order of first use, so that `vertices[indices[i]]` is `Vertices()[i]`.
        void IndexedCorners(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) const;
        /// Where the model reaches from its origin (for culling). [Units: m]
        float Radius() const { return m_radius; }

        /// The `.glb` file, relative to the JSON file. [Default: empty]
        const std::string& GetFile() const { return m_file; }

        /// Reads a `.glb` file; false with `error` naming what is wrong in it.
        [[nodiscard]] bool LoadFile(const std::string& path, std::string& error);
        bool OnLoaded(std::string& error) override;

        static void Reflect(TypeBuilder<Model>& b) { b.Field("File", &Model::m_file); }

    private:
        std::string m_file;
        std::vector<Vertex> m_vertices;
        std::vector<std::string> m_jointNames;
        std::vector<Vector3> m_jointRest;
        float m_radius = 0.0f;
    };
}

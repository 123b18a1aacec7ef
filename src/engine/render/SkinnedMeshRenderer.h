#pragma once

#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshPart.h"
#include "engine/scene/Object.h"

#include <vector>

namespace engine
{
    class Transform;

    /// Draws a character's whole body with one material: a list of primitive parts, each carried
    /// by a bone below the renderer's object, so that one material change repaints the body.
    /// It sits on the animated character; the parts move as the animator (or a ragdoll shown on
    /// the bones) moves the bones. A part's bone is found by its path when the renderer is switched
    /// on or given new parts; a part whose bone is missing (logged then) or inactive is not drawn.
    /// The parts draw on the renderer's own layer.
    class SkinnedMeshRenderer final : public Renderer
    {
    public:
        /// The parts, in authored order.
        const std::vector<SkinnedMeshPart>& GetParts() const { return m_parts; }
        /// Replaces the parts and finds their bones.
        void SetParts(std::vector<SkinnedMeshPart> parts);
        int PartCount() const { return static_cast<int>(m_parts.size()); }

        /// The bone carrying part `index`, or nullptr when it is missing or gone.
        Transform* PartBone(int index) const;
        /// Mesh-to-world matrix of part `index` this frame; false when its bone is missing, gone
        /// or inactive.
        bool PartToWorld(int index, Matrix4& out) const;

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<SkinnedMeshRenderer>& b)
        {
            Renderer::Reflect(b);
            b.Field("m_parts", &SkinnedMeshRenderer::m_parts);
        }

    private:
        void FindBones();

        std::vector<SkinnedMeshPart> m_parts;
        /// The bone of each part, found from its path.
        std::vector<Ref<Transform>> m_bones;
    };
}

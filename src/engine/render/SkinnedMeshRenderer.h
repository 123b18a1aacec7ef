#pragma once

#include "engine/render/Renderer.h"
#include "engine/render/Model.h"
#include "engine/render/SkinnedMeshPart.h"
#include "engine/scene/Object.h"

#include <memory>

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
    ///
    /// With a model (`m_model`, a skinned `.glb` whose joints are named as the bones), the body is
    /// that one smooth mesh instead, each vertex moved by its joints' bones as weighted; the parts
    /// stay as the fallback when a joint's bone is missing.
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

        /// The skinned body, or nullptr to draw the parts.
        const std::shared_ptr<Model>& GetModel() const { return m_model; }
        void SetModel(std::shared_ptr<Model> model);
        /// True when the model is drawn (it is set and every joint found its bone).
        bool DrawsModel() const;
        /// The model's corners in world space for this frame's pose, appended to `out` as a
        /// position then a normal each: the skin worked out on the CPU, as the GPU works it out when
        /// drawing. False (nothing added) when the parts draw.
        bool SkinVertices(std::vector<Vector3>& out);
        /// This frame's move of each joint of the model from its rest place (one matrix for a rigid
        /// model), appended to `out`. False (nothing added) when the parts draw.
        bool JointMatrices(std::vector<Matrix4>& out) const;
        /// The bone moving joint `index` of the model, or nullptr.
        Transform* JointBone(int index) const;

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<SkinnedMeshRenderer>& b)
        {
            Renderer::Reflect(b);
            b.Field("m_parts", &SkinnedMeshRenderer::m_parts);
            b.Field("m_model", &SkinnedMeshRenderer::m_model);
        }

    private:
        void FindBones();
        void FindJoints();

        std::vector<SkinnedMeshPart> m_parts;
        /// The bone of each part, found from its path.
        std::vector<Ref<Transform>> m_bones;
        std::shared_ptr<Model> m_model;
        /// The bone of each joint of the model, found by name below the renderer.
        std::vector<Ref<Transform>> m_joints;
        bool m_jointsFound = false;
        /// Each joint's move from rest this frame (kept to draw without allocating).
        std::vector<Matrix4> m_jointMatrices;
    };
}

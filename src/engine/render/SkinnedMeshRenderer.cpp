/*
 * Ties a body to the transforms below its object and works out the matrices that place it in the
 * world. Parts find their bones by path and a model's joints find theirs by name; both lookups run
 * on enabling and again when the parts or the model are replaced. The results sit in lists
 * parallel to the parts and joints, so one index serves both. JointMatrices turns the current pose
 * into one matrix per joint, and SkinVertices blends those into world-space corners.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/log/Log.h"
#include "engine/render/Model.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine
{
    void SkinnedMeshRenderer::SetParts(std::vector<SkinnedMeshPart> parts)
    {
        m_parts = std::move(parts);
        FindBones();
    }

    Transform* SkinnedMeshRenderer::PartBone(int index) const
    {
        if (index < 0 || index >= static_cast<int>(m_bones.size()))
            return nullptr;
        return m_bones[static_cast<size_t>(index)].Get();
    }

    bool SkinnedMeshRenderer::PartToWorld(int index, Matrix4& out) const
    {
        // PartBone also checks the range: m_bones has one entry per part, so an index it accepts
        // is valid in m_parts too.
        const Transform* bone = PartBone(index);
        if (!bone || !bone->GetGameObject().ActiveInHierarchy())
            return false;
        const SkinnedMeshPart& part = m_parts[static_cast<size_t>(index)];
        out = bone->LocalToWorld() * math::Trs(part.Offset, part.Rotation, part.Size);
        return true;
    }

    void SkinnedMeshRenderer::FindBones()
    {
        m_bones.clear();
        m_bones.reserve(m_parts.size());
        Transform& root = GetTransform();
        for (const SkinnedMeshPart& part : m_parts)
        {
            Transform* bone = part.Bone.empty() ? &root : root.Find(part.Bone);
            // A missing bone is still stored as an empty entry, which keeps later parts at their
            // own index.
            if (!bone)
                Log::Error("[Render] \"" + GetGameObject().GetName() + "\" SkinnedMeshRenderer: no bone \"" + part.Bone +
                           "\" below it; that part is not drawn");
            m_bones.emplace_back(bone);
        }
    }

    void SkinnedMeshRenderer::SetModel(std::shared_ptr<Model> model)
    {
        m_model = std::move(model);
        FindJoints();
    }

    bool SkinnedMeshRenderer::DrawsModel() const
    {
        return m_model && m_jointsFound;
    }

    Transform* SkinnedMeshRenderer::JointBone(int index) const
    {
        if (index < 0 || index >= static_cast<int>(m_joints.size()))
            return nullptr;
        return m_joints[static_cast<size_t>(index)].Get();
    }

    namespace
    {
        // Searches depth first below root and returns the first match; root itself is not tested.
        // If root has children A and Hand, and A also has a child Hand, the one under A wins.
        Transform* FindByName(Transform& root, const std::string& name)
        {
            for (Transform* child : root.Children())
            {
                if (child->GetGameObject().GetName() == name)
                    return child;
                if (Transform* found = FindByName(*child, name))
                    return found;
            }
            return nullptr;
        }
    }

    void SkinnedMeshRenderer::FindJoints()
    {
        m_joints.clear();
        m_jointsFound = false;
        if (!m_model)
            return;
        // Holds until a joint fails, so a model without joints counts as found and is drawn as a
        // rigid one.
        m_jointsFound = true;
        for (const std::string& name : m_model->JointNames())
        {
            Transform* bone = FindByName(GetTransform(), name);
            if (!bone)
            {
                Log::Error("[Render] \"" + GetGameObject().GetName() + "\" SkinnedMeshRenderer: the model " +
                           m_model->GetName() + " moves a bone \"" + name + "\" that is not below it; the parts are drawn");
                // The loop goes on, so that every missing bone is logged and m_joints keeps the
                // model's joint order.
                m_jointsFound = false;
            }
            m_joints.emplace_back(bone);
        }
        // At least one, for the single matrix of a rigid model.
        m_jointMatrices.reserve(std::max<size_t>(1, m_joints.size()));
    }

    bool SkinnedMeshRenderer::JointMatrices(std::vector<Matrix4>& out) const
    {
        if (!DrawsModel())
            return false;
        if (m_joints.empty())
        {
            // A rigid model: every corner belongs to joint 0, the renderer's own object.
            out.push_back(GetTransform().LocalToWorld());
            return true;
        }
        const std::vector<Vector3>& rest = m_model->JointRestPositions();
        // All bones are checked before anything is appended, so a bone destroyed since the lookup
        // gives false with out untouched.
        for (size_t j = 0; j < m_joints.size(); ++j)
        {
            if (!m_joints[j])
                return false;
        }
        for (size_t j = 0; j < m_joints.size(); ++j)
        {
            // From the joint's rest place in the model to where its bone is now.
            out.push_back(m_joints[j].Get()->LocalToWorld() * glm::translate(Matrix4(1.0f), -rest[j]));
        }
        return true;
    }

    bool SkinnedMeshRenderer::SkinVertices(std::vector<Vector3>& out)
    {
        m_jointMatrices.clear();
        if (!JointMatrices(m_jointMatrices))
            return false;
        for (const Model::Vertex& v : m_model->Vertices())
        {
            Matrix4 m(0.0f);
            for (int k = 0; k < 4; ++k)
            {
                const float w = v.Weights[static_cast<size_t>(k)];
                if (w > 0.0f)
                    m += m_jointMatrices[v.Joints[static_cast<size_t>(k)]] * w;
            }
            out.push_back(Vector3(m * Vector4(v.Position, 1.0f)));
            out.push_back(glm::normalize(glm::mat3(m) * v.Normal));
        }
        return true;
    }

    void SkinnedMeshRenderer::OnEnable()
    {
        FindBones();
        FindJoints();
        Engine::Get().GetSystem<RenderSystem>().AddRenderer(*this);
    }

    void SkinnedMeshRenderer::OnDisable()
    {
        if (auto* system = Engine::Get().FindSystem<RenderSystem>())
            system->RemoveRenderer(*this);
    }
}

#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/log/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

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
            if (!bone)
                Log::Error("[Render] \"" + GetGameObject().GetName() + "\" SkinnedMeshRenderer: no bone \"" + part.Bone +
                           "\" below it; that part is not drawn");
            m_bones.emplace_back(bone);
        }
    }

    void SkinnedMeshRenderer::OnEnable()
    {
        FindBones();
        Engine::Get().GetSystem<RenderSystem>().AddRenderer(*this);
    }

    void SkinnedMeshRenderer::OnDisable()
    {
        if (auto* system = Engine::Get().FindSystem<RenderSystem>())
            system->RemoveRenderer(*this);
    }
}

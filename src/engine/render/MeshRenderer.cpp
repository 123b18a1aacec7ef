/*
 * Combines the mesh's own size, rotation and offset with its object's transform into one matrix,
 * and joins or leaves the render system as it is enabled or disabled.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/Transform.h"

namespace engine
{
    Matrix4 MeshRenderer::LocalToWorld() const
    {
        return GetTransform().LocalToWorld() * math::Trs(m_offset, m_rotation, m_size);
    }

    void MeshRenderer::OnEnable()
    {
        Engine::Get().GetSystem<RenderSystem>().AddRenderer(*this);
    }

    void MeshRenderer::OnDisable()
    {
        if (auto* system = Engine::Get().FindSystem<RenderSystem>())
            system->RemoveRenderer(*this);
    }
}

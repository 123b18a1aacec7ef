/*
 * Gives each render texture a size and an id, and passes work on its pixels to the running
 * RenderSystem, which finds the GPU side by that id.
 */
#include "engine/render/RenderTexture.h"

#include "engine/render/RenderSystem.h"

#include <atomic>

namespace engine
{
    namespace
    {
        // Starts at 1, so no texture gets id 0; being atomic, it gives textures made on different
        // threads different ids.
        std::atomic<uint64_t> s_nextId{1};
    }

    RenderTexture::RenderTexture(int width, int height)
        : m_width(width > 0 ? width : 1), m_height(height > 0 ? height : 1), m_id(s_nextId.fetch_add(1))
    {
    }

    RenderTexture::~RenderTexture()
    {
        // A texture held by a shared pointer can outlive the engine; there is then no renderer to
        // tell.
        if (!Engine::Exists())
            return;
        if (auto* system = Engine::Get().FindSystem<RenderSystem>())
            system->ReleaseTexture(m_id);
    }

    void RenderTexture::ReadPixels(PixelBuffer& out) const
    {
        if (Engine::Exists())
        {
            if (auto* system = Engine::Get().FindSystem<RenderSystem>())
            {
                system->ReadTexture(*this, out);
                return;
            }
        }
        // With no renderer to read from, the caller still gets a buffer of the texture's size.
        out.Resize(m_width, m_height);
    }

    std::shared_ptr<RenderTexture> RenderTexture::GetActive()
    {
        if (!Engine::Exists())
            return nullptr;
        auto* system = Engine::Get().FindSystem<RenderSystem>();
        return system ? system->ActiveTexture() : nullptr;
    }

    void RenderTexture::SetActive(std::shared_ptr<RenderTexture> target)
    {
        Engine::Get().GetSystem<RenderSystem>().SetActiveTexture(std::move(target));
    }
}

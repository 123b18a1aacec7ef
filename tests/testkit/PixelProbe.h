#pragma once

// Reading a camera's offscreen picture where the world shows: the render tests' probe of how
// bright a spot of the scene came out.

#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderTexture.h"

namespace testkit
{
    /// Mean brightness (0..255) of a 7 x 7 pixel patch around where `world` appears in a
    /// `width` x `height` picture drawn by `camera`.
    inline float PatchBrightness(const engine::PixelBuffer& p, const engine::Camera& camera, const engine::Vector3& world,
                                 int width, int height)
    {
        const engine::Vector3 s = camera.WorldToScreenPoint(world, width, height);
        float sum = 0.0f;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
            {
                const engine::Color32 c = p.GetPixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
                sum += (c.r + c.g + c.b) / 3.0f;
            }
        return sum / 49.0f;
    }

    /// Draws `camera` into `target` (its target texture) and reads the picture back.
    inline engine::PixelBuffer DrawAndRead(engine::Camera& camera, const engine::RenderTexture& target)
    {
        camera.Render();
        engine::PixelBuffer p;
        target.ReadPixels(p);
        return p;
    }
}

#pragma once

#include "engine/render/PixelBuffer.h"

#include <cstdint>
#include <memory>

namespace engine
{
    /// An off-screen picture a camera can draw into: 8-bit RGBA colour with a 24-bit depth buffer,
    /// any size. The GPU side is made on first use by the running renderer and freed with the
    /// texture. Under the null backend nothing is drawn and read-backs are transparent black.
    class RenderTexture
    {
    public:
        RenderTexture(int width, int height);
        ~RenderTexture();
        RenderTexture(const RenderTexture&) = delete;
        RenderTexture& operator=(const RenderTexture&) = delete;

        /// [Units: px]
        int Width() const { return m_width; }
        /// [Units: px]
        int Height() const { return m_height; }
        /// Identity of the picture for the renderer (unique in the process).
        uint64_t Id() const { return m_id; }

        /// Copies the picture into `out` (rows bottom to top).
        void ReadPixels(PixelBuffer& out) const;

        /// The render texture that cameras without a target of their own draw into, or nullptr.
        static std::shared_ptr<RenderTexture> GetActive();
        static void SetActive(std::shared_ptr<RenderTexture> target);

    private:
        int m_width;
        int m_height;
        uint64_t m_id;
    };
}

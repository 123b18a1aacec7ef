/*
 * Renders a camera into an off-screen texture of the requested size and writes the picture to a
 * PNG with transparency. Both entry points reject bad sizes first, borrow the camera through a
 * scope object that restores its target, its clear mode and the active texture, then write the
 * result and return whether that worked. One takes a single shot over a zero-alpha background; the
 * other shoots over black and over white and works out alpha from the difference.
 */
#include "tools/CaptureScreenshot.h"

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderTexture.h"

#include <cmath>
#include <memory>

namespace
{
    // Bigger pictures than this are a typo in the tool scene, not an icon.
    constexpr int c_MaximumSize = 16384;

    // Clamping before rounding keeps the result within 0 to 255, so the cast cannot wrap; 0.5
    // becomes 127.5 and rounds to 128.
    uint8_t ToByte(float value)
    {
        const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return static_cast<uint8_t>(std::lround(clamped * 255.0f));
    }

    float ToFloat(uint8_t value) { return static_cast<float>(value) / 255.0f; }

    /// What a capture changes on the camera and the renderer, put back when it goes.
    class CaptureScope
    {
    public:
        // The initialisers read the camera's old target and clear mode and the active texture
        // before the body replaces them. The solid clear is what lets the background colour given
        // to Render fill the picture.
        CaptureScope(engine::Camera& cam, int width, int height)
            : m_cam(cam), m_target(cam.GetTargetTexture()), m_clear(cam.GetClearFlags()),
              m_active(engine::RenderTexture::GetActive()), m_texture(std::make_shared<engine::RenderTexture>(width, height))
        {
            engine::RenderTexture::SetActive(m_texture);
            m_cam.SetTargetTexture(m_texture);
            m_cam.SetClearFlags(engine::CameraClearFlags::SolidColor);
        }
        ~CaptureScope()
        {
            m_cam.SetClearFlags(m_clear);
            m_cam.SetTargetTexture(m_target);
            engine::RenderTexture::SetActive(m_active);
        }
        // A copy would restore the saved state a second time, possibly in the middle of another
        // capture.
        CaptureScope(const CaptureScope&) = delete;
        CaptureScope& operator=(const CaptureScope&) = delete;

        /// Renders over `background` and reads the picture back.
        void Render(const engine::Color& background, engine::PixelBuffer& out)
        {
            m_cam.SetBackgroundColor(background);
            m_cam.Render();
            m_texture->ReadPixels(out);
        }

    private:
        engine::Camera& m_cam;
        std::shared_ptr<engine::RenderTexture> m_target;
        engine::CameraClearFlags m_clear;
        std::shared_ptr<engine::RenderTexture> m_active;
        std::shared_ptr<engine::RenderTexture> m_texture;
    };

    // Runs before any texture is created; each side may be 1 to 16384 inclusive.
    bool CheckSize(int width, int height, const std::string& path)
    {
        if (width > 0 && height > 0 && width <= c_MaximumSize && height <= c_MaximumSize)
            return true;
        engine::Log::Error(path + ": picture size " + std::to_string(width) + " x " + std::to_string(height) +
                           " is out of range");
        return false;
    }

    bool Write(const std::string& path, const engine::PixelBuffer& pixels)
    {
        std::string error;
        if (engine::Png::Write(path, pixels, error))
            return true;
        engine::Log::Error(error);
        return false;
    }
}

bool CaptureScreenshot::CaptureTransparentScreenshot(engine::Camera& cam, int width, int height,
                                                     const std::string& screengrabfile_path)
{
    if (!CheckSize(width, height, screengrabfile_path))
        return false;
    engine::PixelBuffer black, white, result;
    {
        // Both shots share one texture, so the black one is read back before the white one
        // overwrites it. The block ends the scope, giving the camera back before the pixel work.
        CaptureScope scope(cam, width, height);
        scope.Render(engine::Color(0.0f, 0.0f, 0.0f, 1.0f), black);
        scope.Render(engine::Color(1.0f, 1.0f, 1.0f, 1.0f), white);
    }
    RecoverAlpha(black, white, result);
    return Write(screengrabfile_path, result);
}

bool CaptureScreenshot::SimpleCaptureTransparentScreenshot(engine::Camera& cam, int width, int height,
                                                           const std::string& screengrabfile_path)
{
    if (!CheckSize(width, height, screengrabfile_path))
        return false;
    engine::PixelBuffer picture;
    {
        CaptureScope scope(cam, width, height);
        scope.Render(engine::Color(0.0f, 0.0f, 0.0f, 0.0f), picture);
    }
    return Write(screengrabfile_path, picture);
}

// Expects both pictures to have the same size. For example, red 128 over black and 255 over white
// give a = 128/255, so red is restored to 255 and alpha becomes 128.
void CaptureScreenshot::RecoverAlpha(const engine::PixelBuffer& black, const engine::PixelBuffer& white,
                                     engine::PixelBuffer& result)
{
    result.Resize(black.Width, black.Height);
    for (int y = 0; y < black.Height; ++y)
    {
        for (int x = 0; x < black.Width; ++x)
        {
            const engine::Color32 b = black.GetPixel(x, y);
            const engine::Color32 w = white.GetPixel(x, y);
            // Over black a pixel shows k·F, over white k·F + (1 - k): the red difference gives k.
            const float a = ToFloat(b.r) - ToFloat(w.r) + 1.0f;
            engine::Color32 out{0, 0, 0, 0};
            // Red 0 over black and 255 over white give exactly 0: the background shows through
            // completely, so the pixel stays transparent and the division by zero is avoided.
            if (a != 0.0f)
            {
                out.r = ToByte(ToFloat(b.r) / a);
                out.g = ToByte(ToFloat(b.g) / a);
                out.b = ToByte(ToFloat(b.b) / a);
                out.a = ToByte(a);
            }
            result.SetPixel(x, y, out);
        }
    }
}

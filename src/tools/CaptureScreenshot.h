#pragma once

#include <string>

namespace engine
{
    class Camera;
    struct PixelBuffer;
}

/// Renders a camera into an off-screen picture with a transparent background and writes it as an
/// 8-bit RGBA PNG file. The two-background capture renders twice, over black and over white, and
/// recovers each pixel's coverage from the difference, so edges and glass keep their true colour
/// with partial alpha; the simple capture renders once over a transparent clear and keeps whatever
/// alpha the render leaves. Both draw the camera alone (no UI canvas, no overlay), put the camera's
/// target and clear mode and the active render target back afterwards, and log and return false
/// when the picture cannot be made or written.
class CaptureScreenshot
{
public:
    /// Two-background capture of `cam` at `width` x `height` pixels to `screengrabfile_path`.
    static bool CaptureTransparentScreenshot(engine::Camera& cam, int width, int height,
                                             const std::string& screengrabfile_path);
    /// One-render capture over a transparent background to `screengrabfile_path`.
    static bool SimpleCaptureTransparentScreenshot(engine::Camera& cam, int width, int height,
                                                   const std::string& screengrabfile_path);

    /// The picture behind two renders of the same view: over black (`black`) and over white
    /// (`white`). Coverage a = black red - white red + 1; the colour is the black render divided
    /// by a (nothing where a is 0). Both pictures must have the same size.
    static void RecoverAlpha(const engine::PixelBuffer& black, const engine::PixelBuffer& white,
                             engine::PixelBuffer& result);
};

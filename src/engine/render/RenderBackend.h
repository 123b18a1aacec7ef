#pragma once

namespace engine
{
    /// Where the renderer draws.
    enum class RenderBackend
    {
        /// Nothing: headless runs, tests and bots. Frames are still gathered, so statistics and
        /// every other system behave as with a picture.
        Null,
        /// Surfaceless EGL with an OpenGL 3.3 core context: pictures for files only (screenshots,
        /// icons); nothing is drawn per frame unless asked.
        Offscreen,
        /// A window's GL context (see `RenderSurface`): every frame is drawn and shown.
        Window,
    };
}

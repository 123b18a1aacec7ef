#pragma once

namespace engine
{
    /// A GL 3.3 core context that something else owns (the SDL window): the renderer makes it
    /// current before drawing into its default framebuffer and asks it to show each finished frame.
    class RenderSurface
    {
    public:
        virtual ~RenderSurface() = default;
        /// Makes the context current on the calling thread; false when it cannot be.
        virtual bool MakeCurrent() = 0;
        /// Shows the frame just drawn (buffer swap).
        virtual void Present() = 0;
        /// Size of the default framebuffer. [Units: px]
        virtual int DrawableWidth() const = 0;
        virtual int DrawableHeight() const = 0;
    };
}

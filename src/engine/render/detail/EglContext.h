#pragma once

#include <string>

namespace engine::detail
{
    /// A surfaceless EGL display with an OpenGL 3.3 core context: GL without a window or a display
    /// server. Drawing goes into framebuffer objects only.
    class EglContext
    {
    public:
        EglContext() = default;
        ~EglContext();
        EglContext(const EglContext&) = delete;
        EglContext& operator=(const EglContext&) = delete;
        EglContext(EglContext&& other) noexcept;
        EglContext& operator=(EglContext&& other) noexcept;

        /// Creates the context and makes it current on the calling thread.
        [[nodiscard]] bool Create(std::string& error);
        /// Creates a context on `share`'s display that shares its objects (textures, buffers,
        /// programs; not framebuffers), and makes it current on the calling thread, while `share`
        /// may be current on another.
        [[nodiscard]] bool CreateShared(const EglContext& share, std::string& error);
        /// Makes the context current on the calling thread.
        bool MakeCurrent();
        /// Lets go of the context on the calling thread, so that another thread can make it current.
        void Release();
        void Destroy();

    private:
        bool CreateOn(void* display, void* share, std::string& error);

        void* m_display = nullptr;
        void* m_context = nullptr;
    };
}

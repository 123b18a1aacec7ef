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

        [[nodiscard]] bool Create(std::string& error);
        bool MakeCurrent();
        void Destroy();

    private:
        void* m_display = nullptr;
        void* m_context = nullptr;
    };
}

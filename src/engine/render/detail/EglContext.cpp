/*
 * Owns an OpenGL context that is made current without a surface. Create finds and initialises the
 * display, CreateShared borrows the display of a living context, and both end in CreateOn, which
 * stores the handles and makes the context current. The destructor, move assignment and a failed
 * start all clean up through Destroy, which does nothing on an empty object. Being current is a
 * per-thread state, so a context in use on one thread needs Release there before another thread
 * can take it.
 */
#include "engine/render/detail/EglContext.h"

#include <epoxy/egl.h>

#include <cstdio>

namespace engine::detail
{
    namespace
    {
        std::string EglErrorText(const char* what)
        {
            char code[16];
            // eglGetError returns the error of the last EGL call on this thread and resets it, so
            // no other EGL call may come between the failure and this line.
            std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
            return std::string(what) + " failed (EGL error " + code + ")";
        }
    }

    EglContext::~EglContext()
    {
        Destroy();
    }

    EglContext::EglContext(EglContext&& other) noexcept : m_display(other.m_display), m_context(other.m_context)
    {
        // With its handles cleared, the source's destructor does nothing, so the context is
        // destroyed only once.
        other.m_display = nullptr;
        other.m_context = nullptr;
    }

    EglContext& EglContext::operator=(EglContext&& other) noexcept
    {
        if (this != &other)
        {
            Destroy();
            m_display = other.m_display;
            m_context = other.m_context;
            other.m_display = nullptr;
            other.m_context = nullptr;
        }
        return *this;
    }

    bool EglContext::Create(std::string& error)
    {
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!extensions || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        {
            error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return false;
        }
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
        {
            error = EglErrorText("eglGetPlatformDisplayEXT");
            return false;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor))
        {
            error = EglErrorText("eglInitialize");
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_API))
        {
            error = EglErrorText("eglBindAPI(OpenGL)");
            eglTerminate(display);
            return false;
        }
        if (!CreateOn(display, EGL_NO_CONTEXT, error))
        {
            // The members hold no display after a failed CreateOn, so the local handle is the one
            // to terminate.
            eglTerminate(display);
            return false;
        }
        return true;
    }

    bool EglContext::CreateShared(const EglContext& share, std::string& error)
    {
        if (!share.m_context)
        {
            error = "no context to share objects with";
            return false;
        }
        // The bound API is per thread and starts as OpenGL ES, so a thread that has not bound
        // OpenGL yet needs this before eglCreateContext.
        if (!eglBindAPI(EGL_OPENGL_API))
        {
            error = EglErrorText("eglBindAPI(OpenGL)");
            return false;
        }
        // A failure here leaves the display initialised, because it belongs to `share`, which
        // still uses it.
        return CreateOn(share.m_display, share.m_context, error);
    }

    bool EglContext::CreateOn(void* display, void* share, std::string& error)
    {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        // No config: the context never draws to an EGL surface, only to framebuffer objects.
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
        if (context == EGL_NO_CONTEXT)
        {
            error = EglErrorText("eglCreateContext(GL 3.3 core)");
            return false;
        }
        m_display = display;
        m_context = context;
        if (!MakeCurrent())
        {
            // The error is read first, since Destroy makes EGL calls of its own that would replace
            // it.
            error = EglErrorText("eglMakeCurrent");
            Destroy();
            return false;
        }
        return true;
    }

    bool EglContext::MakeCurrent()
    {
        if (!m_context)
            return false;
        if (eglGetCurrentContext() == m_context)
            return true;
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }

    void EglContext::Release()
    {
        if (m_context && eglGetCurrentContext() == m_context)
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    void EglContext::Destroy()
    {
        if (!m_display)
            return;
        // eglDestroyContext only marks a context for deletion while it is current, so it is
        // unbound first. This leaves the calling thread with no current context, whichever one it
        // had.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context)
            eglDestroyContext(m_display, m_context);
        // The display is shared per process; terminating it would break a later context.
        m_context = nullptr;
        m_display = nullptr;
    }
}

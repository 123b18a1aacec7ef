#include "engine/window/Window.h"

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/RenderSurface.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace engine
{
    namespace
    {
        // Fingers tracked at once; pointer ids 0 to c_MaxFingers - 1.
        constexpr int c_MaxFingers = 10;
        // Longest real frame handed to the engine, so a stall (a dragged window) does not jump.
        constexpr float c_MaxFrameSeconds = 0.25f;

        /// The window's GL context as the renderer sees it.
        class SdlSurface final : public RenderSurface
        {
        public:
            SdlSurface(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
            bool MakeCurrent() override
            {
                if (SDL_GL_GetCurrentContext() == m_context)
                    return true;
                return SDL_GL_MakeCurrent(m_window, m_context) == 0;
            }
            void Present() override { SDL_GL_SwapWindow(m_window); }
            int DrawableWidth() const override
            {
                int w = 0, h = 0;
                SDL_GL_GetDrawableSize(m_window, &w, &h);
                return w;
            }
            int DrawableHeight() const override
            {
                int w = 0, h = 0;
                SDL_GL_GetDrawableSize(m_window, &w, &h);
                return h;
            }

        private:
            SDL_Window* m_window;
            SDL_GLContext m_context;
        };
    }

    struct Window::Impl
    {
        SDL_Window* Handle = nullptr;
        SDL_GLContext Context = nullptr;
        std::unique_ptr<SdlSurface> Surface;
        bool VSync = true;
        bool Focused = true;
        bool CloseRequested = false;
        std::array<SDL_FingerID, c_MaxFingers> Fingers{};
        std::array<bool, c_MaxFingers> FingerUsed{};

        /// Window coordinates (top-left origin, points) to drawable pixels with the origin at the bottom left.
        Vector2 FromWindow(int x, int y) const
        {
            int ww = 1, wh = 1, dw = 1, dh = 1;
            SDL_GetWindowSize(Handle, &ww, &wh);
            SDL_GL_GetDrawableSize(Handle, &dw, &dh);
            const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
            const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
            return {static_cast<float>(x) * sx, static_cast<float>(dh) - static_cast<float>(y) * sy};
        }

        /// Normalised touch coordinates (top-left origin) to drawable pixels, bottom-left origin.
        Vector2 FromTouch(float x, float y) const
        {
            int dw = 1, dh = 1;
            SDL_GL_GetDrawableSize(Handle, &dw, &dh);
            return {x * static_cast<float>(dw), (1.0f - y) * static_cast<float>(dh)};
        }

        int FingerSlot(SDL_FingerID finger, bool claim)
        {
            for (int i = 0; i < c_MaxFingers; ++i)
            {
                if (FingerUsed[static_cast<size_t>(i)] && Fingers[static_cast<size_t>(i)] == finger)
                    return i;
            }
            if (!claim)
                return -1;
            for (int i = 0; i < c_MaxFingers; ++i)
            {
                if (!FingerUsed[static_cast<size_t>(i)])
                {
                    FingerUsed[static_cast<size_t>(i)] = true;
                    Fingers[static_cast<size_t>(i)] = finger;
                    return i;
                }
            }
            return -1;
        }

        void SetFocus(bool focused)
        {
            if (focused == Focused)
                return;
            Focused = focused;
            if (!Engine::Exists())
                return;
            Engine& engine = Engine::Get();
            if (!focused)
            {
                engine.SendApplicationFocus(false);
                engine.SendApplicationPause(true);
            }
            else
            {
                engine.SendApplicationPause(false);
                engine.SendApplicationFocus(true);
            }
        }

        void SyncScreen() const
        {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(Handle, &w, &h);
            if (w > 0 && h > 0)
                Screen::SetSize(w, h);
        }

        void HandleEvent(const SDL_Event& e)
        {
            switch (e.type)
            {
            case SDL_QUIT:
                CloseRequested = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID != SDL_GetWindowID(Handle))
                    break;
                switch (e.window.event)
                {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SetFocus(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SetFocus(true);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    SyncScreen();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    CloseRequested = true;
                    break;
                default:
                    break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                SetFocus(false);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                SetFocus(true);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            {
                // Touches arrive as finger events; their mouse echoes would count twice.
                if (e.button.which == SDL_TOUCH_MOUSEID)
                    break;
                // The left button is the primary pointer; the right one (tools) is pointer 1.
                int id = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
                if (id < 0)
                    break;
                PointerEvent pe;
                pe.Type = e.type == SDL_MOUSEBUTTONDOWN ? PointerEventType::Down : PointerEventType::Up;
                pe.Position = FromWindow(e.button.x, e.button.y);
                pe.PointerId = id;
                Input::QueueEvent(pe);
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID)
                    break;
                Input::QueueMove(FromWindow(e.motion.x, e.motion.y), 0);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
            {
                const int slot = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (slot < 0)
                    break;
                PointerEvent pe;
                pe.Type = e.type == SDL_FINGERDOWN ? PointerEventType::Down
                        : e.type == SDL_FINGERUP   ? PointerEventType::Up
                                                   : PointerEventType::Move;
                pe.Position = FromTouch(e.tfinger.x, e.tfinger.y);
                pe.PointerId = slot;
                Input::QueueEvent(pe);
                if (e.type == SDL_FINGERUP)
                    FingerUsed[static_cast<size_t>(slot)] = false;
                break;
            }
            default:
                break;
            }
        }
    };

    Window::Window() : m_impl(std::make_unique<Impl>()) {}

    Window::~Window()
    {
        Close();
    }

    bool Window::Open(const WindowSettings& settings, std::string& error)
    {
        if (IsOpen())
            return true;
        if (!settings.VideoDriver.empty())
            SDL_SetHint(SDL_HINT_VIDEODRIVER, settings.VideoDriver.c_str());
        // A touch is a finger event only: the mouse echo SDL would add counts as a second press.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        {
            error = std::string("SDL video cannot start: ") + SDL_GetError();
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
        if (settings.Resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        Impl& s = *m_impl;
        const int minWidth = std::max(settings.MinWidth, 1);
        const int minHeight = std::max(settings.MinHeight, 1);
        s.Handle = SDL_CreateWindow(settings.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(settings.Width, minWidth), std::max(settings.Height, minHeight), flags);
        if (!s.Handle)
        {
            error = std::string("the window cannot open: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        SDL_SetWindowMinimumSize(s.Handle, minWidth, minHeight);
        s.Context = SDL_GL_CreateContext(s.Handle);
        if (!s.Context)
        {
            error = std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError();
            Close();
            return false;
        }
        SDL_GL_MakeCurrent(s.Handle, s.Context);
        s.VSync = settings.VSync;
        if (SDL_GL_SetSwapInterval(settings.VSync ? 1 : 0) != 0 && settings.VSync)
            Log::Warning(std::string("[Window] no vsync: ") + SDL_GetError());
        s.Surface = std::make_unique<SdlSurface>(s.Handle, s.Context);
        if (!Engine::Get().GetSystem<RenderSystem>().StartWindow(*s.Surface, error))
        {
            Close();
            return false;
        }
        s.Focused = true;
        s.CloseRequested = false;
        s.SyncScreen();
        return true;
    }

    void Window::Close()
    {
        Impl& s = *m_impl;
        if (!s.Handle)
            return;
        if (Engine::Exists())
        {
            if (auto* renderer = Engine::Get().FindSystem<RenderSystem>(); renderer && renderer->Backend() == RenderBackend::Window)
                renderer->StartNull();
        }
        s.Surface.reset();
        if (s.Context)
            SDL_GL_DeleteContext(s.Context);
        SDL_DestroyWindow(s.Handle);
        s.Context = nullptr;
        s.Handle = nullptr;
        s.FingerUsed.fill(false);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool Window::IsOpen() const
    {
        return m_impl->Handle != nullptr;
    }

    bool Window::PumpEvents()
    {
        Impl& s = *m_impl;
        if (!s.Handle)
            return false;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            s.HandleEvent(e);
        if (s.CloseRequested && Engine::Exists())
            Engine::Get().Quit();
        return !s.CloseRequested;
    }

    int64_t Window::Run(Engine& engine)
    {
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        int64_t frames = 0;
        while (!engine.QuitRequested() && PumpEvents())
        {
            const Uint64 start = SDL_GetPerformanceCounter();
            const float dt = static_cast<float>(static_cast<double>(start - last) / frequency);
            last = start;
            engine.Tick(std::clamp(dt, 0.0f, c_MaxFrameSeconds));
            ++frames;
            // Hold the asked frame rate; with vsync on a matching display this waits about nothing.
            const int target = Time::TargetFrameRate();
            if (target > 0)
            {
                const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
                const double left = 1.0 / target - spent;
                if (left > 0.001)
                    SDL_Delay(static_cast<Uint32>(left * 1000.0));
            }
        }
        return frames;
    }

    int Window::DrawableWidth() const
    {
        return m_impl->Surface ? m_impl->Surface->DrawableWidth() : 0;
    }

    int Window::DrawableHeight() const
    {
        return m_impl->Surface ? m_impl->Surface->DrawableHeight() : 0;
    }

    bool Window::HasFocus() const
    {
        return m_impl->Focused;
    }
}

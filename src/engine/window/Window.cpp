/*
 * Runs the game in an SDL window: opens the window and its GL context, turns platform events into
 * engine input and state, and paces the frames. Window forwards to Impl, which holds the SDL
 * handles and the flags that event handling changes. Open builds up SDL, window, context and
 * renderer in that order; Close takes them down again, also when Open fails once the window
 * exists. Run repeats PumpEvents, Engine::Tick and a wait sized by FrameBudget, and PumpEvents
 * hands its events to Impl::HandleEvent.
 */
#include "engine/window/Window.h"

#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSurface.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace engine
{
    namespace
    {
        // Fingers tracked at once; pointer ids 0 to c_MaxFingers - 1.
        constexpr int c_MaxFingers = 10;
        // Longest real frame handed to the engine, so a stall (a dragged window) does not jump.
        constexpr float c_MaxFrameSeconds = 0.25f;

        // Both Enter keys give Return, and a key without a case gives Unknown, which HandleKey
        // drops. The lookup is by keycode, so Q follows the keyboard layout rather than a fixed
        // place on the board.
        Key KeyOf(SDL_Keycode code)
        {
            switch (code)
            {
            case SDLK_ESCAPE: return Key::Escape;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: return Key::Return;
            case SDLK_SPACE: return Key::Space;
            case SDLK_F11: return Key::F11;
            case SDLK_q: return Key::Q;
            default: return Key::Unknown;
            }
        }

        // Empty for a button without a case, which makes HandleEvent ignore it. On the Xbox layout
        // A sits at the bottom and B at the right, hence South and East.
        std::optional<GamepadButton> ButtonOf(Uint8 button)
        {
            switch (button)
            {
            case SDL_CONTROLLER_BUTTON_A: return GamepadButton::South;
            case SDL_CONTROLLER_BUTTON_B: return GamepadButton::East;
            case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
            case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
            default: return std::nullopt;
            }
        }

        // Sint16 runs from -32768 to 32767: dividing by 32767 takes the top to exactly 1, but the
        // bottom to about -1.00003, which the max brings back to -1.
        float AxisValue(Sint16 value) { return std::max(-1.0f, static_cast<float>(value) / 32767.0f); }

        /// The window's GL context as the renderer sees it.
        class SdlSurface final : public RenderSurface
        {
        public:
            // Borrows both handles; Window::Close drops the surface before it deletes the context
            // and the window.
            SdlSurface(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
            bool MakeCurrent() override
            {
                // Spares a context switch, which can be costly, when this context is already
                // current on the calling thread.
                if (SDL_GL_GetCurrentContext() == m_context)
                    return true;
                return SDL_GL_MakeCurrent(m_window, m_context) == 0;
            }
            void Present() override { SDL_GL_SwapWindow(m_window); }
            int DrawableWidth() const override
            {
                // Asked of SDL at each call rather than cached, so the size follows resizes and
                // moves between displays of different density.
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
        // Null means closed: IsOpen, Close and PumpEvents go by this alone.
        SDL_Window* Handle = nullptr;
        SDL_GLContext Context = nullptr;
        std::unique_ptr<SdlSurface> Surface;
        bool VSync = true;
        // The last focus state seen; SetFocus compares with it to tell a real change from a
        // repeat.
        bool Focused = true;
        bool Minimised = false;
        bool Fullscreen = false;
        // Set by a quit event, a window close event or Ctrl+Q, and cleared by the next successful
        // Open, not by Close.
        bool CloseRequested = false;
        // Whether the controller subsystem started, so that it is quit just when its own init
        // succeeded.
        bool PadSupport = false;
        // Open keeps this at 1 or more, since FrameBudget divides by it.
        int MinimisedFrameRate = 5;
        // The last windowed place and size, kept while fullscreen or minimised.
        int X = 0, Y = 0, Width = 0, Height = 0;
        // False until a windowed place has been recorded; until then Placement leaves place and
        // size at their defaults.
        bool Placed = false;
        std::map<SDL_JoystickID, SDL_GameController*> Pads;
        // The last stick position by pad, kept because SDL reports one axis per event while Input
        // takes both at once.
        std::map<SDL_JoystickID, Vector2> Sticks;
        // Fingers[i] is the SDL id behind pointer i and has meaning just while FingerUsed[i] is
        // true. The separate flag is needed because no id value is set aside to mark a free slot.
        std::array<SDL_FingerID, c_MaxFingers> Fingers{};
        std::array<bool, c_MaxFingers> FingerUsed{};

        /// Window coordinates (top-left origin, points) to drawable pixels with the origin at the bottom left.
        Vector2 FromWindow(int x, int y) const
        {
            int ww = 1, wh = 1, dw = 1, dh = 1;
            SDL_GetWindowSize(Handle, &ww, &wh);
            SDL_GL_GetDrawableSize(Handle, &dw, &dh);
            // If a window of 800x600 points has 1600x1200 pixels, both scales are 2, and a click
            // at (100, 50) becomes (200, 1200 - 100) = (200, 1100).
            const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
            const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
            return {static_cast<float>(x) * sx, static_cast<float>(dh) - static_cast<float>(y) * sy};
        }

        /// Normalised touch coordinates (top-left origin) to drawable pixels, bottom-left origin.
        Vector2 FromTouch(float x, float y) const
        {
            int dw = 1, dh = 1;
            SDL_GL_GetDrawableSize(Handle, &dw, &dh);
            // Touch positions span the window from 0 to 1, so no point scale is involved: (0.25,
            // 0.25) on a 1600x1200 drawable gives (400, 900).
            return {x * static_cast<float>(dw), (1.0f - y) * static_cast<float>(dh)};
        }

        // Gives the pointer id of an SDL finger, or -1 if it has none. With claim set, an unknown
        // finger takes the lowest free slot: if fingers hold 0 and 1 and the first lifts, the next
        // touch becomes pointer 0 while the other stays 1. When the slots are full a new finger
        // gets -1.
        int FingerSlot(SDL_FingerID finger, bool claim)
        {
            // Known fingers are looked up before a slot is claimed, so a repeated down keeps its
            // slot instead of taking a second one.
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

        // Several events can report the same change, such as minimising and losing focus; the
        // early return lets one pair of calls through to the engine.
        void SetFocus(bool focused)
        {
            if (focused == Focused)
                return;
            // Stored before the engine check, so HasFocus follows the window even while no engine
            // exists.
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

        /// Remembers the windowed place and size, unless fullscreen, minimised or maximised hides it.
        void TrackPlacement()
        {
            const Uint32 flags = SDL_GetWindowFlags(Handle);
            // The SDL flags cover what the two fields do not: the maximised state, and a minimise
            // whose event is still waiting in the queue.
            if (Fullscreen || Minimised || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
                return;
            SDL_GetWindowPosition(Handle, &X, &Y);
            SDL_GetWindowSize(Handle, &Width, &Height);
            Placed = true;
        }

        void SetFullscreen(bool fullscreen)
        {
            if (fullscreen == Fullscreen)
                return;
            // Taken before the switch, because afterwards SDL reports the size of the fullscreen
            // window instead of the windowed one.
            if (fullscreen)
                TrackPlacement();
            // Desktop fullscreen keeps the display's current mode and covers the desktop; 0 goes
            // back to windowed. On failure the Fullscreen field keeps its old value, so the next
            // toggle tries the same change again.
            if (SDL_SetWindowFullscreen(Handle, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            {
                Log::Warning(std::string("[Window] fullscreen cannot change: ") + SDL_GetError());
                return;
            }
            Fullscreen = fullscreen;
            // Brings Screen up to date at once rather than when the resize event is pumped.
            SyncScreen();
        }

        // Minimising counts as losing focus, so the engine pauses even if no focus event comes.
        // The events that bring the window back clear the flag themselves and leave the resume to
        // the focus-gained event.
        void SetMinimised(bool minimised)
        {
            Minimised = minimised;
            if (minimised)
                SetFocus(false);
        }

        // The device index is a position in SDL's current list and can shift as pads come and go,
        // so the pad is filed under its instance id, which stays the same while it is connected.
        void OpenPad(int deviceIndex)
        {
            if (!SDL_IsGameController(deviceIndex))
                return;
            SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
            if (!pad)
                return;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (!Pads.emplace(id, pad).second)
            {
                SDL_GameControllerClose(pad); // already open: SDL counted this opening once more
                return;
            }
            Log::Info(std::string("[Window] game controller connected: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
            PadsChanged();
        }

        // An id that OpenPad did not file is ignored. The map entry goes before PadsChanged runs,
        // so the count sent to Input is already the new one.
        void ClosePad(SDL_JoystickID id)
        {
            auto it = Pads.find(id);
            if (it == Pads.end())
                return;
            SDL_GameControllerClose(it->second);
            Pads.erase(it);
            Sticks.erase(id);
            Log::Info("[Window] game controller disconnected");
            PadsChanged();
        }

        // With the last pad gone the stick is set to zero, as no further axis event would come to
        // release a direction held while unplugging. Haptics is refreshed even without an engine.
        void PadsChanged()
        {
            if (Engine::Exists())
            {
                Input::SetGamepadCount(static_cast<int>(Pads.size()));
                if (Pads.empty())
                    Input::SetGamepadStick(Vector2(0.0f));
            }
            Haptics::RefreshDevices();
        }

        void HandleKey(const SDL_KeyboardEvent& k)
        {
            const Key key = KeyOf(k.keysym.sym);
            if (key == Key::Unknown)
                return;
            const bool down = k.type == SDL_KEYDOWN;
            // The masks cover the left and right modifier keys alike.
            const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
            const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
            // Window keys stay here: the game never sees them.
            if (key == Key::F11 || (key == Key::Return && alt))
            {
                // Repeats are swallowed, or holding F11 would flip between the two modes over and
                // over.
                if (down && !k.repeat)
                    SetFullscreen(!Fullscreen);
                return;
            }
            // Q without Ctrl falls through and reaches Input like other mapped keys.
            if (key == Key::Q && ctrl)
            {
                if (down)
                    CloseRequested = true;
                return;
            }
            if (Engine::Exists())
                Input::QueueKey({key, down, k.repeat != 0, ctrl, alt});
        }

        // A zero-sized drawable, which a minimised window may report, is skipped so that Screen
        // keeps its last usable size.
        void SyncScreen() const
        {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(Handle, &w, &h);
            if (w > 0 && h > 0)
                Screen::SetSize(w, h);
        }

        // Called by PumpEvents and by the minimised wait in Run, so an event is treated alike
        // whichever of them took it from the queue.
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
                // SDL sends SIZE_CHANGED for a size change from either side and RESIZED in
                // addition when it came from outside the program, so a user's resize may pass here
                // twice; the second pass just stores the same values.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    SyncScreen();
                    TrackPlacement();
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    TrackPlacement();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    SetMinimised(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    Minimised = false;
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
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(e.key);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // In the added event the field is a device index, but in the removed event below
                // it is an instance id, hence the different parameters of OpenPad and ClosePad.
                OpenPad(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                ClosePad(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (const std::optional<GamepadButton> button = ButtonOf(e.cbutton.button); button && Engine::Exists())
                    Input::QueueGamepadButton({*button, e.type == SDL_CONTROLLERBUTTONDOWN});
                break;
            case SDL_CONTROLLERAXISMOTION:
            {
                if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY)
                    break;
                // The event carries one axis, and the other comes from the stored stick. With x at
                // 0.5, a full push up (value -32767) makes y = 1, and Input gets (0.5, 1).
                Vector2& stick = Sticks[e.caxis.which];
                // SDL's stick y grows downwards; ours upwards, like the screen's.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    stick.x = AxisValue(e.caxis.value);
                else
                    stick.y = -AxisValue(e.caxis.value);
                // With several pads, Input gets the stick of the one that moved last.
                if (Engine::Exists())
                    Input::SetGamepadStick(stick);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            {
                // Touches arrive as finger events; their mouse echoes would count twice.
                if (e.button.which == SDL_TOUCH_MOUSEID)
                    break;
                // The left button is the primary pointer; the right one (tools) is pointer 1.
                int id = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
                // The middle and side buttons have no pointer id and end here.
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
                // Motion is queued for pointer 0 whichever buttons are down.
                Input::QueueMove(FromWindow(e.motion.x, e.motion.y), 0);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
            {
                // Just a down may claim a slot, so a move or release of a finger that found none
                // is dropped instead of starting a new pointer.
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

    // On a window that is already open this returns true without applying the settings. A failure
    // before the window exists is undone here by hand, because Close returns at once while Handle
    // is null; later failures go through Close.
    bool Window::Open(const WindowSettings& settings, std::string& error)
    {
        if (IsOpen())
            return true;
        // SDL reads the driver hint when the video subsystem starts, so it has to be set before
        // the init below.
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
        // Pads are optional: without them the game still plays with the mouse and the keyboard.
        m_impl->PadSupport = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!m_impl->PadSupport)
            Log::Warning(std::string("[Window] no game controller support: ") + SDL_GetError());
        // GL attributes affect windows and contexts created after them, so they must be set before
        // SDL_CreateWindow.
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
        // SDL refuses a minimum size of zero or less, so both are raised to at least 1.
        const int minWidth = std::max(settings.MinWidth, 1);
        const int minHeight = std::max(settings.MinHeight, 1);
        int x = SDL_WINDOWPOS_CENTERED;
        int y = SDL_WINDOWPOS_CENTERED;
        // Both coordinates are needed; with one missing, the window is centred.
        if (settings.X && settings.Y)
        {
            // A place remembered on a display that is gone would open the window out of sight, and
            // one that no longer holds the window (a larger size asked for) would cut it: the
            // window moves onto the display it overlaps, as far as it fits there.
            const SDL_Rect wanted{*settings.X, *settings.Y, std::max(settings.Width, minWidth), std::max(settings.Height, minHeight)};
            // The first display that shows at least 64 by 64 of the window wins, not the one that
            // shows the largest part. If none does, x and y stay centred.
            for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d)
            {
                SDL_Rect bounds, overlap;
                if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_IntersectRect(&wanted, &bounds, &overlap) &&
                    overlap.w >= 64 && overlap.h >= 64)
                {
                    // On a display from 0 to 1920, a window 800 wide wanted at 1800 is limited to
                    // 1920 - 800 = 1120. The max comes last so that a window wider than the
                    // display starts at its left edge: at width 2000 the limit is -80 and x
                    // becomes 0.
                    x = std::max(bounds.x, std::min(wanted.x, bounds.x + bounds.w - wanted.w));
                    y = std::max(bounds.y, std::min(wanted.y, bounds.y + bounds.h - wanted.h));
                    break;
                }
            }
        }
        s.Handle = SDL_CreateWindow(settings.Title.c_str(), x, y, std::max(settings.Width, minWidth),
                                    std::max(settings.Height, minHeight), flags);
        if (!s.Handle)
        {
            error = std::string("the window cannot open: ") + SDL_GetError();
            if (s.PadSupport)
                SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        SDL_SetWindowMinimumSize(s.Handle, minWidth, minHeight);
        if (!settings.IconFile.empty())
        {
            // Without its icon the window still plays; the desktop shows its own.
            PixelBuffer icon;
            std::string iconError;
            if (Png::Read(settings.IconFile, icon, iconError))
            {
                // Our pictures run bottom to top; SDL's surfaces top to bottom.
                const int pitch = icon.Width * 4;
                std::vector<uint8_t> rows(icon.Rgba.size());
                // For a height of 32, row 0 of the copy comes from row 31 of the picture.
                for (int y = 0; y < icon.Height; ++y)
                    std::copy_n(icon.Rgba.data() + static_cast<size_t>(icon.Height - 1 - y) * pitch, pitch,
                                rows.data() + static_cast<size_t>(y) * pitch);
                // The surface uses the memory of rows in place, so rows must outlive it.
                // SDL_SetWindowIcon keeps its own copy, so both can go afterwards.
                if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rows.data(), icon.Width, icon.Height, 32, pitch,
                                                                              SDL_PIXELFORMAT_RGBA32))
                {
                    SDL_SetWindowIcon(s.Handle, surface);
                    SDL_FreeSurface(surface);
                }
            }
            else
                Log::Warning("[Window] no window icon: " + iconError);
        }
        s.Context = SDL_GL_CreateContext(s.Handle);
        if (!s.Context)
        {
            error = std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError();
            Close();
            return false;
        }
        // The swap interval belongs to the current context, so this has to come before
        // SDL_GL_SetSwapInterval.
        SDL_GL_MakeCurrent(s.Handle, s.Context);
        s.VSync = settings.VSync;
        // A refusal is reported just when vsync was asked for, and the window opens all the same.
        if (SDL_GL_SetSwapInterval(settings.VSync ? 1 : 0) != 0 && settings.VSync)
            Log::Warning(std::string("[Window] no vsync: ") + SDL_GetError());
        // The renderer is handed a reference to this surface, so Impl owns it until Close has
        // moved the renderer to the null backend.
        s.Surface = std::make_unique<SdlSurface>(s.Handle, s.Context);
        if (!Engine::Get().GetSystem<RenderSystem>().StartWindow(*s.Surface, error))
        {
            Close();
            return false;
        }
        // Reset for a window opened again after Close: a CloseRequested left from the last time
        // would end Run at its first pump.
        s.Focused = true;
        s.Minimised = false;
        s.CloseRequested = false;
        s.MinimisedFrameRate = std::max(settings.MinimisedFrameRate, 1);
        s.TrackPlacement();
        if (settings.Fullscreen)
            s.SetFullscreen(true);
        // Pads plugged in before the start arrive as device-added events on the first pump.
        s.SyncScreen();
        return true;
    }

    // Does nothing when already closed, so the destructor can follow an explicit Close.
    void Window::Close()
    {
        Impl& s = *m_impl;
        if (!s.Handle)
            return;
        if (Engine::Exists())
        {
            // Comes first, while surface and context still exist, so the renderer is off them
            // before they go. A renderer on another backend is left as it is.
            if (auto* renderer = Engine::Get().FindSystem<RenderSystem>(); renderer && renderer->Backend() == RenderBackend::Window)
                renderer->StartNull();
        }
        for (auto& [id, pad] : s.Pads)
            SDL_GameControllerClose(pad);
        s.Pads.clear();
        s.Sticks.clear();
        if (s.PadSupport)
        {
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
            s.PadSupport = false;
        }
        s.Fullscreen = false;
        // Placement loses the window's place from here on, so a caller that wants to keep it must
        // ask before closing.
        s.Placed = false;
        s.Surface.reset();
        if (s.Context)
            SDL_GL_DeleteContext(s.Context);
        SDL_DestroyWindow(s.Handle);
        s.Context = nullptr;
        s.Handle = nullptr;
        s.FingerUsed.fill(false);
        // Pairs with the init in Open; SDL counts these per subsystem, so video stays up for
        // another user that also started it.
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
        // Empties the queue even after a close request, so the events behind it are still handled.
        while (SDL_PollEvent(&e))
            s.HandleEvent(e);
        // Quitting is done here rather than in the handlers, so the different ways of asking for a
        // close end alike, including one picked up by Run's minimised wait.
        if (s.CloseRequested && Engine::Exists())
            Engine::Get().Quit();
        return !s.CloseRequested;
    }

    int64_t Window::Run(Engine& engine, const std::function<void()>& afterFirstFrame)
    {
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        int64_t frames = 0;
        // QuitRequested is tested first, so no events are pumped after a quit, and a close request
        // ends the loop before another Tick.
        while (!engine.QuitRequested() && PumpEvents())
        {
            const Uint64 start = SDL_GetPerformanceCounter();
            // Measured from the start of the previous frame, so it takes in that frame's work and
            // its wait; the first one covers little more than the first pump.
            const float dt = static_cast<float>(static_cast<double>(start - last) / frequency);
            last = start;
            // A stall of 2 s reaches the engine as 0.25 s, and since last has already moved on,
            // the rest is dropped rather than caught up.
            engine.Tick(std::clamp(dt, 0.0f, c_MaxFrameSeconds));
            if (++frames == 1 && afterFirstFrame)
                afterFirstFrame();
            // Hold the asked frame rate; with vsync on a matching display this waits about nothing.
            // Minimised, the wait is long but ends early for an event (the window coming back).
            const double budget = FrameBudget();
            if (budget > 0.0)
            {
                const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
                // At 60 frames a second the budget is about 16.67 ms. If the frame took 5 ms,
                // 11.67 are left, and the cast to whole milliseconds waits 11. A remainder of 1 ms
                // or less is not waited for.
                const double left = budget - spent;
                if (left > 0.001)
                {
                    if (m_impl->Minimised)
                    {
                        SDL_Event e;
                        // The wait takes one event off the queue, so it must be handled here or it
                        // would be lost; the others are left to the next PumpEvents.
                        if (SDL_WaitEventTimeout(&e, static_cast<int>(left * 1000.0)))
                            m_impl->HandleEvent(e);
                    }
                    else
                        SDL_Delay(static_cast<Uint32>(left * 1000.0));
                }
            }
        }
        return frames;
    }

    int Window::DrawableWidth() const
    {
        // Without a surface the window is closed, and the size is given as 0.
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

    bool Window::IsMinimised() const { return m_impl->Minimised; }
    bool Window::IsFullscreen() const { return m_impl->Fullscreen; }

    void Window::SetFullscreen(bool fullscreen)
    {
        // While closed the request is dropped, not remembered; Open takes its mode from the
        // settings.
        if (m_impl->Handle)
            m_impl->SetFullscreen(fullscreen);
    }

    WindowSettings Window::Placement() const
    {
        Impl& s = *m_impl;
        // Just place, size and fullscreen are filled in; other settings keep their defaults.
        WindowSettings placement;
        // Refreshes the record first; while fullscreen, minimised or maximised this changes
        // nothing and the last windowed place stands.
        if (s.Handle)
            s.TrackPlacement();
        if (s.Placed)
        {
            placement.X = s.X;
            placement.Y = s.Y;
            placement.Width = s.Width;
            placement.Height = s.Height;
        }
        placement.Fullscreen = s.Fullscreen;
        return placement;
    }

    double Window::FrameBudget() const
    {
        // The minimised rate overrides the target, even one without a limit: at 5 frames a second
        // the budget is 0.2 s.
        if (m_impl->Minimised)
            return 1.0 / m_impl->MinimisedFrameRate;
        const int target = Time::TargetFrameRate();
        return target > 0 ? 1.0 / target : 0.0;
    }
}

#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

namespace engine
{
    class Behaviour;

    /// What a suspended routine waits for.
    enum class RoutineWait : uint8_t
    {
        None,
        NextFrame,
        GameSeconds,
        RealSeconds,
        EndOfFrame,
        Child,
    };

    /// Frame allocator for routine coroutines: a free list per size class, so that starting a
    /// routine in steady play allocates nothing once warm.
    class RoutineFrameAllocator
    {
    public:
        static void* Allocate(std::size_t size);
        static void Free(void* ptr, std::size_t size);
        /// Makes `frames` frames of each size up to 512 bytes ready to be handed out, and a quarter
        /// as many (at least two) of each larger size that is recycled.
        static void Warm(int frames);
    };

    /// A timed routine: a C++20 coroutine that waits with `co_await WaitSeconds{t}`,
    /// `WaitRealSeconds{t}`, `NextFrame{}`, `EndOfFrame{}`, or on another routine (`co_await
    /// Other()`). Start it with `Behaviour::StartRoutine`; it then runs at once up to its first wait.
    class Routine
    {
    public:
        struct promise_type
        {
            RoutineWait Wait = RoutineWait::None;
            double WakeTime = 0.0;
            int64_t WakeFrame = 0;
            std::coroutine_handle<promise_type> Parent;
            int EntryIndex = -1;

            Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
            std::suspend_always initial_suspend() noexcept { return {}; }
            struct FinalAwaiter
            {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
                void await_resume() noexcept {}
            };
            FinalAwaiter final_suspend() noexcept { return {}; }
            void return_void() {}
            void unhandled_exception() { std::terminate(); }

            static void* operator new(std::size_t size) { return RoutineFrameAllocator::Allocate(size); }
            static void operator delete(void* ptr, std::size_t size) { RoutineFrameAllocator::Free(ptr, size); }
        };
        using Handle = std::coroutine_handle<promise_type>;

        Routine() = default;
        explicit Routine(Handle h) : m_handle(h) {}
        Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
        Routine& operator=(Routine&& other) noexcept
        {
            if (this != &other)
            {
                Destroy();
                m_handle = std::exchange(other.m_handle, {});
            }
            return *this;
        }
        Routine(const Routine&) = delete;
        Routine& operator=(const Routine&) = delete;
        ~Routine() { Destroy(); }

        bool IsValid() const { return static_cast<bool>(m_handle); }
        Handle Release() { return std::exchange(m_handle, {}); }

        // Awaiting a routine runs it as a child; the parent resumes when the child ends.
        bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}

    private:
        void Destroy()
        {
            if (m_handle)
                m_handle.destroy();
            m_handle = {};
        }
        Handle m_handle;
    };

    /// Waits for `Seconds` of game time (stands still at time scale 0).
    struct WaitSeconds
    {
        float Seconds = 0.0f;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Routine::Handle h) const noexcept;
        void await_resume() const noexcept {}
    };

    /// Waits for `Seconds` of real time (goes on at time scale 0).
    struct WaitRealSeconds
    {
        float Seconds = 0.0f;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Routine::Handle h) const noexcept;
        void await_resume() const noexcept {}
    };

    /// Waits until the routines pass of the next frame.
    struct NextFrame
    {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Routine::Handle h) const noexcept;
        void await_resume() const noexcept {}
    };

    /// Waits until the end of this frame, after rendering.
    struct EndOfFrame
    {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Routine::Handle h) const noexcept;
        void await_resume() const noexcept {}
    };

    /// The running routines of every behaviour. Owned by the engine; a routine is tied to the
    /// behaviour that started it and to the name it was started under.
    class RoutineScheduler
    {
    public:
        RoutineScheduler();
        ~RoutineScheduler();

        /// Registers and runs a routine up to its first wait. Returns the entry index, or -1 when it
        /// finished at once.
        int Start(Behaviour* owner, std::string_view name, Routine routine);
        /// Room for `routines` routines running at once, their frames and names of up to `nameRoom`
        /// characters included, so that starting them allocates nothing. The routines run in the same order
        /// as they would without it.
        void Reserve(int routines, std::size_t nameRoom = 48);
        /// Stops every routine of `owner` started under `name`.
        void Stop(const Behaviour* owner, std::string_view name);
        /// Stops every routine of `owner`.
        void StopAll(const Behaviour* owner);
        /// Number of running routines of `owner` under `name`.
        int Count(const Behaviour* owner, std::string_view name) const;

        /// Resumes routines whose game-time, real-time or next-frame wait is over.
        void RunFrame(double gameTime, double realTime, int64_t frame);
        /// Resumes routines waiting for the end of the frame.
        void RunEndOfFrame();

        int RunningCount() const { return m_running; }

        // Used by the awaiters.
        void OnLeafChanged(int entryIndex, Routine::Handle leaf);
        void OnRootFinished(int entryIndex);
        static RoutineScheduler* Current();

    private:
        struct Entry;
        void Resume(int index);
        void Kill(int index);
        void Compact();

        struct Impl;
        Impl* m_impl;
        int m_running = 0;
    };
}

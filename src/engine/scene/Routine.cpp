/*
 * Runs coroutines as named routines tied to an owner and resumes them when their wait is over.
 * Start puts a routine in an entry and runs it to its first suspension; an awaiter writes the wait
 * kind into the innermost coroutine's promise, and RunFrame or RunEndOfFrame reads it there.
 * Awaiting another routine moves the entry's Leaf down to the child, and the child's end moves it
 * back up, while Root stays the handle that frees the chain. Awaiters reach the scheduler through
 * s_current. That pointer and the frame lists are plain statics without locks, so everything here
 * must stay on one thread.
 */
#include "engine/scene/Routine.h"

#include "engine/scene/Behaviour.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace engine
{
    // ---- Frame allocator -------------------------------------------------------------------

    namespace
    {
        constexpr std::size_t c_SizeClass = 64;
        constexpr std::size_t c_ClassCount = 32; // frames up to 2 KiB are recycled

        // Lives inside the freed block itself, so a free list needs no memory of its own.
        struct FreeNode
        {
            FreeNode* Next;
        };
        FreeNode* s_freeLists[c_ClassCount] = {};

        RoutineScheduler* s_current = nullptr;
    }

    void* RoutineFrameAllocator::Allocate(std::size_t size)
    {
        // Rounds up to whole 64-byte units: a 100-byte frame gives (100 + 63) / 64 = 2 and gets a
        // 128-byte block. The largest class kept is 31, or 1984 bytes; anything above goes
        // straight to the heap.
        std::size_t cls = (size + c_SizeClass - 1) / c_SizeClass;
        if (cls < c_ClassCount)
        {
            if (FreeNode* node = s_freeLists[cls])
            {
                s_freeLists[cls] = node->Next;
                return node;
            }
            return ::operator new(cls * c_SizeClass);
        }
        return ::operator new(size);
    }

    void RoutineFrameAllocator::Free(void* ptr, std::size_t size)
    {
        // Must come out as the same class as in Allocate, so the caller has to pass the size it
        // asked for. A wrong size would put a block on a list whose users expect more room than it
        // has.
        std::size_t cls = (size + c_SizeClass - 1) / c_SizeClass;
        if (cls < c_ClassCount)
        {
            auto* node = static_cast<FreeNode*>(ptr);
            node->Next = s_freeLists[cls];
            s_freeLists[cls] = node;
            return;
        }
        ::operator delete(ptr);
    }

    void RoutineFrameAllocator::Warm(int frames)
    {
        constexpr std::size_t c_SmallClasses = 512 / c_SizeClass;
        for (std::size_t cls = 1; cls < c_ClassCount; ++cls)
        {
            // With frames = 40, classes 1 to 8 are filled to 40 blocks and classes 9 to 31 to 10.
            // With frames = 4 the quarter would be 1, so the minimum of 2 applies. Blocks already
            // free count towards the target; blocks in use do not.
            const int wanted = cls <= c_SmallClasses ? frames : std::max(frames / 4, 2);
            int ready = 0;
            for (const FreeNode* node = s_freeLists[cls]; node && ready < wanted; node = node->Next)
                ++ready;
            for (; ready < wanted; ++ready)
            {
                auto* node = static_cast<FreeNode*>(::operator new(cls * c_SizeClass));
                node->Next = s_freeLists[cls];
                s_freeLists[cls] = node;
            }
        }
    }

    // ---- Awaiters --------------------------------------------------------------------------

    std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept
    {
        // Runs when a coroutine reaches its end. A child hands control straight to its parent by
        // returning the parent's handle, after making the parent the leaf again so that the next
        // wait is read from the right promise. A root returns the no-op coroutine, which brings
        // control back to Resume; that sees Finished and frees the frame, now safely suspended.
        promise_type& p = h.promise();
        if (p.Parent)
        {
            if (s_current && p.EntryIndex >= 0)
                s_current->OnLeafChanged(p.EntryIndex, p.Parent);
            return p.Parent;
        }
        if (s_current && p.EntryIndex >= 0)
            s_current->OnRootFinished(p.EntryIndex);
        return std::noop_coroutine();
    }

    std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept
    {
        // The child has not run yet, as routines start suspended; returning its handle starts it.
        // It takes over the parent's EntryIndex, so with A awaiting B awaiting C, all three report
        // to one entry and its Leaf goes A, B, C, then back to B and A.
        promise_type& child = m_handle.promise();
        child.Parent = parent;
        child.EntryIndex = parent.promise().EntryIndex;
        parent.promise().Wait = RoutineWait::Child;
        if (s_current && child.EntryIndex >= 0)
            s_current->OnLeafChanged(child.EntryIndex, m_handle);
        return m_handle;
    }

    void WaitSeconds::await_suspend(Routine::Handle h) const noexcept
    {
        auto& p = h.promise();
        p.Wait = RoutineWait::GameSeconds;
        p.WakeTime = Time::GameTime() + Seconds;
        // RunFrame wants a frame later than this one, so even a wait of 0 seconds suspends until a
        // later frame instead of resuming within the same pass.
        p.WakeFrame = Time::FrameCount();
    }

    void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept
    {
        auto& p = h.promise();
        p.Wait = RoutineWait::RealSeconds;
        p.WakeTime = Time::RealTime() + Seconds;
        p.WakeFrame = Time::FrameCount();
    }

    void NextFrame::await_suspend(Routine::Handle h) const noexcept
    {
        auto& p = h.promise();
        p.Wait = RoutineWait::NextFrame;
        p.WakeFrame = Time::FrameCount();
    }

    void EndOfFrame::await_suspend(Routine::Handle h) const noexcept
    {
        auto& p = h.promise();
        p.Wait = RoutineWait::EndOfFrame;
        p.WakeFrame = Time::FrameCount();
    }

    // ---- Scheduler -------------------------------------------------------------------------

    struct RoutineScheduler::Entry
    {
        // Kept as a plain pointer, so the owner's routines must be stopped before the owner is
        // freed; the scene does this through StopAll.
        Behaviour* Owner = nullptr;
        std::string Name;
        Routine::Handle Root;
        // The innermost coroutine of the chain, the one to resume and whose Wait counts. It equals
        // Root while no child is awaited.
        Routine::Handle Leaf;
        bool Alive = false;
        bool Running = false;
        bool Finished = false;
        // Set when a routine is stopped while it is on the call stack. Its frame cannot be
        // destroyed there, so Resume does it once the routine has suspended.
        bool StopRequested = false;
    };

    struct RoutineScheduler::Impl
    {
        std::vector<Entry> Entries;
        // Used as a stack: the slot at the back is the next one handed out.
        std::vector<int> FreeSlots;
        // Slots handed out so far, the length the table would have without room made ahead: a
        // frame's pass looks at these only, as it would at the table's entries.
        int Used = 0;
    };

    RoutineScheduler::RoutineScheduler() : m_impl(new Impl)
    {
        s_current = this;
    }

    void RoutineScheduler::Reserve(int routines, std::size_t nameRoom)
    {
        std::vector<Entry>& entries = m_impl->Entries;
        std::vector<int>& freeSlots = m_impl->FreeSlots;
        const int have = static_cast<int>(entries.size());
        // Their frames too: a routine is a coroutine whose frame comes from the recycled ones.
        RoutineFrameAllocator::Warm(routines);
        if (routines <= have)
            return;
        entries.reserve(static_cast<size_t>(routines));
        freeSlots.reserve(static_cast<size_t>(routines));
        // Done after the table has its final capacity, so growing it below does not move the
        // entries again.
        for (Entry& entry : entries)
            entry.Name.reserve(nameRoom);
        // The new slots go under the free ones, lowest on top: they are taken only where a new
        // slot would have been appended, and in the order appending would have given.
        std::vector<int> made;
        for (int index = routines - 1; index >= have; --index)
            made.push_back(index);
        // With 2 entries and room asked for 5, made is 4, 3, 2 and goes to the bottom of the
        // stack. Older free slots are popped first, then 2, 3 and 4.
        freeSlots.insert(freeSlots.begin(), made.begin(), made.end());
        entries.resize(static_cast<size_t>(routines));
        for (int index = have; index < routines; ++index)
            entries[static_cast<size_t>(index)].Name.reserve(nameRoom);
    }

    RoutineScheduler::~RoutineScheduler()
    {
        for (int i = 0; i < static_cast<int>(m_impl->Entries.size()); ++i)
        {
            Entry& e = m_impl->Entries[i];
            // A running routine is skipped because its frame is still executing and must not be
            // destroyed under itself.
            if (e.Alive && !e.Running)
                Kill(i);
        }
        if (s_current == this)
            s_current = nullptr;
        delete m_impl;
    }

    RoutineScheduler* RoutineScheduler::Current() { return s_current; }

    int RoutineScheduler::Start(Behaviour* owner, std::string_view name, Routine routine)
    {
        if (!routine.IsValid())
            return -1;
        s_current = this;
        int index;
        if (!m_impl->FreeSlots.empty())
        {
            index = m_impl->FreeSlots.back();
            m_impl->FreeSlots.pop_back();
        }
        else
        {
            index = static_cast<int>(m_impl->Entries.size());
            m_impl->Entries.emplace_back();
        }
        m_impl->Used = std::max(m_impl->Used, index + 1);
        Entry& e = m_impl->Entries[index];
        e.Owner = owner;
        e.Name.assign(name);
        // The entry takes ownership here; without Release the parameter's destructor would free
        // the frame a second time.
        e.Root = routine.Release();
        e.Leaf = e.Root;
        e.Alive = true;
        e.Running = false;
        e.Finished = false;
        e.StopRequested = false;
        // Has to be set before Resume, since the awaiters report to the scheduler only when the
        // index is 0 or more.
        e.Root.promise().EntryIndex = index;
        ++m_running;
        Resume(index);
        // Looks the entry up again instead of using e, because the routine may have started others
        // and so moved the table.
        return m_impl->Entries[index].Alive ? index : -1;
    }

    // Runs the leaf until the chain suspends or ends, then carries out a finish or a stop that
    // came up meanwhile. While Running is set, Stop, StopAll and the two passes leave the frame
    // alone, so nested calls from the routine cannot destroy or re-enter it.
    void RoutineScheduler::Resume(int index)
    {
        Entry* e = &m_impl->Entries[index];
        e->Running = true;
        e->Leaf.promise().Wait = RoutineWait::None;
        Routine::Handle leaf = e->Leaf;
        leaf.resume();
        // The routine may have started others, which can move the entry table.
        e = &m_impl->Entries[index];
        e->Running = false;
        if (e->Finished || e->StopRequested)
            Kill(index);
    }

    void RoutineScheduler::Kill(int index)
    {
        Entry& e = m_impl->Entries[index];
        if (!e.Alive)
            return;
        // The entry is emptied and its slot released before the frame goes, since destructors of
        // the routine's locals may call back into the scheduler. They then find a dead entry, or
        // may even reuse the slot, while the local copy of the handle still points to the right
        // frame.
        Routine::Handle root = e.Root;
        e.Alive = false;
        e.Root = {};
        e.Leaf = {};
        e.Owner = nullptr;
        --m_running;
        m_impl->FreeSlots.push_back(index);
        // Destroying the root destroys the frames of the children it awaits.
        if (root)
            root.destroy();
    }

    // Goes through the whole table, as several routines may share an owner and a name. A routine
    // that stops itself goes on until its next suspension and is freed then.
    void RoutineScheduler::Stop(const Behaviour* owner, std::string_view name)
    {
        const std::string_view wanted = name;
        for (int i = 0; i < static_cast<int>(m_impl->Entries.size()); ++i)
        {
            Entry& e = m_impl->Entries[i];
            if (!e.Alive || e.Owner != owner || e.Name != wanted)
                continue;
            if (e.Running)
                e.StopRequested = true;
            else
                Kill(i);
        }
    }

    void RoutineScheduler::StopAll(const Behaviour* owner)
    {
        for (int i = 0; i < static_cast<int>(m_impl->Entries.size()); ++i)
        {
            Entry& e = m_impl->Entries[i];
            if (!e.Alive || e.Owner != owner)
                continue;
            if (e.Running)
                e.StopRequested = true;
            else
                Kill(i);
        }
    }

    int RoutineScheduler::Count(const Behaviour* owner, std::string_view name) const
    {
        int n = 0;
        for (const Entry& e : m_impl->Entries)
        {
            // A routine asked to stop no longer counts here, though RunningCount includes it until
            // Kill.
            if (e.Alive && !e.StopRequested && e.Owner == owner && e.Name == name)
                ++n;
        }
        return n;
    }

    void RoutineScheduler::OnLeafChanged(int entryIndex, Routine::Handle leaf)
    {
        m_impl->Entries[entryIndex].Leaf = leaf;
    }

    void RoutineScheduler::OnRootFinished(int entryIndex) { m_impl->Entries[entryIndex].Finished = true; }

    void RoutineScheduler::RunFrame(double gameTime, double realTime, int64_t frame)
    {
        s_current = this;
        // Small tolerance so that 30 frames of 1/60 s count as half a second.
        constexpr double c_Epsilon = 1e-6;
        // Fixed before the loop, so slots first used during this pass wait for the next one. A
        // reused slot below the limit can still be visited, but its WakeFrame holds it back when
        // frame matches Time::FrameCount().
        const int count = m_impl->Used;
        for (int i = 0; i < count; ++i)
        {
            Entry& e = m_impl->Entries[i];
            if (!e.Alive || e.Running)
                continue;
            const auto& p = e.Leaf.promise();
            bool wake = false;
            switch (p.Wait)
            {
            // A routine that awaits NextFrame in frame 10 stays asleep at 10 > 10 and wakes at 11
            // > 10.
            case RoutineWait::NextFrame: wake = frame > p.WakeFrame; break;
            case RoutineWait::GameSeconds: wake = frame > p.WakeFrame && gameTime + c_Epsilon >= p.WakeTime; break;
            case RoutineWait::RealSeconds: wake = frame > p.WakeFrame && realTime + c_Epsilon >= p.WakeTime; break;
            default: break;
            }
            if (wake)
                Resume(i);
        }
    }

    void RoutineScheduler::RunEndOfFrame()
    {
        // Each slot is visited once, so a routine that awaits EndOfFrame again after being resumed
        // waits for the next call. WakeFrame plays no part here.
        s_current = this;
        const int count = m_impl->Used;
        for (int i = 0; i < count; ++i)
        {
            Entry& e = m_impl->Entries[i];
            if (e.Alive && !e.Running && e.Leaf.promise().Wait == RoutineWait::EndOfFrame)
                Resume(i);
        }
    }
}

#pragma once

#include "core/EventHandle.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Vexa::Core
{
    /// A multicast event without or with arguments (`Event<>`, `Event<const std::string&>`).
    ///
    /// Handlers run synchronously, in the order in which they subscribed. A handler may subscribe or
    /// unsubscribe others while the event is being raised: one added then first runs on the next
    /// raise, one removed then is skipped from that moment on (so a handler whose owner just went
    /// away is not called). Main thread only.
    template <class... Args>
    class Event
    {
    public:
        using Handler = std::function<void(Args...)>;

        /// Adds a handler at the end of the list; the handle takes it back.
        EventHandle Subscribe(Handler handler)
        {
            EventHandle handle{++m_lastId};
            // While raising, the running list must not move: newcomers wait beside it.
            (m_raising > 0 ? m_pending : m_entries).push_back(Entry{handle.Id, std::move(handler)});
            return handle;
        }

        /// Makes room for `count` more handlers than it has, so that they subscribe without
        /// taking from the heap, while it is raised too.
        void Reserve(size_t count)
        {
            m_entries.reserve(m_entries.size() + m_pending.size() + count);
            m_pending.reserve(m_pending.size() + count);
        }

        /// Removes the handler of `handle`; nothing happens for a handle already removed or empty.
        void Unsubscribe(EventHandle handle)
        {
            if (!handle)
                return;
            for (Entry& e : m_entries)
            {
                if (e.Id == handle.Id)
                {
                    e.Id = 0;
                    m_dirty = true;
                    break;
                }
            }
            std::erase_if(m_pending, [&](const Entry& e) { return e.Id == handle.Id; });
            Compact();
        }

        /// Removes every handler.
        void Clear()
        {
            for (Entry& e : m_entries)
                e.Id = 0;
            m_pending.clear();
            m_dirty = true;
            Compact();
        }

        /// Calls every handler with `args`, first subscribed first.
        void Invoke(Args... args)
        {
            ++m_raising;
            const size_t count = m_entries.size();
            for (size_t i = 0; i < count; ++i)
            {
                // A removed handler keeps its function until the raise ends, so one that removes
                // itself is not destroyed while it runs.
                if (m_entries[i].Id != 0)
                    m_entries[i].Fn(args...);
            }
            --m_raising;
            Compact();
        }

        /// Number of subscribed handlers.
        size_t HandlerCount() const
        {
            size_t n = m_pending.size();
            for (const Entry& e : m_entries)
                n += e.Id != 0 ? 1 : 0;
            return n;
        }

    private:
        struct Entry
        {
            uint64_t Id = 0;
            Handler Fn;
        };

        void Compact()
        {
            if (m_raising > 0)
                return;
            if (m_dirty)
            {
                std::erase_if(m_entries, [](const Entry& e) { return e.Id == 0; });
                m_dirty = false;
            }
            if (!m_pending.empty())
            {
                for (Entry& e : m_pending)
                    m_entries.push_back(std::move(e));
                m_pending.clear();
            }
        }

        std::vector<Entry> m_entries;
        std::vector<Entry> m_pending;
        uint64_t m_lastId = 0;
        int m_raising = 0;
        bool m_dirty = false;
    };
}

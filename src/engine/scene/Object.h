#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine
{
    /// Shared liveness flag of a scene object; handles keep it, not the object.
    struct LifeToken
    {
        bool Alive = true;
    };

    /// Base of everything that lives in a scene (game objects and components). Its life token is
    /// cleared when the object is really destroyed, so handles test as none from then on.
    class Object
    {
    public:
        Object() : m_life(std::make_shared<LifeToken>()) {}
        virtual ~Object()
        {
            m_life->Alive = false;
            s_destructions.fetch_add(1, std::memory_order_relaxed);
        }
        Object(const Object&) = delete;
        Object& operator=(const Object&) = delete;

        const std::shared_ptr<LifeToken>& Life() const { return m_life; }

        /// Counts every object ever really destroyed. While it stands still, raw pointers taken
        /// from live handles stay valid: hot loops keep those and check their handles again only
        /// when it has moved.
        static std::uint64_t Destructions() { return s_destructions.load(std::memory_order_relaxed); }

    private:
        std::shared_ptr<LifeToken> m_life;
        static inline std::atomic<std::uint64_t> s_destructions{0};
    };

    /// A handle to a scene object or component. It tests as none once its object is destroyed
    /// (`if (m_currentHitZone)` is false after the zone is gone). Keep these across frames, never
    /// raw pointers.
    template <class T>
    class Ref
    {
    public:
        Ref() = default;
        Ref(std::nullptr_t) {}
        Ref(T* ptr) : m_ptr(ptr)
        {
            if (ptr)
                m_life = static_cast<const Object*>(ptr)->Life();
        }
        template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
        Ref(const Ref<U>& other) : Ref(other.Get())
        {
        }

        /// The object, or nullptr once it has been destroyed.
        T* Get() const { return (m_life && m_life->Alive) ? m_ptr : nullptr; }
        T* operator->() const { return Get(); }
        T& operator*() const { return *Get(); }
        explicit operator bool() const { return Get() != nullptr; }

        template <class U>
        bool operator==(const Ref<U>& other) const
        {
            return Get() == other.Get();
        }
        bool operator==(const T* other) const { return Get() == other; }
        bool operator==(std::nullptr_t) const { return Get() == nullptr; }

        void Reset()
        {
            m_life.reset();
            m_ptr = nullptr;
        }

    private:
        std::shared_ptr<LifeToken> m_life;
        T* m_ptr = nullptr;
    };
}

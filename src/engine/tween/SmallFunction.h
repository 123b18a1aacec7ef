/*
 * Stores a matching callable behind two function pointers, one that calls it and one that moves or
 * destroys it. Assign picks the storage and sets both pointers; after that the wrapper no longer
 * knows the callable's type, so moving, clearing and destroying go through the second pointer.
 * Both pointers are null exactly when the wrapper is empty.
 */
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine
{
    template <class Signature, size_t Capacity = 48>
    class SmallFunction;

    /// A move-only callable that keeps callables of up to `Capacity` bytes inside itself, so
    /// pooled tweens and their callbacks take no heap memory once warm. Larger callables still
    /// work; they are boxed on the heap.
    template <class R, class... Args, size_t Capacity>
    class SmallFunction<R(Args...), Capacity>
    {
    public:
        /// Inline storage. [Units: bytes] [Default: 48]
        static constexpr size_t c_Capacity = Capacity;

        SmallFunction() = default;
        SmallFunction(std::nullptr_t) {}

        // Leaves out SmallFunction itself, so that moving a wrapper picks the move constructor and
        // does not wrap one wrapper in another.
        template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SmallFunction> &&
                                                   std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
        SmallFunction(F&& fn)
        {
            Assign(std::forward<F>(fn));
        }

        SmallFunction(SmallFunction&& other) noexcept { MoveFrom(other); }
        SmallFunction& operator=(SmallFunction&& other) noexcept
        {
            // Without this check a self-move would destroy the callable before moving it.
            if (this != &other)
            {
                Reset();
                MoveFrom(other);
            }
            return *this;
        }
        SmallFunction& operator=(std::nullptr_t)
        {
            Reset();
            return *this;
        }
        SmallFunction(const SmallFunction&) = delete;
        SmallFunction& operator=(const SmallFunction&) = delete;
        ~SmallFunction() { Reset(); }

        explicit operator bool() const { return m_invoke != nullptr; }

        // The wrapper must hold a callable: an empty one has a null m_invoke, so test it with
        // operator bool first.
        R operator()(Args... args) { return m_invoke(m_storage, std::forward<Args>(args)...); }

        /// Destroys the held callable, if any.
        void Reset()
        {
            if (m_manage)
                m_manage(Op::Destroy, m_storage, nullptr);
            m_invoke = nullptr;
            m_manage = nullptr;
        }

    private:
        enum class Op
        {
            Move,
            Destroy
        };
        using Invoke = R (*)(void*, Args&&...);
        using Manage = void (*)(Op, void*, void*);

        template <class F>
        void Assign(F&& fn)
        {
            using Fn = std::decay_t<F>;
            // Inline storage also needs a move that cannot throw, because MoveFrom serves the
            // noexcept move operations. A 40-byte lambda fits in 48 bytes but is boxed when the
            // capacity is 32.
            if constexpr (sizeof(Fn) <= c_Capacity && alignof(Fn) <= alignof(std::max_align_t) &&
                          std::is_nothrow_move_constructible_v<Fn>)
            {
                ::new (static_cast<void*>(m_storage)) Fn(std::forward<F>(fn));
                m_invoke = [](void* s, Args&&... args) -> R {
                    return (*std::launder(reinterpret_cast<Fn*>(s)))(std::forward<Args>(args)...);
                };
                m_manage = [](Op op, void* self, void* other) {
                    Fn* f = std::launder(reinterpret_cast<Fn*>(self));
                    if (op == Op::Move)
                        ::new (other) Fn(std::move(*f));
                    // Runs for both operations: after a move the source object must still be
                    // destroyed, as MoveFrom only clears the pointers.
                    f->~Fn();
                };
            }
            else
            {
                ::new (static_cast<void*>(m_storage)) Fn*(new Fn(std::forward<F>(fn)));
                m_invoke = [](void* s, Args&&... args) -> R {
                    return (**std::launder(reinterpret_cast<Fn**>(s)))(std::forward<Args>(args)...);
                };
                m_manage = [](Op op, void* self, void* other) {
                    Fn* f = *std::launder(reinterpret_cast<Fn**>(self));
                    // Moving a boxed callable hands over the pointer, so the heap object stays
                    // where it is and has one owner.
                    if (op == Op::Move)
                        ::new (other) Fn*(f);
                    else
                        delete f;
                };
            }
        }

        void MoveFrom(SmallFunction& other)
        {
            if (!other.m_invoke)
                return;
            if (other.m_manage)
                other.m_manage(Op::Move, other.m_storage, m_storage);
            m_invoke = other.m_invoke;
            m_manage = other.m_manage;
            // Clearing the source passes on ownership: its destructor then finds no manager and
            // destroys nothing.
            other.m_invoke = nullptr;
            other.m_manage = nullptr;
        }

        alignas(std::max_align_t) unsigned char m_storage[c_Capacity];
        Invoke m_invoke = nullptr;
        Manage m_manage = nullptr;
    };
}

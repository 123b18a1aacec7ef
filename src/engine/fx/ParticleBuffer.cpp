/*
 * Keeps every particle attribute in its own slice of one float block, reached through spans. The
 * spans are views into `m_storage`, so whatever replaces the block must call `Bind` afterwards, as
 * `Reserve` and copy assignment do. No capacity is stored; it is the length of `Remaining`.
 */
#include "engine/fx/ParticleBuffer.h"

#include <algorithm>

namespace engine
{
    // A memberwise copy would leave the new spans pointing into the other buffer's block, so the
    // work goes to the assignment, which rebinds them.
    ParticleBuffer::ParticleBuffer(const ParticleBuffer& other)
    {
        *this = other;
    }

    ParticleBuffer& ParticleBuffer::operator=(const ParticleBuffer& other)
    {
        if (this == &other)
            return *this;
        m_storage = other.m_storage;
        Bind(other.Remaining.size());
        Count = other.Count;
        return *this;
    }

    // The list order is the block's layout and its length must equal `c_Arrays`. With a capacity
    // of 100, `PositionX` starts at 0, `PositionY` at 100 and `Seed` at 1300.
    void ParticleBuffer::Bind(size_t capacity)
    {
        float* at = m_storage.data();
        for (std::span<float>* a : {&PositionX, &PositionY, &PositionZ, &VelocityX, &VelocityY, &VelocityZ, &Remaining,
                                    &Lifetime, &Size, &ColorR, &ColorG, &ColorB, &ColorA, &Seed})
        {
            *a = std::span<float>(at, capacity);
            at += capacity;
        }
    }

    void ParticleBuffer::Reserve(int capacity)
    {
        const size_t n = static_cast<size_t>(std::max(0, capacity));
        if (n == Remaining.size())
            return;
        // Shrinking drops particles from the end: 6 live ones cut to a capacity of 4 keep indices
        // 0 to 3.
        Count = std::min(Count, static_cast<int>(n));
        // One block for all the arrays; the live particles move over array by array.
        std::vector<float> storage(n * c_Arrays, 0.0f);
        const size_t kept = static_cast<size_t>(Count);
        const size_t old = Remaining.size();
        // Growing from 100 to 200 moves array 2 from offset 200 to 400.
        for (size_t a = 0; a < c_Arrays && kept > 0; ++a)
            std::copy_n(m_storage.data() + a * old, kept, storage.data() + a * n);
        m_storage.swap(storage);
        Bind(n);
    }

    bool ParticleBuffer::Push(const Particle& p)
    {
        if (Count >= Capacity())
            return false;
        Write(Count++, p);
        return true;
    }

    Particle ParticleBuffer::Read(int i) const
    {
        // The index is not checked; it must be below `Capacity()`, and only entries below `Count`
        // are live.
        const size_t k = static_cast<size_t>(i);
        Particle p;
        p.Position = {PositionX[k], PositionY[k], PositionZ[k]};
        p.Velocity = {VelocityX[k], VelocityY[k], VelocityZ[k]};
        p.RemainingLifetime = Remaining[k];
        p.StartLifetime = Lifetime[k];
        p.StartSize = Size[k];
        p.StartColor = {ColorR[k], ColorG[k], ColorB[k], ColorA[k]};
        p.Seed = Seed[k];
        return p;
    }

    void ParticleBuffer::Write(int i, const Particle& p)
    {
        const size_t k = static_cast<size_t>(i);
        PositionX[k] = p.Position.x;
        PositionY[k] = p.Position.y;
        PositionZ[k] = p.Position.z;
        VelocityX[k] = p.Velocity.x;
        VelocityY[k] = p.Velocity.y;
        VelocityZ[k] = p.Velocity.z;
        Remaining[k] = p.RemainingLifetime;
        Lifetime[k] = p.StartLifetime;
        Size[k] = p.StartSize;
        ColorR[k] = p.StartColor.r;
        ColorG[k] = p.StartColor.g;
        ColorB[k] = p.StartColor.b;
        ColorA[k] = p.StartColor.a;
        Seed[k] = p.Seed;
    }
}

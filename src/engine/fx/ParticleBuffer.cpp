#include "engine/fx/ParticleBuffer.h"

#include <algorithm>

namespace engine
{
    void ParticleBuffer::Reserve(int capacity)
    {
        const size_t n = static_cast<size_t>(std::max(0, capacity));
        for (std::vector<float>* a : {&PositionX, &PositionY, &PositionZ, &VelocityX, &VelocityY, &VelocityZ, &Remaining,
                                      &Lifetime, &Size, &ColorR, &ColorG, &ColorB, &ColorA})
            a->resize(n);
        Count = std::min(Count, capacity);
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
        const size_t k = static_cast<size_t>(i);
        Particle p;
        p.Position = {PositionX[k], PositionY[k], PositionZ[k]};
        p.Velocity = {VelocityX[k], VelocityY[k], VelocityZ[k]};
        p.RemainingLifetime = Remaining[k];
        p.StartLifetime = Lifetime[k];
        p.StartSize = Size[k];
        p.StartColor = {ColorR[k], ColorG[k], ColorB[k], ColorA[k]};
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
    }
}

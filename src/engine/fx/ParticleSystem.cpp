/*
 * Runs a particle effect: control calls set the playback flags, and `Simulate` then does the work
 * each step. It first ages, moves and drops live particles, then emits new ones, and runs the stop
 * action once emission is over and the buffer is empty. Emission turns elapsed time into counts,
 * which `EmitNew` turns into particles from the shape and the start ranges. Ageing changes only
 * position, velocity and remaining life; size, colour and angle over life are worked out on demand
 * from the stored start values. The start values share one generator state, so the order of random
 * draws is part of what makes a seeded run repeat.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/fx/ParticleSimulator.h"
#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    namespace
    {
        /// The world's pull, the same as the physics world's default. [Units: m/s²]
        constexpr Vector3 c_Gravity{0.0f, -9.81f, 0.0f};

        // The overloads of `Mix` have to stay above `EvaluateKeys`: a template finds a function
        // for plain floats only if it is declared before the template. `f` is not clamped.
        float Mix(float a, float b, float f) { return a + (b - a) * f; }
        Color Mix(const Color& a, const Color& b, float f)
        {
            return {Mix(a.r, b.r, f), Mix(a.g, b.g, f), Mix(a.b, b.b, f), Mix(a.a, b.a, f)};
        }

        // Piecewise linear through the keys, holding the end values outside them.
        template <class Key, class Value>
        Value EvaluateKeys(const std::vector<Key>& keys, float t, const Value& none)
        {
            // Without keys the caller's neutral factor comes back (1 or white), so the start value
            // stays unchanged.
            if (keys.empty())
                return none;
            if (t <= keys.front().Time)
                return keys.front().Value;
            // Expects keys in ascending time order. Two keys at the same time make a step: at
            // exactly that time the first one's value holds, and just after it the blend starts
            // from the second.
            for (size_t i = 1; i < keys.size(); ++i)
            {
                if (t <= keys[i].Time)
                {
                    const float span = keys[i].Time - keys[i - 1].Time;
                    // With keys 1 at time 0 and 0 at time 1, t = 0.25 gives f = 0.25 and a value
                    // of 0.75.
                    const float f = span > 0.0f ? (t - keys[i - 1].Time) / span : 1.0f;
                    return Mix(keys[i - 1].Value, keys[i].Value, f);
                }
            }
            return keys.back().Value;
        }

        // Walks the object and its subtree in place: starting and stopping effects (a projectile's
        // trail on every throw) should not allocate.
        template <class Fn>
        void ForEachSystemBelow(GameObject& go, Fn& fn)
        {
            // `fn` must not add or remove components or children, since both loops iterate the
            // live containers.
            for (const auto& c : go.Components())
            {
                if (auto* s = dynamic_cast<ParticleSystem*>(c.get()))
                    fn(*s);
            }
            for (Transform* child : go.GetTransform().Children())
                ForEachSystemBelow(child->GetGameObject(), fn);
        }

        template <class Fn>
        void ForSelfAndChildren(ParticleSystem& root, bool withChildren, Fn&& fn)
        {
            // With children, the walk also reaches other particle systems on the root's own
            // object, and it does not check whether an object is active. Without, only `root`
            // itself is touched.
            if (withChildren)
                ForEachSystemBelow(root.GetGameObject(), fn);
            else
                fn(root);
        }
    }

    // ---- Control ---------------------------------------------------------------------------

    void ParticleSystem::Play(bool withChildren)
    {
        ForSelfAndChildren(*this, withChildren, [](ParticleSystem& s) {
            s.EnsureBuffer();
            // Xorshift maps 0 to 0 for ever, so the lowest bit is set to keep the state non-zero.
            s.m_random = Random::NextUInt() | 1u;
            s.m_time = 0.0f;
            s.m_delayLeft = std::max(0.0f, s.m_main.StartDelay);
            s.m_rateCarry = 0.0f;
            // Forgets the last position, so that an effect moved since its previous run does not
            // lay its first particles along the way from there.
            s.m_hasEmitPosition = false;
            s.m_cycleBegun = false;
            s.m_playing = true;
            s.m_emitting = true;
        });
    }

    void ParticleSystem::Stop(bool withChildren, bool clear)
    {
        ForSelfAndChildren(*this, withChildren, [clear](ParticleSystem& s) {
            // `m_playing` stays true, so that `Simulate` still notices when the last particle is
            // gone and runs the stop action. With `clear` that happens in the next step.
            s.m_emitting = false;
            if (clear)
                s.m_buffer.Clear();
        });
    }

    void ParticleSystem::Clear(bool withChildren)
    {
        ForSelfAndChildren(*this, withChildren, [](ParticleSystem& s) { s.m_buffer.Clear(); });
    }

    void ParticleSystem::Emit(int count)
    {
        // Works before any `Play`, as the generator has a non-zero initial state. Particles
        // emitted while not playing still age and move, but their end runs no stop action.
        EnsureBuffer();
        EmitNew(count);
    }

    void ParticleSystem::Prepare(bool withChildren)
    {
        ForSelfAndChildren(*this, withChildren, [](ParticleSystem& s) { s.EnsureBuffer(); });
    }

    void ParticleSystem::EnsureBuffer()
    {
        // A changed `MaxParticles` takes effect at the next call that comes through here, not
        // during simulation. A negative value counts as 0, and then nothing is emitted.
        const int capacity = std::max(0, m_main.MaxParticles);
        if (m_buffer.Capacity() != capacity)
            m_buffer.Reserve(capacity);
    }

    // ---- Lifecycle -------------------------------------------------------------------------

    void ParticleSystem::Awake() { EnsureBuffer(); }

    void ParticleSystem::OnEnable()
    {
        // The flag keeps the system from being listed twice, which would step it twice a frame.
        // Without an engine it stays false, and the next enable tries again.
        if (!m_registered)
        {
            if (ParticleSimulator* sim = ParticleSimulator::Current())
            {
                sim->Add(this);
                m_registered = true;
            }
        }
        // A system switched off in the middle of playing keeps its state and carries on from
        // there; only a stopped one starts anew. Children are left out because each system handles
        // its own enabling.
        if (m_main.PlayOnAwake && !m_playing)
            Play(false);
    }

    void ParticleSystem::OnDisable()
    {
        if (m_registered)
        {
            // `Existing` is used so that switching off during shutdown does not create a simulator
            // just to leave it.
            if (ParticleSimulator* sim = ParticleSimulator::Existing())
                sim->Remove(this);
            m_registered = false;
        }
    }

    // The simulator holds a raw pointer, so the system has to leave its list before it goes. After
    // an earlier `OnDisable` this does nothing.
    void ParticleSystem::OnDestroy() { OnDisable(); }

    // ---- Simulation ------------------------------------------------------------------------

    void ParticleSystem::Simulate(float seconds)
    {
        if (!m_playing && m_buffer.Count == 0)
            return;
        // Ageing comes before emission, so the dead free their places for new particles, and new
        // ones are not aged in the step that makes them.
        AgeAndMove(seconds);
        if (m_emitting)
            RunEmission(seconds);
        if (m_playing && !m_emitting && m_buffer.Count == 0)
            Stopped();
    }

    void ParticleSystem::AgeAndMove(float dt)
    {
        ParticleBuffer& b = m_buffer;
        const int n = b.Count;
        if (n == 0)
            return;
        const Transform& transform = GetTransform();
        const bool world = m_main.SimulationSpace == ParticleSimulationSpace::World;

        // Gravity pulls down the world's axis; a local system sees it turned into its own axes.
        Vector3 gravity = c_Gravity * m_main.GravityModifier;
        // Turned once per step rather than per particle, and skipped when there is no gravity to
        // turn.
        if (!world && m_main.GravityModifier != 0.0f)
            gravity = transform.InverseTransformDirection(gravity);
        const Vector3 push = m_lifetime.Velocity;

        // One frame's orbital turn as a matrix about the system's origin.
        const Vector3 orbit = m_lifetime.OrbitalVelocity;
        // The vector's direction is the axis and its length the rate in degrees per second: (0,
        // 90, 0) over a step of 0.1 s turns positions by 9 degrees about the up axis. The length
        // is tested before the division below, which a zero vector would break.
        const float orbitRate = glm::length(orbit);
        const bool orbiting = orbitRate > 0.0f;
        glm::mat3 turn(1.0f);
        Vector3 centre(0.0f);
        if (orbiting)
        {
            Vector3 axis = orbit / orbitRate;
            // World-space positions need the axis and centre in world terms. For a local system
            // the origin is already the centre.
            if (world)
            {
                axis = transform.TransformDirection(axis);
                centre = transform.GetPosition();
            }
            turn = glm::mat3_cast(glm::angleAxis(orbitRate * dt * math::c_Deg2Rad, axis));
        }

        // Survivors are packed towards the front in the same pass. `w` never passes `i`, so no
        // unread particle is overwritten, and the order is kept. A per-particle array added to the
        // buffer has to be copied here too, or its values would drift to other particles.
        int w = 0;
        for (int i = 0; i < n; ++i)
        {
            const float remaining = b.Remaining[i] - dt;
            if (remaining <= 0.0f)
                continue;
            // Velocity is updated first and the position then uses the new value. `push` goes into
            // the position only: stored in the velocity, it would build up step by step instead of
            // staying a constant drift.
            const float vx = b.VelocityX[i] + gravity.x * dt;
            const float vy = b.VelocityY[i] + gravity.y * dt;
            const float vz = b.VelocityZ[i] + gravity.z * dt;
            float px = b.PositionX[i] + (vx + push.x) * dt;
            float py = b.PositionY[i] + (vy + push.y) * dt;
            float pz = b.PositionZ[i] + (vz + push.z) * dt;
            if (orbiting)
            {
                // Only the position is turned; the stored velocity keeps its direction.
                const Vector3 r = turn * (Vector3(px, py, pz) - centre) + centre;
                px = r.x;
                py = r.y;
                pz = r.z;
            }
            b.PositionX[w] = px;
            b.PositionY[w] = py;
            b.PositionZ[w] = pz;
            b.VelocityX[w] = vx;
            b.VelocityY[w] = vy;
            b.VelocityZ[w] = vz;
            b.Remaining[w] = remaining;
            b.Lifetime[w] = b.Lifetime[i];
            b.Size[w] = b.Size[i];
            b.ColorR[w] = b.ColorR[i];
            b.ColorG[w] = b.ColorG[i];
            b.ColorB[w] = b.ColorB[i];
            b.ColorA[w] = b.ColorA[i];
            b.Seed[w] = b.Seed[i];
            ++w;
        }
        b.Count = w;
    }

    void ParticleSystem::RunEmission(float dt)
    {
        // A moving world-space emitter lays this step's steady particles along the way it came,
        // so that a fast one leaves an even streak rather than a dotted line of clumps.
        const Vector3 here = GetTransform().GetPosition();
        // Recorded before the delay check, so positions are followed during the delay as well and
        // the first emission covers only its own step. On the first step after `Play` both ends
        // are `here`.
        m_emitFrom = m_hasEmitPosition ? m_lastEmitPosition : here;
        m_lastEmitPosition = here;
        m_hasEmitPosition = true;
        float step = dt;
        if (m_delayLeft > 0.0f)
        {
            const float used = std::min(step, m_delayLeft);
            m_delayLeft -= used;
            // What is left of the step after the delay still emits: with 0.01 s of delay left and
            // a step of 0.03 s, emission runs for 0.02 s.
            step -= used;
            if (m_delayLeft > 0.0f)
                return;
        }
        const float duration = m_main.Duration;
        float from = m_time;
        float to = m_time + step;
        // Each round handles the part of the step that lies in one cycle. With a duration of 5, a
        // time of 4.9 and a step of 0.3, the first round covers 4.9 to 5 and the second 0 to 0.2
        // of the next cycle.
        while (true)
        {
            const float end = std::min(to, duration);
            // Bursts at the very start of a cycle go out as the cycle begins, even on a frame
            // that only just used up the start delay; later ones when the frame passes them.
            if (!m_cycleBegun)
            {
                m_cycleBegun = true;
                for (const ParticleBurst& burst : m_emission.Bursts)
                {
                    if (burst.Time <= 0.0f)
                        EmitNew(burst.Count);
                }
            }
            // Steady emission carries its fraction over, so a rate of 10 gives 10 a second at any frame rate.
            m_rateCarry += std::max(0.0f, m_emission.RateOverTime) * std::max(0.0f, end - from);
            // At rate 10 and steps of 0.25 s, the first step adds 2.5, emits 2 and carries 0.5;
            // the second reaches 3 and emits 3.
            const int steady = static_cast<int>(m_rateCarry);
            m_rateCarry -= static_cast<float>(steady);
            EmitNew(steady, true);
            for (const ParticleBurst& burst : m_emission.Bursts)
            {
                for (int k = 0; k < std::max(1, burst.Cycles); ++k)
                {
                    const float at = burst.Time + static_cast<float>(k) * burst.Interval;
                    // Open at the start and closed at the end, so a burst on the border between
                    // two steps fires once, and one at time 0 is not repeated after the cycle
                    // start above. A burst at 1 s with interval 0.5 and 3 cycles fires at 1, 1.5
                    // and 2.
                    if (at > from && at <= end)
                        EmitNew(burst.Count);
                }
            }
            if (to < duration)
            {
                m_time = to;
                return;
            }
            // A duration of 0 or less ends emission even when looping, because `to` would never
            // fall below it and the loop would not end. The bursts at the cycle start have gone
            // out by then.
            if (!m_main.Looping || duration <= 0.0f)
            {
                m_time = std::max(0.0f, duration);
                m_emitting = false;
                return;
            }
            to -= duration;
            from = 0.0f;
            m_cycleBegun = false;
        }
    }

    void ParticleSystem::EmitNew(int count, bool alongTheWay)
    {
        if (count <= 0)
            return;
        const bool world = m_main.SimulationSpace == ParticleSimulationSpace::World;
        const Transform& transform = GetTransform();
        const Matrix4& toWorld = transform.LocalToWorld();
        // Velocity takes the rotation alone, so the object's scale enlarges the shape through the
        // matrix but does not change the speed.
        const Quaternion rotation = world ? transform.GetRotation() : math::Identity();
        // Particles beyond the capacity are dropped, not queued for later.
        for (int i = 0; i < count && m_buffer.Count < m_buffer.Capacity(); ++i)
        {
            Vector3 position(0.0f);
            Vector3 direction(0.0f, 1.0f, 0.0f);
            switch (m_shape.Shape)
            {
            case ParticleShapeType::Point:
            case ParticleShapeType::Sphere:
            {
                // Uniform on the sphere; a point emitter uses only the direction.
                const float z = 2.0f * RandomValue() - 1.0f;
                const float phi = 2.0f * math::c_Pi * RandomValue();
                // Rounding could push the term slightly below 0, and its root would be NaN.
                const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
                direction = {ring * std::cos(phi), ring * std::sin(phi), z};
                if (m_shape.Shape == ParticleShapeType::Sphere)
                {
                    // Uniform in the shell between the inner radius and the surface.
                    const float inner = 1.0f - math::Clamp(m_shape.RadiusThickness, 0.0f, 1.0f);
                    const float inner3 = inner * inner * inner;
                    // Volume grows with the cube of the radius, so the cube root keeps the density
                    // even. At thickness 1 a draw of 0.125 lands at half the radius; at thickness
                    // 0 the factor is 1, which is the surface.
                    position = direction * (m_shape.Radius * std::cbrt(inner3 + (1.0f - inner3) * RandomValue()));
                }
                break;
            }
            case ParticleShapeType::Cone:
            {
                // The tangent grows without bound towards 90 degrees, hence the limit of 89.
                const float spread = std::tan(math::Clamp(m_shape.Angle, 0.0f, 89.0f) * math::c_Deg2Rad);
                const float phi = 2.0f * math::c_Pi * RandomValue();
                if (m_shape.Radius > 0.0f)
                {
                    // Points on the base disc; the further out, the more the direction leans out.
                    const float inner = 1.0f - math::Clamp(m_shape.RadiusThickness, 0.0f, 1.0f);
                    // Area grows with the square of the radius, so the square root fills the disc
                    // evenly: at thickness 1 a draw of 0.25 gives r = 0.5.
                    const float r = std::sqrt(inner * inner + (1.0f - inner * inner) * RandomValue());
                    const float x = r * std::cos(phi);
                    const float z = r * std::sin(phi);
                    position = {x * m_shape.Radius, 0.0f, z * m_shape.Radius};
                    // At an angle of 45 degrees `spread` is 1: a particle on the rim leans 45
                    // degrees and one at half the radius about 27.
                    direction = math::Normalized({x * spread, 1.0f, z * spread});
                }
                else
                {
                    // Without a base disc all start at the origin, so the lean is drawn on its
                    // own.
                    const float lean = spread * std::sqrt(RandomValue());
                    direction = math::Normalized({lean * std::cos(phi), 1.0f, lean * std::sin(phi)});
                }
                break;
            }
            }
            Particle p;
            const float speed = RandomRange(m_main.StartSpeed);
            // The floor keeps the lifetime above zero, as the age is found by dividing by it.
            p.StartLifetime = std::max(1e-4f, RandomRange(m_main.StartLifetime));
            p.RemainingLifetime = p.StartLifetime;
            p.StartSize = RandomRange(m_main.StartSize);
            p.StartColor = m_main.StartColor;
            // Read from the generator's state without a draw of its own, so adding the seed left
            // every other start value of a seeded run as it was.
            p.Seed = static_cast<float>((m_random * 2654435761u) >> 8) * (1.0f / 16777215.0f);
            if (world)
            {
                p.Position = Vector3(toWorld * Vector4(position, 1.0f));
                // Of 4 steady particles the first lies three quarters of the way back to the
                // previous position and the last at the current one. Bursts and `Emit` skip this
                // and stay together at the emitter.
                if (alongTheWay)
                    p.Position += (m_emitFrom - m_lastEmitPosition) *
                                  (1.0f - static_cast<float>(i + 1) / static_cast<float>(count));
                p.Velocity = rotation * direction * speed;
            }
            else
            {
                p.Position = position;
                p.Velocity = direction * speed;
            }
            m_buffer.Push(p);
        }
    }

    void ParticleSystem::Stopped()
    {
        // Cleared before the action, so the action runs once per playback and a later enable sees
        // a stopped system that may play again.
        m_playing = false;
        switch (m_main.StopAction)
        {
        case ParticleStopAction::None: break;
        case ParticleStopAction::Disable: GetGameObject().SetActive(false); break;
        case ParticleStopAction::Destroy: engine::Destroy(&GetGameObject()); break;
        }
    }

    // ---- Particles in and out ----------------------------------------------------------------

    int ParticleSystem::GetParticles(std::span<Particle> out) const
    {
        const int n = std::min(m_buffer.Count, static_cast<int>(out.size()));
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] = m_buffer.Read(i);
        return n;
    }

    void ParticleSystem::SetParticles(std::span<const Particle> particles)
    {
        EnsureBuffer();
        // Entries beyond the capacity are ignored. The playback flags stay as they are, so a
        // stopped system moves the given particles without emitting.
        const int n = std::min(m_buffer.Capacity(), static_cast<int>(particles.size()));
        for (int i = 0; i < n; ++i)
            m_buffer.Write(i, particles[static_cast<size_t>(i)]);
        m_buffer.Count = n;
    }

    float ParticleSystem::CurrentSize(int index) const
    {
        const float life = m_buffer.Lifetime[index];
        // Age is a share of life from 0 to 1: 3 s left of 4 s gives 0.25. A particle set from
        // outside may have no lifetime, and it counts as fully aged. `index` is not checked and
        // must be below the particle count.
        const float age = life > 0.0f ? 1.0f - m_buffer.Remaining[index] / life : 1.0f;
        return m_buffer.Size[index] * EvaluateKeys(m_lifetime.SizeOverLifetime, age, 1.0f);
    }

    Color ParticleSystem::CurrentColor(int index) const
    {
        const float life = m_buffer.Lifetime[index];
        const float age = life > 0.0f ? 1.0f - m_buffer.Remaining[index] / life : 1.0f;
        const Color g = EvaluateKeys(m_lifetime.ColorOverLifetime, age, Color::White());
        // Alpha is multiplied like the other channels, so a gradient can fade particles out.
        return {m_buffer.ColorR[index] * g.r, m_buffer.ColorG[index] * g.g, m_buffer.ColorB[index] * g.b,
                m_buffer.ColorA[index] * g.a};
    }

    float ParticleSystem::CurrentAngle(int index) const
    {
        if (m_look.Sprite == ParticleSprite::Soft || m_look.Sprite == ParticleSprite::Flame)
            return 0.0f;
        // One seed gives both the start angle and the direction of spin, so the angle needs no
        // storage of its own and is the same whenever it is asked for.
        const float seed = m_buffer.Seed[index];
        // Age in seconds here, not as a share of life, since `Spin` is a rate in degrees per
        // second.
        const float age = m_buffer.Lifetime[index] - m_buffer.Remaining[index];
        const float turn = seed < 0.5f ? -m_look.Spin : m_look.Spin;
        // A wisp keeps near the level of its sweep (within 17 degrees); shards and glints start
        // at any angle.
        const float start = m_look.Sprite == ParticleSprite::Wisp ? (seed - 0.5f) * 0.6f : seed * 2.0f * math::c_Pi;
        // For a shard with seed 0.25, spin 90 and age 2 s, the start is a quarter turn and the
        // spin -180 degrees, which gives minus a quarter turn.
        return start + turn * age * math::c_Deg2Rad;
    }

    // ---- Randomness ------------------------------------------------------------------------

    uint32_t ParticleSystem::NextRandom()
    {
        // xorshift32: cheap, and only looks random, which is all a spark needs.
        uint32_t x = m_random;
        // Each step can be undone, so a non-zero state never becomes 0.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        m_random = x;
        return x;
    }

    // The upper 24 bits fit a float exactly, and dividing by their largest value makes both 0 and
    // 1 possible.
    float ParticleSystem::RandomValue() { return static_cast<float>(NextRandom() >> 8) * (1.0f / 16777215.0f); }

    float ParticleSystem::RandomRange(const ParticleRange& range)
    {
        // Draws once even when both bounds are equal, so making a range constant does not shift
        // the draws after it. From 2 to 6, a draw of 0.25 gives 3.
        return range.Min + (range.Max - range.Min) * RandomValue();
    }
}

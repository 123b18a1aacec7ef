/*
 * Runs a state machine over animation states and writes the current state's motion to the object's
 * hierarchy. Entering a state resets its time, looks up its clip and binds its tracks to target
 * transforms, so that playback no longer searches by name for them. Each `Advance` then takes at
 * most one transition, moves the time on, applies tracks and pose, and finally follows the state's
 * `Next` if it has ended. Bool parameters, set from outside, decide the transitions. Faulty tracks
 * are reported and dropped at binding, which is what lets sampling run without checks of its own.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationClipLibrary.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    namespace
    {
        // These two are returned by reference while no state is entered, so they must outlive the
        // calls that return them.
        const std::string c_NoState;
        const std::vector<AnimationTrack> c_NoTracks;

        // Depth first, a parent before its children; with duplicate names the first one met wins.
        Transform* FindByName(Transform& root, std::string_view name)
        {
            if (root.GetGameObject().GetName() == name)
                return &root;
            for (Transform* child : root.Children())
            {
                if (Transform* t = FindByName(*child, name))
                    return t;
            }
            return nullptr;
        }

        // Reads only the last key of each track, which is the latest because keys are in time
        // order. Without any keys the result is 0.
        float LastKeyTime(const std::vector<AnimationTrack>& tracks)
        {
            float last = 0.0f;
            for (const AnimationTrack& t : tracks)
            {
                if (!t.Keys.empty())
                    last = std::max(last, t.Keys.back().Time);
            }
            return last;
        }

        // The track's value at `time`: linear between the keys around it, held outside them.
        void Sample(const AnimationTrack& track, float time, float* out, size_t count)
        {
            // Needs at least one key, and `count` numbers in every key; `BindTracks` lets no other
            // track through.
            const auto& keys = track.Keys;
            // The first key later than `time`. With keys of value 2 at 0 s and 6 at 2 s, time 0.5
            // finds the second key; the span is 2, `f` is 0.25 and the result is 3.
            auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                         [](float t, const AnimationKey& k) { return t < k.Time; });
            // Before the first key or after the last, `a` and `b` are the same key, so the span is
            // 0 and its value is held.
            const AnimationKey* a = next == keys.begin() ? &keys.front() : &*(next - 1);
            const AnimationKey* b = next == keys.end() ? &keys.back() : &*next;
            const float span = b->Time - a->Time;
            // The test also keeps two keys at the same time from dividing by zero.
            const float f = span > 0.0f ? std::clamp((time - a->Time) / span, 0.0f, 1.0f) : 0.0f;
            for (size_t i = 0; i < count; ++i)
                out[i] = a->Value[i] + (b->Value[i] - a->Value[i]) * f;
        }

        void Warn(const Animator& animator, const std::string& message)
        {
            Log::Warning("[Animator] \"" + animator.GetGameObject().GetName() + "\": " + message);
        }
    }

    // ---- Parameters ------------------------------------------------------------------------

    int Animator::FindParameter(std::string_view name) const
    {
        for (size_t i = 0; i < m_parameters.size(); ++i)
        {
            if (m_parameters[i].Name == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    void Animator::EnsureValues()
    {
        if (m_values.size() == m_parameters.size())
            return;
        // Only the added entries take their defaults; values already set keep their place, since
        // values and parameters are matched by index.
        const size_t old = m_values.size();
        m_values.resize(m_parameters.size());
        for (size_t i = old; i < m_values.size(); ++i)
            m_values[i] = m_parameters[i].Default ? 1 : 0;
    }

    void Animator::SetBool(std::string_view name, bool value)
    {
        const int i = FindParameter(name);
        if (i < 0)
        {
            Warn(*this, "no parameter \"" + std::string(name) + "\"");
            return;
        }
        // Parameters may have been filled in before `Awake` ran, so the value table is brought to
        // size before it is indexed.
        EnsureValues();
        m_values[static_cast<size_t>(i)] = value ? 1 : 0;
    }

    bool Animator::GetBool(std::string_view name) const
    {
        const int i = FindParameter(name);
        // An unknown name reads as false without a warning, so a transition condition that wants
        // false from it holds.
        if (i < 0)
            return false;
        // A const read cannot fill the value table, so a parameter without an entry yet answers
        // with its default.
        if (static_cast<size_t>(i) < m_values.size())
            return m_values[static_cast<size_t>(i)] != 0;
        return m_parameters[static_cast<size_t>(i)].Default;
    }

    bool Animator::HasParameter(std::string_view name) const { return FindParameter(name) >= 0; }

    void Animator::AddParameter(std::string name, bool defaultValue)
    {
        m_parameters.push_back({std::move(name), defaultValue});
        EnsureValues();
    }

    void Animator::AddState(AnimatorState state)
    {
        m_states.push_back(std::move(state));
        // Bound tracks point into the state table.
        if (m_current >= 0)
            BindTracks();
    }

    void Animator::AddTransition(AnimatorTransition transition) { m_transitions.push_back(std::move(transition)); }

    // ---- States ----------------------------------------------------------------------------

    int Animator::FindState(std::string_view name) const
    {
        for (size_t i = 0; i < m_states.size(); ++i)
        {
            if (m_states[i].Name == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    const std::string& Animator::CurrentStateName() const
    {
        return m_current >= 0 ? m_states[static_cast<size_t>(m_current)].Name : c_NoState;
    }

    const std::vector<AnimationTrack>& Animator::CurrentTracks() const
    {
        if (m_current < 0)
            return c_NoTracks;
        // A found clip replaces the state's own tracks, and likewise its loop flag and length.
        // When the clip name is unknown, `m_clip` is null and the state's own data are used.
        return m_clip ? m_clip->Tracks : m_states[static_cast<size_t>(m_current)].Tracks;
    }

    bool Animator::CurrentLoops() const
    {
        if (m_current < 0)
            return false;
        return m_clip ? m_clip->Loop : m_states[static_cast<size_t>(m_current)].Loop;
    }

    float Animator::StateLength() const
    {
        if (m_current < 0)
            return 0.0f;
        if (m_clip)
            return m_clip->Length;
        const AnimatorState& s = m_states[static_cast<size_t>(m_current)];
        // A state without a positive length lasts until its latest key: tracks ending at 0.5 s and
        // 1.2 s give 1.2.
        return s.Length > 0.0f ? s.Length : LastKeyTime(s.Tracks);
    }

    void Animator::Play(std::string_view state)
    {
        const int i = FindState(state);
        if (i < 0)
        {
            Warn(*this, "no state \"" + std::string(state) + "\"");
            return;
        }
        Enter(i);
    }

    // Restarts the state even when it is already the current one. Nothing is written to the
    // transforms here; the first values appear with the next `Apply`.
    void Animator::Enter(int state)
    {
        m_current = state;
        m_time = 0.0f;
        const AnimatorState& s = m_states[static_cast<size_t>(state)];
        m_clip = nullptr;
        if (!s.Clip.empty())
        {
            m_clip = AnimationClipLibrary::Find(s.Clip);
            if (!m_clip)
                Warn(*this, "state \"" + s.Name + "\" names no known clip \"" + s.Clip + "\"");
        }
        // Must come last: the tracks to bind depend on both `m_current` and `m_clip`.
        BindTracks();
    }

    // ---- Binding ---------------------------------------------------------------------------

    void Animator::BindTracks()
    {
        // Clearing keeps the vector's capacity, so room reserved by `MakeRoom` is used again at
        // every state change.
        m_bound.clear();
        Transform& root = GetTransform();
        for (const AnimationTrack& track : CurrentTracks())
        {
            BoundTrack b;
            b.Track = &track;
            // Numbers a key must hold: x, y and z for the transform properties, a single one for a
            // hook.
            size_t needed = 3;
            if (track.Property == "LocalPosition")
                b.Kind = TrackKind::LocalPosition;
            else if (track.Property == "LocalScale")
                b.Kind = TrackKind::LocalScale;
            else if (track.Property == "LocalEulerAngles")
                b.Kind = TrackKind::LocalEulerAngles;
            else if ((b.Hook = AnimationProperties::Find(track.Property)))
            {
                b.Kind = TrackKind::Hook;
                needed = 1;
            }
            else
            {
                Warn(*this, "track \"" + track.Path + "\" animates an unknown property \"" + track.Property + "\"");
                continue;
            }
            Transform* target = track.Path.empty() ? &root : root.Find(track.Path);
            if (!target)
            {
                Warn(*this, "track of " + track.Property + " finds no child \"" + track.Path + "\"");
                continue;
            }
            // `all_of` is true for an empty list, so a track without keys needs its own test.
            const bool complete = !track.Keys.empty() && std::all_of(track.Keys.begin(), track.Keys.end(), [needed](const AnimationKey& k) {
                return k.Value.size() >= needed;
            });
            if (!complete)
            {
                Warn(*this, "track of " + track.Property + " on \"" + track.Path + "\" needs keys of " +
                                std::to_string(needed) + " value(s)");
                continue;
            }
            b.Target = target;
            m_bound.push_back(std::move(b));
        }
    }

    void Animator::BindBones()
    {
        // Set even if some bones are missing, so the tree is not searched again at every pose; a
        // missing bone stays null and is skipped.
        m_bonesBound = true;
        Transform& root = GetTransform();
        for (int i = 0; i < HumanoidRig::BoneCount; ++i)
        {
            Transform* bone = FindByName(root, HumanoidRig::c_Bones[static_cast<size_t>(i)].Name);
            m_bones[static_cast<size_t>(i)] = bone;
            // The rest pose is the rig as built; poses add to it.
            m_rest[static_cast<size_t>(i)] = bone ? bone->GetLocalRotation() : math::Identity();
        }
    }

    // ---- Playback --------------------------------------------------------------------------

    void Animator::Advance(float seconds)
    {
        if (m_current < 0)
            return;
        EnsureValues();
        // Transitions from any state come first (a burning enemy burns whatever it was doing),
        // then those out of the current state, each group in authored order.
        const AnimatorTransition* taken = nullptr;
        // The first pass looks at transitions with an empty `From`, the second at those that name
        // the current state.
        for (int pass = 0; pass < 2 && !taken; ++pass)
        {
            for (const AnimatorTransition& t : m_transitions)
            {
                const bool fromAny = t.From.empty();
                // A transition into the current state is passed over. Otherwise one from any state
                // would restart its target at every step for as long as its conditions held.
                if ((pass == 0) != fromAny || (!fromAny && t.From != CurrentStateName()) || t.To == CurrentStateName())
                    continue;
                // A transition without conditions passes at once, as `all_of` is true for an empty
                // list.
                if (std::all_of(t.Conditions.begin(), t.Conditions.end(),
                                [this](const AnimatorCondition& c) { return GetBool(c.Parameter) == c.Value; }))
                {
                    taken = &t;
                    break;
                }
            }
        }
        if (taken)
        {
            const int to = FindState(taken->To);
            if (to >= 0)
                Enter(to);
            else
                Warn(*this, "transition to unknown state \"" + taken->To + "\"");
        }

        // Read after the transition, so a newly entered state already plays this step's seconds.
        const AnimatorState& state = m_states[static_cast<size_t>(m_current)];
        const float length = StateLength();
        m_time += seconds * m_speed * state.Speed;
        if (m_time >= length)
        {
            // The remainder carries the overshoot into the next round: with length 1, a time of
            // 1.05 becomes 0.05. A zero length must not reach `fmod`, which would give NaN; such a
            // state stays at time 0.
            if (CurrentLoops() && length > 0.0f)
                m_time = std::fmod(m_time, length);
            else
                m_time = length;
        }
        Apply();
        // Checked after `Apply`, so the final values are written before the next state takes over,
        // which starts at 0 without the overshoot. A looping state never gets here, and an unknown
        // `Next` leaves the last pose held.
        if (!CurrentLoops() && m_time >= length && !state.Next.empty())
        {
            const int next = FindState(state.Next);
            if (next >= 0)
                Enter(next);
        }
    }

    void Animator::Apply()
    {
        float v[3] = {0, 0, 0};
        for (const BoundTrack& b : m_bound)
        {
            // A target can be destroyed while its state plays; its track is then skipped and the
            // others go on.
            Transform* target = b.Target.Get();
            if (!target)
                continue;
            Sample(*b.Track, m_time, v, b.Kind == TrackKind::Hook ? 1 : 3);
            switch (b.Kind)
            {
            case TrackKind::LocalPosition: target->SetLocalPosition({v[0], v[1], v[2]}); break;
            case TrackKind::LocalScale: target->SetLocalScale({v[0], v[1], v[2]}); break;
            case TrackKind::LocalEulerAngles: target->SetLocalEulerAngles({v[0], v[1], v[2]}); break;
            case TrackKind::Hook: (*b.Hook)(target->GetGameObject(), v[0]); break;
            }
        }
        // The pose comes after the tracks, so it has the last word on the rotation of a bone that
        // both drive.
        if (m_clip && m_clip->Pose)
            ApplyPose(m_clip->Pose);
    }

    void Animator::ApplyPose(AnimationClip::PoseFunction pose)
    {
        // Bound at the first pose, so a rig that plays only tracks never pays for the search.
        if (!m_bonesBound)
            BindBones();
        // The bones are out of the cache by the time their animator comes round again: their loads
        // go out first, and the pose's arithmetic runs while they arrive.
        std::array<Transform*, HumanoidRig::BoneCount> bones{};
        for (size_t i = 0; i < bones.size(); ++i)
        {
            if ((bones[i] = m_bones[i].Get()))
                Transform::Prefetch(bones[i]);
        }
        pose(m_time, m_pose);
        std::array<Quaternion, HumanoidRig::BoneCount> rotations{};
        for (size_t i = 0; i < bones.size(); ++i)
        {
            // Starts from the rest rotation each time, not from the current one; otherwise the
            // offsets would add up from frame to frame.
            if (bones[i])
                rotations[i] = m_rest[i] * math::Euler(m_pose.Offsets[i]);
        }
        // Which bones head their own subtree is worked out by the first pose after binding, and again
        // only once a bone is gone or a bone or an object above one has got a new parent.
        Transform::SetLocalRotations(bones, rotations, m_boneShape);
    }

    // ---- Lifecycle -------------------------------------------------------------------------

    void Animator::MakeRoom()
    {
        // Room for the bound tracks of its largest state.
        size_t most = 0;
        // Picks clip or own tracks by the same rule as `CurrentTracks`, an unknown clip name
        // included. With states of 2, 5 and 3 tracks, room for 5 is reserved.
        for (const AnimatorState& s : m_states)
        {
            const AnimationClip* clip = s.Clip.empty() ? nullptr : AnimationClipLibrary::Find(s.Clip);
            most = std::max(most, clip ? clip->Tracks.size() : s.Tracks.size());
        }
        m_bound.reserve(most);
    }

    void Animator::Awake()
    {
        EnsureValues();
        // A state entered before `Awake`, by `Play` for example, is kept and not replaced by the
        // default.
        if (m_current >= 0 || m_states.empty())
            return;
        // No default name, or one that no state has, starts the first state in the list.
        const int start = m_defaultState.empty() ? 0 : FindState(m_defaultState);
        Enter(start >= 0 ? start : 0);
    }

    void Animator::OnEnable()
    {
        // The flag keeps the animator from being added twice. Without a current system it stays
        // false, and the next enabling tries again.
        if (m_registered)
            return;
        if (AnimatorSystem* system = AnimatorSystem::Current())
        {
            system->Add(this);
            m_registered = true;
        }
    }

    void Animator::OnDisable()
    {
        if (!m_registered)
            return;
        if (AnimatorSystem* system = AnimatorSystem::Existing())
            system->Remove(this);
        // Cleared even when there is no system left to remove from, so that a later enabling
        // registers afresh.
        m_registered = false;
    }

    // Does nothing if the animator was already disabled, because the flag is down by then.
    void Animator::OnDestroy() { OnDisable(); }
}

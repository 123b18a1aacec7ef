#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationProperties.h"
#include "engine/anim/AnimatorParameter.h"
#include "engine/anim/AnimatorState.h"
#include "engine/anim/AnimatorTransition.h"
#include "engine/anim/AnimatorUpdateMode.h"
#include "engine/anim/HumanoidPose.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Transform.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
    /// Plays named states on its object and the objects below it: keyframed properties (local
    /// position, scale, rotation, hooked float properties such as a UI group's alpha) and
    /// procedural humanoid poses (bones found by their `HumanoidRig` names below the object).
    ///
    /// It advances once per frame in the animation stage, by game time, or by real time in
    /// `UnscaledTime` mode, scaled by its speed and the state's. Each step first takes one
    /// transition whose conditions hold (those from any state first, then those out of the
    /// current state, each in authored order), then moves the state's clock and writes the
    /// clip's values. `Play` jumps to a state's start at once,
    /// whatever the transitions say. It starts in `m_defaultState` (or the first state) when it
    /// wakes. Content sets "m_parameters", "m_states", "m_transitions", "m_defaultState",
    /// "m_speed" and "m_updateMode".
    class Animator final : public Component
    {
    public:
        /// Sets a bool parameter; an undeclared name logs a warning and changes nothing.
        void SetBool(std::string_view name, bool value);
        /// Value of a bool parameter (false for an undeclared one).
        bool GetBool(std::string_view name) const;
        bool HasParameter(std::string_view name) const;

        /// Plays `state` from its start; an unknown name logs a warning and changes nothing.
        void Play(std::string_view state);
        /// Name of the current state ("" before any).
        const std::string& CurrentStateName() const;
        bool IsInState(std::string_view state) const { return CurrentStateName() == state; }
        /// Time into the current state's clip. [Units: s]
        float StateTime() const { return m_time; }
        /// Clip length of the current state. [Units: s]
        float StateLength() const;

        /// Playback speed of every state. [Default: 1]
        float GetSpeed() const { return m_speed; }
        void SetSpeed(float speed) { m_speed = speed; }
        /// [Default: Normal]
        AnimatorUpdateMode GetUpdateMode() const { return m_updateMode; }
        void SetUpdateMode(AnimatorUpdateMode mode) { m_updateMode = mode; }

        // Authoring in code (content fills the same tables).
        void AddParameter(std::string name, bool defaultValue = false);
        void AddState(AnimatorState state);
        void AddTransition(AnimatorTransition transition);
        void SetDefaultState(std::string name) { m_defaultState = std::move(name); }

        /// Steps by `seconds` of the animator's clock; the engine calls it every frame.
        void Advance(float seconds);

        void MakeRoom() override;
        void Awake() override;
        void OnEnable() override;
        void OnDisable() override;
        void OnDestroy() override;

        static void Reflect(TypeBuilder<Animator>& b)
        {
            b.Field("m_parameters", &Animator::m_parameters)
                .Field("m_states", &Animator::m_states)
                .Field("m_transitions", &Animator::m_transitions)
                .Field("m_defaultState", &Animator::m_defaultState)
                .Field("m_speed", &Animator::m_speed)
                .Field("m_updateMode", &Animator::m_updateMode);
        }

    private:
        enum class TrackKind
        {
            LocalPosition,
            LocalScale,
            LocalEulerAngles,
            Hook,
        };
        struct BoundTrack
        {
            const AnimationTrack* Track = nullptr;
            Ref<Transform> Target;
            TrackKind Kind = TrackKind::Hook;
            const AnimationProperties::Setter* Hook = nullptr;
        };

        int FindState(std::string_view name) const;
        int FindParameter(std::string_view name) const;
        void Enter(int state);
        void BindTracks();
        void BindBones();
        void Apply();
        void ApplyPose(AnimationClip::PoseFunction pose);
        const std::vector<AnimationTrack>& CurrentTracks() const;
        bool CurrentLoops() const;
        void EnsureValues();

        std::vector<AnimatorParameter> m_parameters;
        std::vector<AnimatorState> m_states;
        std::vector<AnimatorTransition> m_transitions;
        std::string m_defaultState;
        float m_speed = 1.0f;
        AnimatorUpdateMode m_updateMode = AnimatorUpdateMode::Normal;

        std::vector<char> m_values;
        int m_current = -1;
        float m_time = 0.0f;
        const AnimationClip* m_clip = nullptr;
        std::vector<BoundTrack> m_bound;
        bool m_bonesBound = false;
        std::array<Ref<Transform>, HumanoidRig::BoneCount> m_bones{};
        std::array<Quaternion, HumanoidRig::BoneCount> m_rest{};
        Transform::PoseShape m_boneShape;
        HumanoidPose m_pose;
        bool m_registered = false;
    };
}

/*
 * Holds clips in one list shared by the whole program and looks them up by exact name, front to
 * back. The list is built by the first call of `Add` or `Find`, with the humanoid poses already in
 * it, so a game's clip can replace one of them whichever call comes first.
 */
#include "engine/anim/AnimationClipLibrary.h"

#include "engine/anim/HumanoidPoses.h"

#include <memory>
#include <vector>

namespace engine
{
    namespace
    {
        AnimationClip PoseClip(const char* name, float length, AnimationClip::PoseFunction pose)
        {
            AnimationClip clip;
            clip.Name = name;
            clip.Length = length;
            clip.Loop = true;
            clip.Pose = pose;
            return clip;
        }

        std::vector<std::unique_ptr<AnimationClip>>& Clips()
        {
            // Each clip has its own allocation: growing the vector moves only the owning pointers,
            // and a clip handed out by `Find` stays where it is.
            static std::vector<std::unique_ptr<AnimationClip>> s_clips = [] {
                std::vector<std::unique_ptr<AnimationClip>> clips;
                clips.push_back(std::make_unique<AnimationClip>(
                    PoseClip("humanoid-idle", HumanoidPoses::c_IdleLength, &HumanoidPoses::Idle)));
                clips.push_back(std::make_unique<AnimationClip>(
                    PoseClip("humanoid-walk", HumanoidPoses::c_WalkLength, &HumanoidPoses::Walk)));
                clips.push_back(std::make_unique<AnimationClip>(
                    PoseClip("humanoid-burning-run", HumanoidPoses::c_BurningRunLength, &HumanoidPoses::BurningRun)));
                return clips;
            }();
            return s_clips;
        }
    }

    void AnimationClipLibrary::Add(AnimationClip clip)
    {
        for (auto& existing : Clips())
        {
            if (existing->Name == clip.Name)
            {
                // Frees the old clip with its tracks; the new one takes over its slot, which keeps
                // names unique.
                existing = std::make_unique<AnimationClip>(std::move(clip));
                return;
            }
        }
        Clips().push_back(std::make_unique<AnimationClip>(std::move(clip)));
    }

    const AnimationClip* AnimationClipLibrary::Find(std::string_view name)
    {
        for (const auto& c : Clips())
        {
            if (c->Name == name)
                return c.get();
        }
        return nullptr;
    }
}

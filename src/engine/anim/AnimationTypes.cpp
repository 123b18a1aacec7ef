/*
 * Makes the animation enum, records and component known to the type registry under fixed names, in
 * one call.
 */
#include "engine/anim/AnimationTypes.h"

#include "engine/anim/Animator.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    void RegisterAnimationTypes()
    {
        TypeRegistry& r = TypeRegistry::Get();
        // The names are spelled out because C++ keeps no enumerator names at run time; a new mode
        // needs its own pair here.
        r.RegisterEnum<AnimatorUpdateMode>("AnimatorUpdateMode", {{"Normal", AnimatorUpdateMode::Normal},
                                                                  {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
        r.RegisterRecord<AnimationKey>("AnimationKey");
        r.RegisterRecord<AnimationTrack>("AnimationTrack");
        r.RegisterRecord<AnimatorParameter>("AnimatorParameter");
        r.RegisterRecord<AnimatorCondition>("AnimatorCondition");
        r.RegisterRecord<AnimatorTransition>("AnimatorTransition");
        r.RegisterRecord<AnimatorState>("AnimatorState");
        r.RegisterComponent<Animator>("Animator");
    }
}

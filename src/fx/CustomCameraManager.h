#pragma once

#include "core/SingletonMB.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"

#include <map>
#include <string>

/// The game's own camera effect: widens (or narrows) a named virtual camera's field of view for
/// a while, then eases it back over 0.2 s. While a change of a camera is pending, further changes
/// of that camera are ignored; once its hold is over, or cut short, a new change may start, even
/// during the ease back.
class CustomCameraManager : public SingletonMB<CustomCameraManager>
{
public:
    /// Length of the ease back to the remembered field of view. [Units: s]
    static constexpr float c_ReturnDuration = 0.2f;

    /// Adds `_fov` degrees to the field of view of the camera named `_cameraId` for `_duration`
    /// seconds of game time, then eases it back. Returns at once.
    void ChangeFOV(const std::string& _cameraId, float _fov, float _duration);
    /// The change as a routine.
    engine::Routine ChangeFOVCoroutine(std::string _cameraId, float _fov, float _duration);

    /// True while a change of `_cameraId` holds its field of view (a hold cut short is not).
    bool IsPending(const std::string& _cameraId) const
    {
        return m_initialFOVs.count(_cameraId) != 0 && RunningRoutineCount("ChangeFOVCoroutine") > 0;
    }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        SingletonMB<CustomCameraManager>::Reflect(b);
    }

private:
    /// Field of view of each camera while a change of it is pending, by camera name.
    std::map<std::string, float> m_initialFOVs;
};

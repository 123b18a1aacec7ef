#include "fx/CustomCameraManager.h"

#include "engine/scene/Object.h"
#include "engine/tween/Tweens.h"
#include "engine/vcam/VirtualCamera.h"
#include "fx/CameraManager.h"

void CustomCameraManager::ChangeFOV(const std::string& _cameraId, float _fov, float _duration)
{
    // A hold cut short (its routine stopped by name, or the object switched off, which ends every
    // routine) never reached the end that forgets its camera; with no change running, every
    // remembered field of view is such a leftover, and would make that camera ignore every later
    // change.
    if (RunningRoutineCount("ChangeFOVCoroutine") == 0)
        m_initialFOVs.clear();
    StartRoutine("ChangeFOVCoroutine", ChangeFOVCoroutine(_cameraId, _fov, _duration));
}

engine::Routine CustomCameraManager::ChangeFOVCoroutine(std::string _cameraId, float _fov, float _duration)
{
    Vexa::FX::CameraManager* cameras = Vexa::FX::CameraManager::Instance();
    engine::Ref<engine::VirtualCamera> camera = cameras ? cameras->GetVirtualCamera(_cameraId) : nullptr;
    if (!camera)
        co_return;
    // A change of this camera is still holding: this request gives way.
    if (!m_initialFOVs.emplace(_cameraId, camera->GetFieldOfView()).second)
        co_return;
    camera->SetFieldOfView(camera->GetFieldOfView() + _fov);
    co_await engine::WaitSeconds{_duration};
    if (camera)
    {
        engine::VirtualCamera* target = camera.Get();
        engine::Tweens::To([target] { return target->GetFieldOfView(); },
                           [target](float fov) { target->SetFieldOfView(fov); }, m_initialFOVs[_cameraId],
                           c_ReturnDuration)
            .SetTarget(target)
            .SetLink(*target);
    }
    m_initialFOVs.erase(_cameraId);
}

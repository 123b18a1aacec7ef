#pragma once

#include "core/EventHandle.h"
#include "core/SingletonMB.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"
#include "engine/vcam/CameraBrain.h"
#include "fx/StateToVCamLink.h"

#include <optional>
#include <string>
#include <vector>

namespace engine
{
    class CameraBrain;
    class VirtualCamera;
}

namespace Vexa::Core
{
    class StateManager;
}

namespace Vexa::FX
{
    /// Owns the scene's virtual cameras: on every game state change it switches to the camera
    /// linked to the new state, it switches by camera name on request, and it shakes the view,
    /// through the cameras' noise while a camera brain drives the rendering camera, otherwise by
    /// jittering the rendering camera itself.
    ///
    /// A switch gives the named camera priority 10 and every other camera of the set 0; it
    /// activates the named camera's object and never deactivates one. The camera set and the brain
    /// are fixed on creation: cameras added below the container later are not seen.
    class CameraManager : public SingletonMB<CameraManager>
    {
    public:
        /// Priority of the camera chosen by a switch.
        static constexpr int c_ActivePriority = 10;
        /// Priority of every other camera after a switch.
        static constexpr int c_InactivePriority = 0;

        /// Registers the singleton, takes the target camera and its brain, collects the cameras
        /// below the container and follows the game state.
        void Awake() override;
        void OnDestroy() override;

        /// The first camera of the set whose object is named exactly `name`, or nullptr.
        engine::VirtualCamera* GetVirtualCamera(const std::string& name) const;
        /// Gives the camera(s) named `name` priority 10 and activates them, every other one 0.
        /// Without a container it warns "No Virtual Cameras root defined".
        void SwitchToVirtualCamera(const std::string& name);
        /// The camera brain of the target camera, or nullptr.
        engine::CameraBrain* GetBrain() const { return m_cameraBrain.Get(); }
        /// The camera chosen by the last switch, or nullptr before the first.
        engine::VirtualCamera* GetCurrentCamera() const { return m_currentVCam.Get(); }
        /// True while the target camera has a brain and that brain is enabled.
        bool UsesVirtualCameras() const;
        /// Switches to the cameras linked to `stateId`, in link order.
        void OnStateChanged(const std::string& stateId);

        /// Shakes the view for `duration` seconds of game time: through the noise when a brain is
        /// in use, otherwise by moving the camera `amplitude` metres about its place.
        void Shake(float duration, float amplitude);
        /// Sets amplitude and frequency gains of every camera of the set that has a noise component.
        void Noise(float amplitudeGain, float frequencyGain);
        /// Noise at gains 1 and `amplitude` for `duration` seconds, then 0 and 0.
        engine::Routine ApplyVirtualCameraShake(float duration, float amplitude);
        /// Jitters the target camera's local position `amplitude` away from where it was, each frame
        /// afresh, for `duration` seconds of game time; then puts it back.
        engine::Routine ApplyShake(float duration, float amplitude);

        /// Every camera found below the container, in hierarchy order; empty without a container.
        std::vector<engine::VirtualCamera*> VirtualCameras() const;
        /// The rendering camera the manager drives.
        engine::Camera* GetTargetCamera() const { return m_targetCamera.Get(); }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<CameraManager>::Reflect(b);
            b.Field("m_targetCamera", &CameraManager::m_targetCamera);
            b.Field("m_virtualCameras", &CameraManager::m_virtualCameras);
            b.Field("m_autolinkedCameras", &CameraManager::m_autolinkedCameras);
        }

    private:
        /// The rendering camera; empty takes the scene's main camera on creation. [Default: none]
        engine::Ref<engine::Camera> m_targetCamera;
        /// Container below which every virtual camera of the scene sits. [Default: none]
        engine::Ref<engine::Transform> m_virtualCameras;
        /// State-to-camera links, in the order they are tried.
        std::vector<StateToVCamLink> m_autolinkedCameras;

        /// Absent when no container is set.
        std::optional<std::vector<engine::Ref<engine::VirtualCamera>>> m_vCams;
        engine::Ref<engine::CameraBrain> m_cameraBrain;
        engine::Ref<engine::VirtualCamera> m_currentVCam;
        engine::Ref<Vexa::Core::StateManager> m_states;
        Vexa::Core::EventHandle m_stateChanged;
    };
}

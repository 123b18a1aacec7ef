/*
 * Chooses which virtual camera is live and shakes the view. Awake collects the cameras below a
 * container and subscribes to the state manager; from then on each state change runs through
 * OnStateChanged into SwitchToVirtualCamera, which works purely by priorities. Shake takes one of
 * two routes, camera noise or direct jitter, depending on whether an enabled brain is present.
 * Cameras are held through Refs that are tested at each use, because scene objects can go away
 * before this component does.
 */
#include "fx/CameraManager.h"

#include "core/StateManager.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "engine/vcam/VirtualCameraNoise.h"

namespace Vexa::FX
{
    void CameraManager::Awake()
    {
        // Comes first because the duplicate test below depends on Instance().
        SingletonMB<CameraManager>::Awake();
        // A duplicate is on its way out and must not answer state changes.
        if (Instance() != this)
            return;

        if (!m_targetCamera)
            m_targetCamera = engine::Camera::Main();
        if (engine::Camera* camera = m_targetCamera.Get())
            m_cameraBrain = camera->GetComponent<engine::CameraBrain>();

        // Without a container m_vCams stays absent, which differs from an empty set: a switch
        // warns about the first and passes over the second in silence.
        if (engine::Transform* root = m_virtualCameras.Get())
        {
            std::vector<engine::Ref<engine::VirtualCamera>> cameras;
            for (engine::VirtualCamera* camera : root->GetGameObject().GetComponentsInChildren<engine::VirtualCamera>(true))
                cameras.emplace_back(camera);
            m_vCams = std::move(cameras);
        }

        // The subscription is made only here, so the state manager must already exist for its
        // changes to arrive. Keeping it in m_states lets OnDestroy unsubscribe from that same
        // object.
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
        {
            m_states = states;
            m_stateChanged = states->OnStateChanged.Subscribe([this](const std::string& id) { OnStateChanged(id); });
        }
    }

    // A duplicate left Awake before subscribing, so its m_states is empty and nothing is
    // unsubscribed for it.
    void CameraManager::OnDestroy()
    {
        // The handler points at this component; it cannot outlive it.
        if (Vexa::Core::StateManager* states = m_states.Get())
            states->OnStateChanged.Unsubscribe(m_stateChanged);
        m_stateChanged = {};
    }

    engine::VirtualCamera* CameraManager::GetVirtualCamera(const std::string& name) const
    {
        if (!m_vCams)
            return nullptr;
        for (const engine::Ref<engine::VirtualCamera>& ref : *m_vCams)
        {
            engine::VirtualCamera* camera = ref.Get();
            if (camera && camera->GetGameObject().GetName() == name)
                return camera;
        }
        return nullptr;
    }

    void CameraManager::SwitchToVirtualCamera(const std::string& name)
    {
        if (!m_vCams)
        {
            engine::Log::Warning("No Virtual Cameras root defined");
            return;
        }
        // The loop does not stop at a match, since every other camera must drop to 0. With Menu,
        // Game and Game, switching to "Game" gives 0, 10, 10 and the second Game becomes current.
        // An unknown name lowers them all and leaves m_currentVCam unchanged.
        for (const engine::Ref<engine::VirtualCamera>& ref : *m_vCams)
        {
            engine::VirtualCamera* camera = ref.Get();
            if (!camera)
                continue;
            if (camera->GetGameObject().GetName() == name)
            {
                // Set before activation, so an inactive camera does not come up at its old
                // priority.
                camera->SetPriority(c_ActivePriority);
                camera->GetGameObject().SetActive(true);
                m_currentVCam = camera;
            }
            else
            {
                camera->SetPriority(c_InactivePriority);
            }
        }
    }

    bool CameraManager::UsesVirtualCameras() const
    {
        const engine::CameraBrain* brain = m_cameraBrain.Get();
        return brain && brain->IsEnabled();
    }

    void CameraManager::OnStateChanged(const std::string& stateId)
    {
        // Each matching link runs, so the last one wins: with links to A and then B for one state,
        // A ends at 0 and B at 10, but both objects have been activated.
        for (const StateToVCamLink& link : m_autolinkedCameras)
        {
            if (link.StateId != stateId)
                continue;
            // A link whose camera is gone names no object; the switch then matches nothing.
            const engine::VirtualCamera* camera = link.VirtualCamera.Get();
            SwitchToVirtualCamera(camera ? camera->GetGameObject().GetName() : std::string());
        }
    }

    void CameraManager::Shake(float duration, float amplitude)
    {
        // Decided once per shake; toggling the brain midway does not move a running shake to the
        // other route.
        if (UsesVirtualCameras())
            StartRoutine("ApplyVirtualCameraShake", ApplyVirtualCameraShake(duration, amplitude));
        else
            StartRoutine("ApplyShake", ApplyShake(duration, amplitude));
    }

    void CameraManager::Noise(float amplitudeGain, float frequencyGain)
    {
        if (!m_vCams)
            return;
        // All cameras get the gains, not just the current one, so a switch during a shake goes on
        // shaking.
        for (const engine::Ref<engine::VirtualCamera>& ref : *m_vCams)
        {
            engine::VirtualCamera* camera = ref.Get();
            engine::VirtualCameraNoise* noise = camera ? camera->GetNoise() : nullptr;
            if (!noise)
                continue;
            noise->SetAmplitudeGain(amplitudeGain);
            noise->SetFrequencyGain(frequencyGain);
        }
    }

    engine::Routine CameraManager::ApplyVirtualCameraShake(float duration, float amplitude)
    {
        // The shake's strength goes into how fast the noise moves; how far stays at 1.
        Noise(1.0f, amplitude);
        co_await engine::WaitSeconds{duration};
        // Ends at zero, not at the gains that were set before the shake.
        Noise(0.0f, 0.0f);
    }

    engine::Routine CameraManager::ApplyShake(float duration, float amplitude)
    {
        engine::Camera* camera = m_targetCamera.Get();
        if (!camera)
            co_return;
        // Held as a Ref because the camera can be destroyed while the routine waits; it is tested
        // after each wait.
        engine::Ref<engine::Transform> target = &camera->GetTransform();
        // The position is local, so movement of a parent still carries the camera during the
        // shake.
        const engine::Vector3 start = target->GetLocalPosition();
        float time = 0.0f;
        while (time < duration)
        {
            const float r1 = engine::Random::Value();
            const float r2 = engine::Random::Value();
            const float r3 = engine::Random::Value();
            // 2r - 1 turns 0, 0.5 and 1 into -1, 0 and 1. Normalising then makes the offset
            // `amplitude` long whatever was drawn: draws of 1, 0.5, 0.5 with amplitude 0.2 move
            // the camera 0.2 along x.
            const engine::Vector3 direction =
                engine::math::Normalized(engine::Vector3(2.0f * r1 - 1.0f, 2.0f * r2 - 1.0f, 2.0f * r3 - 1.0f));
            // Every frame jitters afresh around the start; offsets never pile up.
            target->SetLocalPosition(start + direction * amplitude);
            // With a duration of 0.05 and frames of 0.02 the sum runs 0.02, 0.04, 0.06, giving
            // three jittered frames. A duration of zero or less skips the loop.
            time += engine::Time::DeltaTime();
            co_await engine::EndOfFrame{};
            if (!target)
                co_return;
        }
        target->SetLocalPosition(start);
    }

    std::vector<engine::VirtualCamera*> CameraManager::VirtualCameras() const
    {
        std::vector<engine::VirtualCamera*> out;
        if (m_vCams)
        {
            for (const engine::Ref<engine::VirtualCamera>& ref : *m_vCams)
            {
                // Cameras destroyed since Awake are left out, so the result can be shorter than
                // m_vCams. The pointers are plain and do not notice a later destruction.
                if (engine::VirtualCamera* camera = ref.Get())
                    out.push_back(camera);
            }
        }
        return out;
    }
}

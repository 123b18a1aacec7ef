#pragma once

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <vector>

namespace engine
{
    class CameraBrain;
    class VirtualCamera;
    class VirtualCameraNoise;

    /// The running engine's virtual cameras and brains, kept while they are active and enabled.
    /// At the Cameras stage (after LateUpdate) it advances every noise, carries every virtual
    /// camera after its targets, then lets every brain show its pick.
    class VirtualCameraSystem final : public EngineSystem
    {
    public:
        /// Order of the camera update within the Cameras stage. [Default: 0]
        static constexpr int c_CameraOrder = 0;

        VirtualCameraSystem();
        ~VirtualCameraSystem() override;

        /// The active, enabled virtual camera of highest priority (ties: activated last), or nullptr.
        VirtualCamera* HighestPriority() const;
        /// Runs the Cameras stage's work now.
        void Update(float deltaTime, float unscaledDeltaTime);

        // Registration by the components while they are active and enabled.
        uint64_t AddCamera(VirtualCamera& camera);
        void RemoveCamera(VirtualCamera& camera);
        void AddBrain(CameraBrain& brain);
        void RemoveBrain(CameraBrain& brain);

    private:
        std::vector<Ref<VirtualCamera>> m_cameras;
        std::vector<Ref<CameraBrain>> m_brains;
        std::vector<VirtualCameraNoise*> m_noiseScratch;
        uint64_t m_nextActivation = 1;
        int m_callbackId = 0;
    };
}

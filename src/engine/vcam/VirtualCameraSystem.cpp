/*
 * Keeps the lists of registered virtual cameras and brains and drives both from one callback at
 * the Cameras stage. Update places the cameras before the brains run, so placements are up to date
 * when a brain makes its pick. AddCamera hands out rising numbers, and HighestPriority settles
 * ties by the larger activation order. The callback captures this, so the destructor withdraws it
 * if the engine still exists.
 */
#include "engine/vcam/VirtualCameraSystem.h"

#include "engine/time/Time.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "engine/vcam/VirtualCameraNoise.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        // Removes the item and, in the same pass, references that have gone null, so dead entries
        // leave a list when something registers or unregisters.
        template <class T>
        void Drop(std::vector<Ref<T>>& list, const T* item)
        {
            list.erase(std::remove_if(list.begin(), list.end(), [item](const Ref<T>& r) { return !r || r.Get() == item; }),
                       list.end());
        }
    }

    VirtualCameraSystem::VirtualCameraSystem()
    {
        m_callbackId = Engine::Get().AddStageCallback(FrameStage::Cameras, c_CameraOrder,
                                                      [this] { Update(Time::DeltaTime(), Time::UnscaledDeltaTime()); });
    }

    VirtualCameraSystem::~VirtualCameraSystem()
    {
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_callbackId);
    }

    VirtualCamera* VirtualCameraSystem::HighestPriority() const
    {
        VirtualCamera* best = nullptr;
        for (const Ref<VirtualCamera>& ref : m_cameras)
        {
            VirtualCamera* camera = ref.Get();
            if (!camera || !camera->IsActiveAndEnabled())
                continue;
            // With priorities 10, 10 and 5 and activation orders 3, 7 and 9, the second camera
            // wins: 7 beats 3 on the tie, and 9 does not count at a lower priority.
            if (!best || camera->GetPriority() > best->GetPriority() ||
                (camera->GetPriority() == best->GetPriority() && camera->ActivationOrder() > best->ActivationOrder()))
                best = camera;
        }
        return best;
    }

    void VirtualCameraSystem::Update(float deltaTime, float unscaledDeltaTime)
    {
        for (const Ref<VirtualCamera>& ref : m_cameras)
        {
            VirtualCamera* camera = ref.Get();
            if (!camera)
                continue;
            if (VirtualCameraNoise* noise = camera->GetNoise(); noise && noise->IsEnabled())
                noise->Advance(deltaTime);
            camera->UpdatePlacement();
        }
        // Indexed: a brain that disables itself here leaves the list shorter, not invalid.
        const size_t count = m_brains.size();
        // The count is taken before the loop, so brains appended beyond it wait for the next
        // update.
        for (size_t i = 0; i < count && i < m_brains.size(); ++i)
        {
            CameraBrain* brain = m_brains[i].Get();
            if (brain && brain->IsActiveAndEnabled())
                brain->UpdateBrain(deltaTime, unscaledDeltaTime);
        }
    }

    uint64_t VirtualCameraSystem::AddCamera(VirtualCamera& camera)
    {
        // Dropping first keeps a camera that registers twice to one entry; it still gets a new,
        // higher number.
        Drop(m_cameras, &camera);
        m_cameras.emplace_back(&camera);
        return m_nextActivation++;
    }

    void VirtualCameraSystem::RemoveCamera(VirtualCamera& camera)
    {
        Drop(m_cameras, &camera);
    }

    void VirtualCameraSystem::AddBrain(CameraBrain& brain)
    {
        Drop(m_brains, &brain);
        m_brains.emplace_back(&brain);
    }

    void VirtualCameraSystem::RemoveBrain(CameraBrain& brain)
    {
        Drop(m_brains, &brain);
    }
}

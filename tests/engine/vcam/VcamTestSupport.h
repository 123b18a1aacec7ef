/*
 * Gives the virtual camera tests a ready scene and short ways to fill it and read it. The
 * constructor puts the rendering camera and its brain on one object; tests then add virtual
 * cameras, run frames on m_engine and compare CameraPosition with the pose they expect.
 */
#pragma once

// A headless engine with a rendering camera and its brain, and helpers that place virtual cameras.

#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "engine/vcam/VirtualCameraNoise.h"
#include "engine/vcam/VirtualCameraTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace vcamtest
{
    // The tolerance holds for each axis, not for the distance. EXPECT_NEAR doesn't stop the test,
    // so all axes that are off get reported.
    inline void ExpectNear(const engine::Vector3& a, const engine::Vector3& b, float eps = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }

    class VcamTest : public ::testing::Test
    {
    protected:
        VcamTest()
        {
            // Registered before the scene gets its first object or component.
            engine::RegisterVirtualCameraTypes();
            engine::GameObject* go = m_engine.GetScene().CreateGameObject("MainCamera");
            m_camera = go->AddComponent<engine::Camera>();
            m_brain = go->AddComponent<engine::CameraBrain>();
        }

        /// A virtual camera at `position` looking along +z, with `priority` and `fov`.
        engine::VirtualCamera* AddVirtualCamera(const std::string& name, const engine::Vector3& position, int priority,
                                                float fov = 60.0f)
        {
            engine::GameObject* go = m_engine.GetScene().CreateGameObject(name);
            go->GetTransform().SetPosition(position);
            auto* camera = go->AddComponent<engine::VirtualCamera>();
            camera->SetPriority(priority);
            camera->SetFieldOfView(fov);
            return camera;
        }

        engine::Vector3 CameraPosition() const { return m_camera->GetTransform().GetPosition(); }

        // Declared ahead of the pointers and built before the constructor body uses it. The
        // objects behind both pointers live in its scene, so neither may be used once it is gone.
        engine::Engine m_engine;
        engine::Camera* m_camera = nullptr;
        engine::CameraBrain* m_brain = nullptr;
    };
}

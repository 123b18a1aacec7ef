#pragma once

#include "engine/fx/EffectTypes.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

/// A headless engine with the effect types registered, and a helper that builds a particle system
/// whose start values are fixed (no spread), so positions can be worked out by hand.
class ParticleTest : public ::testing::Test
{
protected:
    ParticleTest() { engine::RegisterEffectTypes(); }

    engine::ParticleSystem* MakeSystem(const char* name, bool playOnAwake = true, engine::Scene* scene = nullptr)
    {
        engine::Scene& s = scene ? *scene : m_engine.GetScene();
        // Built inactive so the settings are in place before it wakes and plays.
        engine::GameObject* go = s.CreateGameObject(name);
        go->SetActive(false);
        engine::ParticleSystem* ps = go->AddComponent<engine::ParticleSystem>();
        auto& main = ps->Main();
        main.PlayOnAwake = playOnAwake;
        main.StartLifetime = {1.0f, 1.0f};
        main.StartSpeed = {0.0f, 0.0f};
        main.StartSize = {1.0f, 1.0f};
        ps->Emission().RateOverTime = 0.0f;
        ps->Shape().Shape = engine::ParticleShapeType::Point;
        return ps;
    }

    static void Wake(engine::ParticleSystem* ps) { ps->GetGameObject().SetActive(true); }

    engine::Engine m_engine;
};

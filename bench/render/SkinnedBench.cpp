// A crowd of 20 characters gathered for a frame on the null backend (the CPU's share of drawing
// them): the body as one skinned model moved vertex by vertex, against the same body as the
// primitive parts carried by the bones, measured in turns in one run. Both rigs bend an arm each
// frame so neither stands at rest. The allocations of a warm frame are counted as well.

#include "../physics/AllocationCount.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Model.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Two rows of ten in Build.
    constexpr int c_Characters = 20;

    /// The humanoid skin's pieces, each on its bone (as skins/humanoid lays them out).
    std::vector<engine::SkinnedMeshPart> Parts()
    {
        using engine::PrimitiveType;
        // Fills one part by field name, so the table below doesn't depend on the member order of
        // SkinnedMeshPart.
        auto part = [](const char* bone, PrimitiveType mesh, engine::Vector3 size, engine::Vector3 offset) {
            engine::SkinnedMeshPart p;
            p.Bone = bone;
            p.Mesh = mesh;
            p.Size = size;
            p.Offset = offset;
            return p;
        };
        // Fifteen parts, so the crowd carries 300 of them. Offsets are relative to the bone: the
        // negative y values hang a limb below its joint, and the positive z of the feet pushes
        // them forward.
        return {part("Hips", PrimitiveType::Box, {0.32f, 0.18f, 0.22f}, {0, 0, 0}),
                part("Chest", PrimitiveType::Box, {0.34f, 0.38f, 0.22f}, {0, 0, 0}),
                part("Head", PrimitiveType::Sphere, {0.24f, 0.24f, 0.24f}, {0, 0.17f, 0}),
                part("UpperArm.L", PrimitiveType::Capsule, {0.1f, 0.15f, 0.1f}, {0, -0.15f, 0}),
                part("LowerArm.L", PrimitiveType::Capsule, {0.09f, 0.15f, 0.09f}, {0, -0.155f, 0}),
                part("Hand.L", PrimitiveType::Box, {0.07f, 0.1f, 0.05f}, {0, -0.05f, 0}),
                part("UpperArm.R", PrimitiveType::Capsule, {0.1f, 0.15f, 0.1f}, {0, -0.15f, 0}),
                part("LowerArm.R", PrimitiveType::Capsule, {0.09f, 0.15f, 0.09f}, {0, -0.155f, 0}),
                part("Hand.R", PrimitiveType::Box, {0.07f, 0.1f, 0.05f}, {0, -0.05f, 0}),
                part("UpperLeg.L", PrimitiveType::Capsule, {0.15f, 0.22f, 0.15f}, {0, -0.23f, 0}),
                part("LowerLeg.L", PrimitiveType::Capsule, {0.12f, 0.195f, 0.12f}, {0, -0.195f, 0}),
                part("Foot.L", PrimitiveType::Box, {0.1f, 0.06f, 0.22f}, {0, 0, 0.05f}),
                part("UpperLeg.R", PrimitiveType::Capsule, {0.15f, 0.22f, 0.15f}, {0, -0.23f, 0}),
                part("LowerLeg.R", PrimitiveType::Capsule, {0.12f, 0.195f, 0.12f}, {0, -0.195f, 0}),
                part("Foot.R", PrimitiveType::Box, {0.1f, 0.06f, 0.22f}, {0, 0, 0.05f})};
    }

    // Handles to the bones that move each frame. The pointers are borrowed from the scene's
    // objects, so a Crowd must not outlive the engine it was built in.
    struct Crowd
    {
        std::vector<engine::Transform*> Arms;
    };

    /// Characters in a row before a camera; each a flat rig of the model's joints at rest.
    Crowd Build(engine::Engine& engine, const std::shared_ptr<engine::Model>& model, bool skinned)
    {
        engine::Scene& scene = engine.GetScene();
        engine::GameObject* eye = scene.CreateGameObject("Camera");
        eye->GetTransform().SetPosition({0, 1.6f, -8});
        eye->AddComponent<engine::Camera>();
        scene.CreateGameObject("Sun")->AddComponent<engine::Light>();
        Crowd crowd;
        for (int c = 0; c < c_Characters; ++c)
        {
            engine::GameObject* body = scene.CreateGameObject("Body");
            // Centres ten columns on x = 0 and starts a new row 2 units further back. Character
            // 13, for example, has column 3 and row 1, which puts it at x = -1.5, z = 2.
            body->GetTransform().SetPosition({static_cast<float>(c % 10) - 4.5f, 0, static_cast<float>(c / 10) * 2.0f});
            for (size_t j = 0; j < model->JointNames().size(); ++j)
            {
                // Every bone is a direct child of the body, whatever the joint hierarchy of the
                // model, so the rest position is applied relative to the body. Turning an upper
                // arm therefore leaves the lower arm and hand where they are.
                engine::GameObject* bone = scene.CreateGameObject(model->JointNames()[j], &body->GetTransform());
                bone->GetTransform().SetLocalPosition(model->JointRestPositions()[j]);
                // Only the left upper arm is animated, one per character if the model has a joint
                // of that name. The name must match exactly, otherwise Arms stays empty and the
                // crowd stands still.
                if (model->JointNames()[j] == "UpperArm.L")
                    crowd.Arms.push_back(&bone->GetTransform());
            }
            // Both variants share the bones and the component type and differ only in where the
            // body's shape comes from, which keeps the comparison to that one difference.
            auto* renderer = body->AddComponent<engine::SkinnedMeshRenderer>();
            if (skinned)
                renderer->SetModel(model);
            else
                renderer->SetParts(Parts());
        }
        return crowd;
    }

    // Builds one kind of crowd, warms it up, counts the allocations of a single frame and then
    // times the same frame function in the loop.
    void BM_CrowdGather(benchmark::State& state)
    {
        const bool skinned = state.range(0) != 0;
        engine::Screen::SetSize(540, 960);
        engine::Engine engine;
        engine::RegisterRenderTypes();
        engine::ContentLibrary library(SPELLSLING_CONTENT_DIR);
        std::string error;
        // The library returns a general asset, so the cast yields null for a failed load as well
        // as for an asset that isn't a Model.
        auto model = std::dynamic_pointer_cast<engine::Model>(library.LoadAsset("models/humanoid", error));
        if (!model)
        {
            // SkipWithError only marks the run as failed, so the return is needed to keep the null
            // model from reaching Build.
            state.SkipWithError(error.c_str());
            return;
        }
        Crowd crowd = Build(engine, model, skinned);
        engine::RenderTexture target(540, 960);
        auto& renderer = engine.GetSystem<engine::RenderSystem>();
        float angle = 0.0f;
        // The warm-up, the counted frame and the timed loop all call this lambda, so they do the
        // same work and the angle carries on from one to the next.
        auto frame = [&] {
            angle += 3.0f;
            // The arm swings from 0 to -87 degrees in steps of 3 and then snaps back. An angle of
            // 90 wraps to 0 and 93 gives -3, so the pose differs from the previous frame every
            // time.
            for (engine::Transform* arm : crowd.Arms)
                arm->SetLocalRotation(engine::math::Euler(0.0f, 0.0f, -std::fmod(angle, 90.0f)));
            benchmark::DoNotOptimize(renderer.RenderScene(target, error));
        };
        // The first frames may still grow buffers, which would distort the allocation count, so
        // five run before it is taken.
        for (int warm = 0; warm < 5; ++warm)
            frame();
        // Counted over exactly one frame outside the timed loop, so the benchmark library's own
        // allocations don't enter the figure. Posing the arms is included, since it is part of the
        // frame.
        const long long before = AllocationCount();
        frame();
        const long long allocations = AllocationCount() - before;
        for (auto _ : state)
            frame();
        // Taken from the last frame drawn, not summed over the iterations.
        state.counters["meshes"] = renderer.LastStats().MeshInstances;
        state.counters["allocations_per_frame"] = static_cast<double>(allocations);
        // Vertices of the whole crowd per frame. The parts variant reports 0 because it doesn't
        // use the model's vertices.
        state.counters["vertices"] = skinned ? static_cast<double>(model->Vertices().size() * c_Characters) : 0.0;
    }
    // Argument 0 runs the primitive parts and 1 the skinned model.
    BENCHMARK(BM_CrowdGather)->ArgName("skinned")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}

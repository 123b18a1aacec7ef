/*
 * Tells the type registry which names stand for the render enums, assets, components and the
 * skinned part record. Everything goes through the single TypeRegistry::Get() instance, in one
 * call with no state of its own. Enums are given as name and value pairs, while the other types
 * are given by C++ type and name.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/SceneRenderSettings.h"
#include "engine/render/SkinnedMeshPart.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    void RegisterRenderTypes()
    {
        TypeRegistry& r = TypeRegistry::Get();
        // The names are the spelling used in content: a part with "Mesh": "Box" gets
        // PrimitiveType::Box. Renaming a string here breaks content that uses it, even though the
        // C++ still compiles.
        r.RegisterEnum<PrimitiveType>("PrimitiveType", {{"Box", PrimitiveType::Box},
                                                        {"Sphere", PrimitiveType::Sphere},
                                                        {"Capsule", PrimitiveType::Capsule},
                                                        {"Cylinder", PrimitiveType::Cylinder},
                                                        {"Cone", PrimitiveType::Cone},
                                                        {"Plane", PrimitiveType::Plane}});
        r.RegisterEnum<CameraClearFlags>("CameraClearFlags", {{"Skybox", CameraClearFlags::Skybox},
                                                              {"SolidColor", CameraClearFlags::SolidColor},
                                                              {"Depth", CameraClearFlags::Depth}});
        r.RegisterEnum<MaterialShading>("MaterialShading", {{"Lit", MaterialShading::Lit}, {"Unlit", MaterialShading::Unlit},
                                                             {"Glow", MaterialShading::Glow}});
        r.RegisterEnum<MaterialPattern>("MaterialPattern", {{"None", MaterialPattern::None},
                                                            {"Tiles", MaterialPattern::Tiles},
                                                            {"Water", MaterialPattern::Water}});
        r.RegisterAsset<Material>("Material");
        r.RegisterAsset<SkyMaterial>("SkyMaterial");
        // The asset type behind SkinnedMeshRenderer's m_model field.
        r.RegisterAsset<Model>("Model");
        r.RegisterComponent<Camera>("Camera");
        r.RegisterComponent<Light>("Light");
        r.RegisterComponent<MeshRenderer>("MeshRenderer");
        // Not a component: it is the element type of SkinnedMeshRenderer's m_parts and exists only
        // inside that list.
        r.RegisterRecord<SkinnedMeshPart>("SkinnedMeshPart");
        // Its Reflect calls Renderer::Reflect first, so material, colour and shadow switch are
        // fields of this component too; the base Renderer is not registered here.
        r.RegisterComponent<SkinnedMeshRenderer>("SkinnedMeshRenderer");
        r.RegisterComponent<SceneRenderSettings>("SceneRenderSettings");
    }
}

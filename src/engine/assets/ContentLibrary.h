#pragma once

#include "engine/scene/Asset.h"
#include "engine/scene/Reflection.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
    class GameObject;
    class Scene;

    /// The content folder of a run: prefabs (templates kept in the engine's template store), data
    /// assets, resources and scene files, each loaded once and cached. Errors name the file, the line
    /// and the JSON path. One library is current at a time (set by the application or a test).
    class ContentLibrary final : public ContentResolver
    {
    public:
        explicit ContentLibrary(std::string contentDir);
        ~ContentLibrary() override;

        static ContentLibrary* Current();
        static void SetCurrent(ContentLibrary* library);
        /// Layer names by index, so content may name layers ("Ground") instead of numbering them.
        static void SetLayerNames(std::vector<std::string> names);

        const std::string& Directory() const { return m_dir; }

        /// Prefab template root by name below `prefabs/` ("enemies/grunt"), or nullptr with `error`.
        GameObject* LoadPrefab(const std::string& name, std::string& error) override;
        /// Data asset by path below the content folder ("levels/level1" reads `levels/level1.json`).
        std::shared_ptr<Asset> LoadAsset(const std::string& name, std::string& error) override;
        /// Data asset from `resources/`.
        std::shared_ptr<Asset> LoadResource(const std::string& name, std::string& error);

        /// Loads a scene file (`scenes/main.json` for "main", `tools/icons.json` for "tools/icons",
        /// and checked like the game's scenes) into the running scene: every object is created,
        /// then every object wakes in file order. Returns false with `error` and leaves the scene
        /// without the file's objects on failure.
        bool LoadScene(const std::string& name, std::string& error);

        /// Builds an object tree from a content node into `scene` (a template store or the running
        /// scene). Exposed for tests and tools.
        GameObject* BuildTree(const ContentValue& node, Scene& scene, Transform* parent, ReadContext& ctx);

        /// Checks every content file below the folder (prefabs, assets, resources, scenes); returns
        /// the errors found, one per file.
        std::vector<std::string> ValidateAll();

    private:
        bool ReadComponents(const ContentValue& node, GameObject& go, ReadContext& ctx);
        std::string m_dir;
        std::map<std::string, GameObject*> m_prefabs;
        std::map<std::string, std::shared_ptr<Asset>> m_assets;
        std::vector<std::string> m_loadingPrefabs;
    };
}

/*
 * Turns JSON files below the content folder into prefab templates, assets and live scenes, and
 * keeps finished prefabs and assets by name. Prefabs, scenes and validation share `BuildTree`,
 * which creates objects depth first and calls back into `LoadPrefab` for nested prefabs. A
 * `ReadContext` per document carries the first steps' errors and the fix-ups that `RunFixups`
 * settles once the objects exist, so the order is build, fix up, check `Failed`, and only then
 * keep the result. Problems come back as text in `error`; `ValidateAll` runs the same loaders over
 * the whole folder and gathers that text.
 */
#include "engine/assets/ContentLibrary.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace engine
{
    namespace
    {
        // Not owned: whoever calls `SetCurrent` keeps the library alive, and its destructor clears
        // the pointer.
        ContentLibrary* s_current = nullptr;
        // The position in this list is the layer number, so the order of the names matters.
        std::vector<std::string> s_layerNames;

        // Accepts a number from 0 to 31 or a name, which becomes its index in `s_layerNames`: the
        // third name gives layer 2. If a name is listed twice, the lower index wins. `out` is
        // written only on success.
        bool ReadLayer(const ContentValue& v, ReadContext& ctx, int& out)
        {
            if (v.IsInteger())
            {
                if (v.AsInteger() < 0 || v.AsInteger() > 31)
                    return ctx.Fail(v, "layer must be 0 to 31");
                out = static_cast<int>(v.AsInteger());
                return true;
            }
            if (v.IsString())
            {
                for (size_t i = 0; i < s_layerNames.size(); ++i)
                {
                    if (s_layerNames[i] == v.AsString())
                    {
                        out = static_cast<int>(i);
                        return true;
                    }
                }
                return ctx.Fail(v, "unknown layer \"" + QuoteForError(v.AsString()) + "\"");
            }
            return ctx.Fail(v, "expected a layer name or number");
        }

        template <class T>
        bool ReadValue(const ContentValue& v, ReadContext& ctx, T& out)
        {
            return GetFieldType<T>().Read(v, &out, ctx);
        }

        // Longest prefab or asset name: far beyond any real one, and short enough that the file
        // name built from it stays within what a file system takes.
        constexpr size_t c_MaxNameLength = 200;

        // Why `name` cannot name a file below the content folder, or "" when it can.
        std::string NameProblem(const std::string& name)
        {
            if (name.empty())
                return "an empty name";
            if (name.size() > c_MaxNameLength)
                return "a name longer than " + std::to_string(c_MaxNameLength) + " characters";
            // ".." is refused anywhere, even inside a word such as "a..b", and so is a backslash.
            // A forward slash is refused only at the front, so "ui/button" can name a file in a
            // subfolder.
            if (name.find("..") != std::string::npos || name.front() == '/' || name.find('\\') != std::string::npos)
                return "a name that leaves the content folder";
            return {};
        }

        bool FileExists(const std::string& path)
        {
            // The overload with an error code does not throw for file system errors; a path that
            // cannot be examined counts as missing.
            std::error_code ec;
            return fs::exists(path, ec);
        }
    }

    void ContentLibrary::SetLayerNames(std::vector<std::string> names) { s_layerNames = std::move(names); }

    ContentLibrary::ContentLibrary(std::string contentDir) : m_dir(std::move(contentDir)) {}

    ContentLibrary::~ContentLibrary()
    {
        // Another library may have been made current since, and that one must stay.
        if (s_current == this)
            s_current = nullptr;
    }

    ContentLibrary* ContentLibrary::Current() { return s_current; }
    void ContentLibrary::SetCurrent(ContentLibrary* library) { s_current = library; }

    // ---- Object trees ----------------------------------------------------------------------

    bool ContentLibrary::ReadComponents(const ContentValue& node, GameObject& go, ReadContext& ctx)
    {
        const ContentValue* comps = node.Find("components");
        if (!comps)
            return true;
        if (!comps->IsArray())
            return ctx.Fail(*comps, "expected an array of components");
        for (const ContentValue& c : comps->Elements())
        {
            if (!c.IsObject())
                return ctx.Fail(c, "expected a component object");
            const ContentValue* type = c.Find("type");
            if (!type || !type->IsString())
                return ctx.Fail(c, "a component needs a \"type\" string");
            const TypeInfo* info = TypeRegistry::Get().Find(type->AsString());
            if (!info || info->Kind != TypeInfo::Category::Component)
                return ctx.Fail(*type, "unknown component type \"" + QuoteForError(type->AsString()) + "\"");
            Component* component = nullptr;
            // `BuildTree` sets the transform that the object already has from the node's own keys,
            // so a component entry for it is turned down before anything is added.
            if (type->AsString() == "Transform")
                return ctx.Fail(*type, "the Transform is set with \"position\", \"rotation\" and \"scale\"");
            // The component is attached before its fields are read, so a failure below leaves it
            // half-filled on the object. The caller gets false and must give up the tree.
            component = info->AddComponentTo(go);
            if (const ContentValue* enabled = c.Find("enabled"))
            {
                if (!enabled->IsBool())
                    return ctx.Fail(*enabled, "expected boolean");
                component->SetEnabled(enabled->AsBool());
            }
            // "type" and "enabled" are passed along because this loop has already dealt with them;
            // they are not fields of the component.
            if (!info->ReadFields(c, info->FromComponent(component), ctx, {"type", "enabled"}))
                return false;
            // Runs when this component's own fields are read but before `RunFixups`, so a check
            // cannot count on references that are settled there.
            if (info->Check)
            {
                if (std::string problem = info->Check(info->FromComponent(component)); !problem.empty())
                    return ctx.FailAtField(c, problem);
            }
        }
        return true;
    }

    GameObject* ContentLibrary::BuildTree(const ContentValue& node, Scene& scene, Transform* parent, ReadContext& ctx)
    {
        if (!node.IsObject())
        {
            ctx.Fail(node, "expected an object node");
            return nullptr;
        }
        static const char* const c_NodeKeys[] = {"name",  "active",   "layer",      "position", "rotation",
                                                 "scale", "components", "children", "prefab"};
        // Keys are checked before any object is created, so a misspelled key fails the node
        // instead of being silently dropped, and leaves no object behind for it.
        for (const auto& [key, value] : node.Members())
        {
            if (std::find(std::begin(c_NodeKeys), std::end(c_NodeKeys), key) == std::end(c_NodeKeys))
            {
                ctx.Fail(value, "unknown node member \"" + QuoteForError(key) +
                                    "\" (name, active, layer, position, rotation, scale, components, children, prefab)");
                return nullptr;
            }
        }

        GameObject* go = nullptr;
        if (const ContentValue* prefab = node.Find("prefab"))
        {
            // An instance of another prefab placed here; its own transform values may be overridden.
            if (!prefab->IsString())
            {
                ctx.Fail(*prefab, "expected a prefab name");
                return nullptr;
            }
            std::string error;
            // Loads the template on first use, which may recurse through further prefabs. Its
            // error is reported again at this node, so the message leads to the place that asked
            // for it.
            GameObject* tpl = LoadPrefab(prefab->AsString(), error);
            if (!tpl)
            {
                ctx.Fail(*prefab, error);
                return nullptr;
            }
            go = scene.Instantiate(*tpl, parent, false);
        }
        else
            go = scene.CreateGameObject("GameObject", parent);

        // A node without a parent is recorded before any of the steps below can fail. `LoadScene`
        // and `ValidateAll` find half-built trees through this list, as `BuildTree` itself returns
        // only nullptr then.
        if (!ctx.Root() && !parent)
            ctx.AddSceneRoot(go);

        // Starts from the present name, so a prefab instance without a "name" key keeps the one it
        // came with.
        std::string name = go->GetName();
        if (const ContentValue* v = node.Find("name"); v && !ReadValue(*v, ctx, name))
            return nullptr;
        go->SetName(name);
        if (const ContentValue* v = node.Find("layer"))
        {
            int layer = 0;
            if (!ReadLayer(*v, ctx, layer))
                return nullptr;
            go->SetLayer(layer);
        }
        // Position, rotation and scale are each written only when their key is present. A prefab
        // instance that gives just "position" therefore keeps the rotation and scale of its
        // template.
        Transform& t = go->GetTransform();
        if (const ContentValue* v = node.Find("position"))
        {
            Vector3 p;
            if (!ReadValue(*v, ctx, p))
                return nullptr;
            t.SetLocalPosition(p);
        }
        if (const ContentValue* v = node.Find("rotation"))
        {
            Quaternion q;
            if (!ReadValue(*v, ctx, q))
                return nullptr;
            t.SetLocalRotation(q);
        }
        if (const ContentValue* v = node.Find("scale"))
        {
            Vector3 s;
            if (!ReadValue(*v, ctx, s))
                return nullptr;
            t.SetLocalScale(s);
        }
        if (!ReadComponents(node, *go, ctx))
            return nullptr;
        if (const ContentValue* children = node.Find("children"))
        {
            if (!children->IsArray())
            {
                ctx.Fail(*children, "expected an array of child nodes");
                return nullptr;
            }
            for (const ContentValue& child : children->Elements())
            {
                // The child attaches itself to `t` as it is created, so its returned pointer
                // matters only as a sign of success. One failing child fails the whole tree.
                if (!BuildTree(child, scene, &t, ctx))
                    return nullptr;
            }
        }
        // Applied last, when components and children are in place, so they are all added before
        // the object is switched off or on.
        if (const ContentValue* v = node.Find("active"))
        {
            bool active = true;
            if (!ReadValue(*v, ctx, active))
                return nullptr;
            go->SetActive(active);
        }
        return go;
    }

    // ---- Prefabs ---------------------------------------------------------------------------

    GameObject* ContentLibrary::LoadPrefab(const std::string& name, std::string& error)
    {
        // A null entry counts as a miss, and the prefab is built again and stored under the same
        // name.
        if (auto it = m_prefabs.find(name); it != m_prefabs.end())
        {
            if (it->second)
                return it->second;
        }
        // `m_loadingPrefabs` holds the names now being built, outermost first. If A contains B and
        // B contains A, the second request for A finds it here and fails; without this the two
        // would recurse without end. The cache cannot catch it, since A is stored only when
        // finished.
        if (std::find(m_loadingPrefabs.begin(), m_loadingPrefabs.end(), name) != m_loadingPrefabs.end())
        {
            error = "prefab \"" + name + "\" contains itself";
            return nullptr;
        }
        if (std::string problem = NameProblem(name); !problem.empty())
        {
            error = "invalid prefab name \"" + QuoteForError(name) + "\": " + problem;
            return nullptr;
        }
        std::string display = "prefabs/" + name + ".json";
        ContentValue doc;
        if (!ContentValue::ParseFile(m_dir + "/" + display, display, doc, error))
        {
            // The parser's message is kept for a file that exists but cannot be read or parsed;
            // only a missing file gets the plainer text.
            if (!FileExists(m_dir + "/" + display))
                error = "prefab \"" + name + "\" not found (" + display + ")";
            return nullptr;
        }
        m_loadingPrefabs.push_back(name);
        // Templates live in a store apart from the played scene, and `BuildTree` makes instances
        // from them.
        Scene& store = Engine::Get().GetTemplates();
        ReadContext ctx(this);
        // The root is known only once built; paths resolve in fix-ups, after the tree exists.
        GameObject* root = nullptr;
        {
            ReadContext* c = &ctx;
            root = BuildTree(doc, store, nullptr, *c);
            if (root)
            {
                // The root has to be set before the fix-ups run, because they resolve paths from
                // it. A nested prefab has already run its own fix-ups in its own context by the
                // time the outer tree is built.
                ctx.SetRoot(root);
                ctx.RunFixups();
            }
        }
        // Popped on success and failure alike; a name left behind would make later loads of this
        // prefab report that it contains itself.
        m_loadingPrefabs.pop_back();
        // A fix-up can fail after the tree was built in full, so `root` may be set here and still
        // has to be destroyed.
        if (!root || ctx.Failed())
        {
            error = ctx.Error();
            if (root)
                store.DestroyImmediate(root);
            return nullptr;
        }
        // Stored only after every step succeeded. A failed prefab is not remembered, so the next
        // request reads its file again.
        m_prefabs[name] = root;
        return root;
    }

    // ---- Assets ----------------------------------------------------------------------------

    std::shared_ptr<Asset> ContentLibrary::LoadAsset(const std::string& name, std::string& error)
    {
        // Repeated loads share one instance, so a change made through one pointer is seen by every
        // holder.
        if (auto it = m_assets.find(name); it != m_assets.end())
            return it->second;
        if (std::string problem = NameProblem(name); !problem.empty())
        {
            error = "invalid asset name \"" + QuoteForError(name) + "\": " + problem;
            return nullptr;
        }
        std::string display = name + ".json";
        std::string path = m_dir + "/" + display;
        // Tested ahead of parsing so that a missing file gets the words "not found", which
        // `Resources::LoadAsset` looks for to tell it from a broken one.
        if (!FileExists(path))
        {
            error = "asset \"" + name + "\" not found (" + display + ")";
            return nullptr;
        }
        ContentValue doc;
        if (!ContentValue::ParseFile(path, display, doc, error))
            return nullptr;
        ReadContext ctx(this);
        if (!doc.IsObject())
        {
            ctx.Fail(doc, "expected an asset object");
            error = ctx.Error();
            return nullptr;
        }
        const ContentValue* type = doc.Find("type");
        if (!type || !type->IsString())
        {
            ctx.Fail(doc, "an asset needs a \"type\" string");
            error = ctx.Error();
            return nullptr;
        }
        const TypeInfo* info = TypeRegistry::Get().Find(type->AsString());
        if (!info || info->Kind != TypeInfo::Category::Asset)
        {
            ctx.Fail(*type, "unknown asset type \"" + QuoteForError(type->AsString()) + "\"");
            error = ctx.Error();
            return nullptr;
        }
        std::shared_ptr<Asset> asset = info->CreateAsset();
        // Name and source file are set before the fields are read, so `OnLoaded` can already use
        // them.
        asset->SetName(name);
        asset->SetSourceFile(path);
        if (!info->ReadFields(doc, info->FromAsset(asset.get()), ctx, {"type"}))
        {
            error = ctx.Error();
            return nullptr;
        }
        // Fix-ups report through `ctx` rather than a return value, hence the separate check that
        // follows.
        ctx.RunFixups();
        if (ctx.Failed())
        {
            error = ctx.Error();
            return nullptr;
        }
        std::string loadError;
        // The asset's own hook comes last, with fields and fix-ups done. If it refuses, the asset
        // is dropped here and never reaches the cache.
        if (!asset->OnLoaded(loadError))
        {
            ctx.FailAtField(doc, loadError);
            error = ctx.Error();
            return nullptr;
        }
        m_assets[name] = asset;
        return asset;
    }

    std::shared_ptr<Asset> ContentLibrary::LoadResource(const std::string& name, std::string& error)
    {
        // The prefix becomes part of the cache key, so resource "x" and asset "resources/x" are
        // the same entry.
        return LoadAsset("resources/" + name, error);
    }

    // ---- Scenes ----------------------------------------------------------------------------

    bool ContentLibrary::LoadScene(const std::string& name, std::string& error)
    {
        // A bare name is a game scene; a path names a scene elsewhere (the tools' scenes).
        std::string display = (name.find('/') == std::string::npos ? "scenes/" + name : name) + ".json";
        ContentValue doc;
        if (!ContentValue::ParseFile(m_dir + "/" + display, display, doc, error))
            return false;
        ReadContext ctx(this);
        // The file is parsed and its top level checked before the scene is touched: an unreadable
        // file or an unknown member returns false with the running scene as it was.
        const ContentValue* objects = doc.IsObject() ? doc.Find("objects") : nullptr;
        if (!objects || !objects->IsArray())
        {
            ctx.Fail(doc, "a scene needs an \"objects\" array");
            error = ctx.Error();
            return false;
        }
        for (const auto& [key, value] : doc.Members())
        {
            if (key != "objects")
            {
                ctx.Fail(value, "unknown scene member \"" + key + "\"");
                error = ctx.Error();
                return false;
            }
        }
        Engine& engine = Engine::Get();
        Scene& scene = engine.GetScene();
        // Loading a scene replaces the last one, except what was kept with DontDestroyOnLoad.
        scene.Clear(true);
        // Holds back waking until `EndBatch`, so no object starts while others are still to be
        // built or references still to be settled. Both exits below must close the batch.
        scene.BeginBatch();
        for (const ContentValue& node : objects->Elements())
        {
            // Leaves the loop rather than the function, because the cleanup and `EndBatch` still
            // have to run.
            if (!BuildTree(node, scene, nullptr, ctx))
                break;
        }
        if (!ctx.Failed())
            ctx.RunFixups();
        if (ctx.Failed())
        {
            // Nothing of a broken scene wakes up, half-built objects included.
            std::vector<Ref<GameObject>> created(ctx.SceneRoots().begin(), ctx.SceneRoots().end());
            for (auto& go : created)
            {
                if (go)
                    scene.DestroyImmediate(go.Get());
            }
            // Closed only after the broken objects are destroyed, so there is nothing of them left
            // to wake. The previous scene was cleared above and does not come back.
            scene.EndBatch();
            error = ctx.Error();
            return false;
        }
        scene.EndBatch();
        return true;
    }

    // ---- Validation ------------------------------------------------------------------------

    namespace
    {
        // Every `.json` file below `dir`, as paths relative to the content folder. Folders are
        // walked by hand rather than with a recursive iterator, so that a folder that cannot be
        // read or a link that leads nowhere (or round in a loop) is reported by name and the walk
        // goes on. Links to folders are not followed: content lives in the folder itself.
        void CollectContentFiles(const fs::path& dir, const fs::path& rel, std::vector<fs::path>& files,
                                 std::vector<std::string>& errors)
        {
            std::error_code ec;
            fs::directory_iterator it(dir, ec);
            const std::string shown = rel.empty() ? std::string(".") : rel.generic_string();
            // A folder that cannot be opened adds one message and ends only this branch; the
            // calling level goes on with its next entry.
            if (ec)
            {
                errors.push_back(shown + ": the folder cannot be read (" + ec.message() + ")");
                return;
            }
            // Entries are copied out first, so those read before an iteration error are still
            // examined below.
            std::vector<fs::directory_entry> entries;
            for (; it != fs::directory_iterator(); it.increment(ec))
            {
                if (ec)
                    break;
                entries.push_back(*it);
            }
            if (ec)
                errors.push_back(shown + ": the folder cannot be read to the end (" + ec.message() + ")");
            for (const fs::directory_entry& entry : entries)
            {
                const fs::path childRel = rel / entry.path().filename();
                // Looks at the entry itself, not at what a link points to. A link to a folder is
                // thus not taken for a folder, which keeps the walk from running in circles.
                const fs::file_status own = entry.symlink_status(ec);
                if (ec)
                    continue;
                if (fs::is_directory(own))
                {
                    CollectContentFiles(entry.path(), childRel, files, errors);
                    continue;
                }
                if (entry.path().extension() != ".json")
                    continue;
                // Follows links this time: a ".json" link to a regular file is accepted, while one
                // that leads nowhere or to a folder adds an error.
                const fs::file_status target = entry.status(ec);
                if (ec)
                    errors.push_back(childRel.generic_string() + ": cannot be read (" + ec.message() + ")");
                else if (fs::is_regular_file(target))
                    files.push_back(childRel);
                else
                    errors.push_back(childRel.generic_string() + ": not a plain file");
            }
        }
    }

    // Collects problems instead of stopping at the first; an empty result means none was found.
    // Prefabs and assets that load stay in the caches afterwards.
    std::vector<std::string> ContentLibrary::ValidateAll()
    {
        std::vector<std::string> errors;
        std::error_code ec;
        if (!fs::is_directory(m_dir, ec))
        {
            errors.push_back(m_dir + ": not a content folder");
            return errors;
        }
        std::vector<fs::path> files;
        CollectContentFiles(m_dir, {}, files, errors);
        // Directory order is unspecified, so sorting gives the messages the same order on each
        // run.
        std::sort(files.begin(), files.end());
        // The game starts from this scene: a folder without it is no content to play.
        if (!FileExists(m_dir + "/scenes/main.json"))
            errors.push_back("scenes/main.json: missing (the game's scene)");
        for (const fs::path& rel : files)
        {
            std::string relStr = rel.generic_string();
            // Drops the 5 characters of ".json": "prefabs/door.json" becomes "prefabs/door", and
            // `substr(8)` below then drops "prefabs/" to leave "door", the name `LoadPrefab`
            // expects.
            std::string stem = relStr.substr(0, relStr.size() - 5);
            std::string error;
            if (relStr.rfind("prefabs/", 0) == 0)
            {
                // A prefab already built as part of another comes straight from the cache. A
                // broken one is tried again each time, so it is reported for itself and for each
                // prefab or scene that fails on it.
                if (!LoadPrefab(stem.substr(8), error))
                    errors.push_back(error);
            }
            else if (relStr.rfind("scenes/", 0) == 0 || relStr.rfind("tools/", 0) == 0)
            {
                // A scene is checked by building it into the template store, where nothing runs.
                ContentValue doc;
                if (!ContentValue::ParseFile(m_dir + "/" + relStr, relStr, doc, error))
                {
                    errors.push_back(error);
                    continue;
                }
                Scene& store = Engine::Get().GetTemplates();
                ReadContext ctx(this);
                const ContentValue* objects = doc.IsObject() ? doc.Find("objects") : nullptr;
                if (!objects || !objects->IsArray())
                    ctx.Fail(doc, "a scene needs an \"objects\" array");
                else
                {
                    for (const ContentValue& node : objects->Elements())
                    {
                        if (!BuildTree(node, store, nullptr, ctx))
                            break;
                    }
                    if (!ctx.Failed())
                        ctx.RunFixups();
                }
                // Trial objects are destroyed whether or not the scene passed. Prefab templates
                // loaded on the way sit in the same store but were built under their own contexts,
                // so they are not in this list and stay cached.
                std::vector<Ref<GameObject>> built(ctx.SceneRoots().begin(), ctx.SceneRoots().end());
                for (auto& go : built)
                {
                    if (go)
                        store.DestroyImmediate(go.Get());
                }
                if (ctx.Failed())
                    errors.push_back(ctx.Error());
            }
            else if (relStr == "resources/layers.json")
            {
                // The physics layer table has a format of its own, checked by the physics module.
            }
            else if (!LoadAsset(stem, error))
                errors.push_back(error);
        }
        return errors;
    }

    // ---- Resources -------------------------------------------------------------------------

    std::shared_ptr<Asset> Resources::LoadAsset(const std::string& name)
    {
        ContentLibrary* library = ContentLibrary::Current();
        // Without a current library the result is nullptr and nothing is logged.
        if (!library)
            return nullptr;
        std::string error;
        auto asset = library->LoadResource(name, error);
        // A missing resource is left to the caller, who just gets nullptr; other failures are
        // logged. The two are told apart by the message text, so the words "not found" in
        // `ContentLibrary::LoadAsset` must stay in step with this test.
        if (!asset && error.find("not found") == std::string::npos)
            Log::Error(error);
        return asset;
    }
}

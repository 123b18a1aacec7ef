#pragma once

// Shared set-up of the framework core's tests: a headless engine with the real content folder, an
// in-memory preference store made current, a log capture and the core's registered types.

#include "core/CoreTypes.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/ContentValue.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unistd.h>

namespace coretest
{
    /// Sets inspector fields of `target` from a JSON object, the way content does ("m_poolId").
    /// `resolver` resolves {"prefab": ...} and {"asset": ...} references. Returns the read error,
    /// empty on success.
    template <class T>
    std::string SetFields(T& target, std::string_view json, engine::ContentResolver* resolver = nullptr)
    {
        engine::ContentValue value;
        std::string error;
        if (!engine::ContentValue::Parse(json, "test.json", value, error))
            return error;
        const engine::TypeInfo* info = engine::TypeRegistry::Get().Find(std::type_index(typeid(target)));
        if (!info)
            return "type not registered";
        engine::ReadContext ctx(resolver);
        ctx.SetRoot(&target.GetGameObject());
        void* object = info->FromComponent(&target);
        if (!info->ReadFields(value, object, ctx))
            return ctx.Error();
        ctx.RunFixups();
        return ctx.Error();
    }

    /// A fresh empty folder below the system's temporary folder, removed with the object.
    class TempFolder
    {
    public:
        TempFolder()
        {
            static std::atomic<int> s_counter{0};
            m_path = std::filesystem::temp_directory_path() /
                     ("spellsling-core-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
            std::filesystem::remove_all(m_path);
            std::filesystem::create_directories(m_path);
        }
        ~TempFolder()
        {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        const std::filesystem::path& Path() const { return m_path; }
        /// Writes `text` to `relative` below the folder, creating folders on the way.
        void Write(const std::string& relative, std::string_view text) const
        {
            std::filesystem::path file = m_path / relative;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << text;
        }

    private:
        std::filesystem::path m_path;
    };

    /// A headless engine over the game's content folder with an in-memory store made current.
    class CoreTest : public ::testing::Test
    {
    protected:
        CoreTest() : m_store(engine::PreferenceStore::OpenInMemory())
        {
            RegisterCoreTypes();
            engine::Random::InitState(1234);
            engine::Prefs::SetStore(&m_store);
            UseContent(SPELLSLING_CONTENT_DIR);
        }
        ~CoreTest() override
        {
            engine::Prefs::SetStore(nullptr);
            engine::ContentLibrary::SetCurrent(nullptr);
        }

        /// Reads resources (and prefabs) from `folder` from now on.
        void UseContent(const std::filesystem::path& folder)
        {
            m_library = std::make_unique<engine::ContentLibrary>(folder.string());
            engine::ContentLibrary::SetCurrent(m_library.get());
        }

        engine::Scene& GetScene() { return m_engine.GetScene(); }

        engine::LogCapture m_log;
        engine::Engine m_engine;
        engine::PreferenceStore m_store;
        std::unique_ptr<engine::ContentLibrary> m_library;
    };
}

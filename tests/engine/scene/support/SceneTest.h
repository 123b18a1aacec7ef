#pragma once

// A headless engine per test and a probe behaviour that writes every lifecycle call it gets into a
// shared journal, so tests can compare the order of calls across objects.

#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scenetest
{
    /// Journal of lifecycle calls: "Name.Awake", "Name.Update", ...
    inline std::vector<std::string>& Journal()
    {
        static std::vector<std::string> s_journal;
        return s_journal;
    }

    /// Records each lifecycle call under its object's name.
    class LifecycleProbe : public engine::Behaviour
    {
    public:
        void Awake() override { Record("Awake"); }
        void OnEnable() override { Record("OnEnable"); }
        void Start() override { Record("Start"); }
        void FixedUpdate() override
        {
            ++FixedUpdates;
            if (RecordFixed)
                Record("FixedUpdate");
        }
        void Update() override
        {
            ++Updates;
            Record("Update");
        }
        void LateUpdate() override
        {
            if (RecordLate)
                Record("LateUpdate");
        }
        void OnDisable() override { Record("OnDisable"); }
        void OnDestroy() override { Record("OnDestroy"); }

        int Updates = 0;
        int FixedUpdates = 0;
        bool RecordFixed = false;
        bool RecordLate = false;

    private:
        void Record(const char* call) { Journal().push_back(GetName() + "." + call); }
    };

    /// Registered field table so that copies carry the probe along.
    inline void RegisterProbeTypes()
    {
        engine::TypeRegistry::Get().RegisterComponent<LifecycleProbe>("LifecycleProbe");
    }

    class SceneTest : public ::testing::Test
    {
    protected:
        SceneTest()
        {
            Journal().clear();
            RegisterProbeTypes();
        }
        ~SceneTest() override { Journal().clear(); }

        engine::Scene& GetScene() { return m_engine.GetScene(); }
        void Frame() { m_engine.Tick(1.0f / 60.0f); }
        /// Takes the journal so far and empties it.
        static std::vector<std::string> TakeJournal()
        {
            std::vector<std::string> out;
            out.swap(Journal());
            return out;
        }

        engine::LogCapture m_log;
        engine::Engine m_engine;
    };

    using Calls = std::vector<std::string>;
}

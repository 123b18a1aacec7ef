#pragma once

// The effects subsystem's tests run on the framework core's fixture (headless engine, real content
// folder, in-memory store, log capture) with the effect types registered as well.

#include "core/support/CoreTestSupport.h"
#include "fx/FxTypes.h"

namespace fxtest
{
    class FxTest : public coretest::CoreTest
    {
    protected:
        FxTest() { RegisterFxTypes(); }

        /// A prefab from the content folder, failing the test when it does not load.
        engine::GameObject* Prefab(const std::string& name)
        {
            std::string error;
            engine::GameObject* go = m_library->LoadPrefab(name, error);
            EXPECT_NE(go, nullptr) << error;
            return go;
        }
    };
}

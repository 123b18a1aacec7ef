#pragma once

// The tools' tests run on the render tests' headless engine with the tools' types (and the
// animator, which icon models may carry) registered.

#include "RenderTestSupport.h"

#include "engine/anim/AnimationTypes.h"
#include "tools/ToolsTypes.h"

namespace toolstest
{
    class ToolsTest : public rendertest::RenderTest
    {
    protected:
        void SetUp() override
        {
            rendertest::RenderTest::SetUp();
            RegisterToolsTypes();
            engine::RegisterAnimationTypes();
        }
    };
}

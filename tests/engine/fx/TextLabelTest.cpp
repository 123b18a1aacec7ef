/*
 * Sets up a text label in the templates scene, instantiates it and checks that the copy still has
 * the text, colour, font size and alpha after three frames.
 */
#include "engine/fx/EffectTypes.h"
#include "engine/fx/TextLabel.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

TEST(TextLabel, KeepsItsTextColourAndSizeAndACopyTakesThem)
{
    engine::RegisterEffectTypes();
    engine::Engine engine;
    engine::GameObject* tpl = engine.GetTemplates().CreateGameObject("headshot-text");
    auto* label = tpl->AddComponent<engine::TextLabel>();
    label->SetText("BOOM");
    label->SetColor(engine::Color(1.0f, 0.8f, 0.0f, 1.0f));
    label->SetFontSize(0.8f);
    // Alpha is part of the colour, so this replaces the 1.0 set above and must come after
    // SetColor.
    label->SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(label->GetColor().a, 0.25f);

    engine::GameObject* copy = engine::Instantiate(*tpl);
    auto* copied = copy->GetComponent<engine::TextLabel>();
    ASSERT_NE(copied, nullptr);
    engine.RunFrames(3);
    EXPECT_EQ(copied->GetText(), "BOOM");
    EXPECT_FLOAT_EQ(copied->GetColor().g, 0.8f);
    EXPECT_FLOAT_EQ(copied->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(copied->GetFontSize(), 0.8f);
}

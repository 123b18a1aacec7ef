/*
 * Gives the canvas layer's enums, click binding record and components the names that the type
 * registry knows them by, and adds one animation property that sets a UI group's alpha. It is a
 * single pass over the shared TypeRegistry, with no state kept here.
 */
#include "engine/ui/CanvasTypes.h"

#include "engine/anim/AnimationProperties.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClickBinding.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIGroup.h"
#include "engine/ui/UIParticleRenderer.h"

namespace engine
{
    void RegisterCanvasTypes()
    {
        TypeRegistry& r = TypeRegistry::Get();
        // C++ does not supply enumerator names at run time, so each pair spells one out. An
        // enumerator added to a header needs its own pair here, and changing a string changes the
        // registered name even when the enumerator stays the same.
        r.RegisterEnum<ImageShape>("ImageShape", {{"Rectangle", ImageShape::Rectangle},
                                                  {"RoundedRectangle", ImageShape::RoundedRectangle},
                                                  {"Circle", ImageShape::Circle}});
        r.RegisterEnum<ImageType>("ImageType", {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
        r.RegisterEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                                  {"Vertical", FillMethod::Vertical},
                                                  {"Radial360", FillMethod::Radial360}});
        r.RegisterEnum<TextAlignment>("TextAlignment", {{"TopLeft", TextAlignment::TopLeft},
                                                        {"Top", TextAlignment::Top},
                                                        {"TopRight", TextAlignment::TopRight},
                                                        {"Left", TextAlignment::Left},
                                                        {"Center", TextAlignment::Center},
                                                        {"Right", TextAlignment::Right},
                                                        {"BottomLeft", TextAlignment::BottomLeft},
                                                        {"Bottom", TextAlignment::Bottom},
                                                        {"BottomRight", TextAlignment::BottomRight}});
        r.RegisterEnum<FontFace>("FontFace", {{"Body", FontFace::Body}, {"Display", FontFace::Display}});
        r.RegisterEnum<CanvasScaleMode>("CanvasScaleMode", {{"MatchWidthOrHeight", CanvasScaleMode::MatchWidthOrHeight},
                                                            {"Expand", CanvasScaleMode::Expand}});
        // A plain struct rather than a component, so it goes in as a record; Button holds a list
        // of these in its reflected m_onClick field.
        r.RegisterRecord<ClickBinding>("ClickBinding");
        r.RegisterComponent<Canvas>("Canvas");
        r.RegisterComponent<RectTransform>("RectTransform");
        r.RegisterComponent<UIGroup>("UIGroup");
        // Graphic has no entry of its own because it is abstract (Describe is pure virtual). Image
        // and Label call Graphic::Reflect, which lists the shared colour and raycast fields under
        // each of them.
        r.RegisterComponent<Image>("Image");
        r.RegisterComponent<Label>("Label");
        r.RegisterComponent<Button>("Button");
        r.RegisterComponent<UIParticleRenderer>("UIParticleRenderer");

        // Pop-up clips fade their panel through the UI group on the track's object.
        AnimationProperties::Register("GroupAlpha", [](GameObject& target, float value) {
            // Looked up on every call, so the callback holds no pointer that could outlive its
            // group. A target without a UIGroup is left unchanged.
            if (UIGroup* group = target.GetComponent<UIGroup>())
                group->SetAlpha(value);
        });
    }
}

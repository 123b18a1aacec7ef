#pragma once

#include "core/Event.h"
#include "core/MinMaxFloat.h"
#include "core/Poolable.h"
#include "engine/math/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Rect.h"

#include <string>
#include <vector>

namespace engine
{
    class Camera;
    class TextLabel;
}

/// The floating word that pops up where a projectile strikes an enemy: a pooled world-space label
/// that shows a random word, slightly tilted and offset, rises, fades out and goes back to the
/// pool. The rise and the fade run on game time, so the slow motion of a lethal hit slows them.
///
/// Seen through the main camera, the word keeps a readable size whatever the distance (its screen
/// height stays between two shares of the screen's) and stays inside the screen's safe area; a
/// headshot shows a word and colour of its own. A new word never covers one still showing: it
/// goes up above it, or, with no room left above, the older word ends at once.
class HeadshotText : public Vexa::Tools::Pool::Poolable
{
public:
    ~HeadshotText() override;

    /// Finds the label on its own object.
    void Awake() override;

    /// Shows a random word of `m_texts` at `_position` and animates it.
    void Setup(const engine::Vector3& _position);
    /// The same with `_text` instead of a random word.
    void Setup(const engine::Vector3& _position, const std::string& _text);
    /// A hit's word: from `m_headshotTexts` in the headshot colour for a headshot, from `m_texts`
    /// in the body colour otherwise.
    void SetupHit(const engine::Vector3& _position, bool _headshot);

    /// Keeps the word's size on screen within its range and the word inside the safe area.
    void LateUpdate() override;
    /// The word has gone back to the pool (or its scene): it no longer takes room on screen.
    void OnDisable() override;

    /// Whether the word is on screen, among the words a new one goes up above: from its setup
    /// until it goes back to the pool (or its scene).
    bool IsShowing() const { return m_showing; }

    /// Raised whenever a word pops up, so that what else is on screen can make room for it.
    static inline Vexa::Core::Event<> OnShown;

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        Vexa::Tools::Pool::Poolable::Reflect(b);
        b.Field("m_texts", &HeadshotText::m_texts);
        b.Field("m_xOffset", &HeadshotText::m_xOffset);
        b.Field("m_yOffset", &HeadshotText::m_yOffset);
        b.Field("m_zRotation", &HeadshotText::m_zRotation);
        b.Field("m_duration", &HeadshotText::m_duration);
        b.Field("m_yTranslation", &HeadshotText::m_yTranslation);
        b.Field("m_headshotTexts", &HeadshotText::m_headshotTexts);
        b.Field("m_bodyColor", &HeadshotText::m_bodyColor);
        b.Field("m_headshotColor", &HeadshotText::m_headshotColor);
        b.Field("m_minScreenHeight", &HeadshotText::m_minScreenHeight);
        b.Field("m_maxScreenHeight", &HeadshotText::m_maxScreenHeight);
    }

    /// Share of the screen's height that the word's line covers, at least and at most.
    float MinScreenHeight() const { return m_minScreenHeight; }
    float MaxScreenHeight() const { return m_maxScreenHeight; }

private:
    /// The word's upright box on screen, as seen by `_camera`; false when behind it or unsized.
    bool ScreenBox(const engine::Camera& _camera, engine::Rect& _box) const;
    /// Half the size on screen of the tilted word of line height `_pixels`, outline included.
    engine::Vector2 HalfExtent(float _pixels) const;
    /// Moves the word, at its depth, to where `_camera` sees it at `_screenPoint`.
    void MoveToScreenPoint(const engine::Camera& _camera, const engine::Vector2& _screenPoint);
    void Place(const engine::Vector3& _position);
    void ShowText(const std::string& _text);
    void Animate();
    void FitToScreen();
    /// Lifts the new word above the words still showing that it would cover; when that leaves
    /// the safe area, the new word stays where it is and the covered words end instead.
    void LiftAboveShowing();
    void StartShowing();
    void StopShowing();

    /// The words to choose from; without any, `Setup` warns and shows no word.
    std::vector<std::string> m_texts;
    /// Sideways offset. [Units: m] [Default: -0.1 to 0.1]
    Vexa::Types::MinMaxFloat m_xOffset{-0.1f, 0.1f};
    /// Upward offset of the start point. [Units: m] [Default: 0.5]
    float m_yOffset = 0.5f;
    /// Tilt about the z axis. [Units: degrees] [Default: -10 to 10]
    Vexa::Types::MinMaxFloat m_zRotation{-10.0f, 10.0f};
    /// Length of the whole animation. [Units: s] [Default: 1]
    float m_duration = 1.0f;
    /// How far the label rises. [Units: m] [Default: 1]
    float m_yTranslation = 1.0f;
    /// The words of a headshot; without any, a headshot draws from `m_texts`.
    std::vector<std::string> m_headshotTexts;
    /// [Default: gold (1, 0.82, 0.23)]
    engine::Color m_bodyColor{1.0f, 0.82f, 0.23f, 1.0f};
    /// [Default: red (1, 0.29, 0.23)]
    engine::Color m_headshotColor{1.0f, 0.29f, 0.23f, 1.0f};
    /// [Range: 0 to 1] [Default: 0.035]
    float m_minScreenHeight = 0.035f;
    /// [Range: 0 to 1] [Default: 0.075]
    float m_maxScreenHeight = 0.075f;
    engine::Ref<engine::TextLabel> m_text;
    /// The label's height as authored, the size the word has where the range allows. [Units: m]
    float m_authoredHeight = 0.0f;

    /// The words on screen, newest first: a list through the words themselves, so a hit
    /// allocates nothing.
    static inline HeadshotText* s_firstShowing = nullptr;
    HeadshotText* m_nextShowing = nullptr;
    HeadshotText* m_previousShowing = nullptr;
    bool m_showing = false;
};

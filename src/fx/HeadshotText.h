#pragma once

#include "core/MinMaxFloat.h"
#include "core/Poolable.h"
#include "engine/math/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>
#include <vector>

namespace engine
{
    class TextLabel;
}

/// The floating word that pops up where a projectile strikes an enemy: a pooled world-space label
/// that shows a random word, slightly tilted and offset, rises, fades out and goes back to the
/// pool. The rise and the fade run on game time, so the slow motion of a lethal hit slows them.
class HeadshotText : public Vexa::Tools::Pool::Poolable
{
public:
    /// Finds the label on its own object.
    void Awake() override;

    /// Shows a random word of `m_texts` at `_position` and animates it.
    void Setup(const engine::Vector3& _position);
    /// The same with `_text` instead of a random word.
    void Setup(const engine::Vector3& _position, const std::string& _text);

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
    }

private:
    void Place(const engine::Vector3& _position);
    void ShowText(const std::string& _text);
    void Animate();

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
    engine::Ref<engine::TextLabel> m_text;
};

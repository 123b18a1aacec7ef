#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    /// A line of text shown in the world at its object's placement, facing along the object's
    /// forward axis and centred on its origin. The renderer draws it; headless it only keeps its
    /// state. The alpha is the colour's alpha.
    class TextLabel final : public Component
    {
    public:
        const std::string& GetText() const { return m_text; }
        void SetText(std::string text) { m_text = std::move(text); }

        const Color& GetColor() const { return m_color; }
        void SetColor(const Color& color) { m_color = color; }

        /// Opacity. [Range: 0 to 1] [Default: 1]
        float GetAlpha() const { return m_color.a; }
        void SetAlpha(float alpha) { m_color.a = alpha; }

        /// Height of a line of text. [Units: m] [Default: 0.5]
        float GetFontSize() const { return m_fontSize; }
        void SetFontSize(float size) { m_fontSize = size; }

        /// Drawn in the display face (bold, rounded) instead of the body face. [Default: false]
        bool GetDisplayFace() const { return m_displayFace; }
        void SetDisplayFace(bool display) { m_displayFace = display; }
        /// Ring around the letters, its width a share of the line's height; width 0 or a
        /// transparent colour draws none. It fades with the text.
        void SetOutline(const Color& color, float width)
        {
            m_outlineColor = color;
            m_outlineWidth = width;
        }
        const Color& GetOutlineColor() const { return m_outlineColor; }
        float GetOutlineWidth() const { return m_outlineWidth; }

        static void Reflect(TypeBuilder<TextLabel>& b)
        {
            b.Field("m_text", &TextLabel::m_text).Field("m_color", &TextLabel::m_color).Field("m_fontSize", &TextLabel::m_fontSize);
            b.Field("m_displayFace", &TextLabel::m_displayFace);
            b.Field("m_outlineColor", &TextLabel::m_outlineColor);
            b.Field("m_outlineWidth", &TextLabel::m_outlineWidth);
        }

    private:
        std::string m_text;
        Color m_color = Color::White();
        float m_fontSize = 0.5f;
        bool m_displayFace = false;
        /// [Default: transparent, none]
        Color m_outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
        /// [Units: share of the line's height] [Default: 0]
        float m_outlineWidth = 0.0f;
    };
}

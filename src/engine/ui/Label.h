#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace engine
{
    /// Where a label's text sits inside its rectangle.
    enum class TextAlignment
    {
        TopLeft,
        Top,
        TopRight,
        Left,
        Center,
        Right,
        BottomLeft,
        Bottom,
        BottomRight,
    };

    /// A text label on the canvas: one or more lines of text in the label's colour, aligned inside
    /// its rectangle. Labels let pointer rays through unless told otherwise.
    class Label final : public Graphic
    {
    public:
        Label() { m_raycastTarget = false; }

        const std::string& GetText() const { return m_text; }
        void SetText(std::string text) { m_text = std::move(text); }
        float GetFontSize() const { return m_fontSize; }
        void SetFontSize(float size) { m_fontSize = size; }
        TextAlignment GetAlignment() const { return m_alignment; }
        void SetAlignment(TextAlignment alignment) { m_alignment = alignment; }

        bool Describe(UIDrawCommand& cmd, float pixelsPerUnit) const override;

        static void Reflect(TypeBuilder<Label>& b)
        {
            Graphic::Reflect(b);
            b.Field("m_text", &Label::m_text);
            b.Field("m_fontSize", &Label::m_fontSize);
            b.Field("m_alignment", &Label::m_alignment);
        }

    private:
        std::string m_text;
        /// Height of a line. [Units: canvas units] [Default: 64]
        float m_fontSize = 64.0f;
        TextAlignment m_alignment = TextAlignment::Center;
    };
}

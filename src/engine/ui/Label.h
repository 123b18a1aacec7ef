#pragma once

#include "engine/ui/Graphic.h"

#include <string>
#include <string_view>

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

    /// Which typeface a label is drawn in.
    enum class FontFace
    {
        /// DejaVu Sans: small text, the developer overlay.
        Body,
        /// A bold, rounded display face (Comfortaa Bold): titles, buttons, the level label. Where it
        /// is not installed the body face stands in.
        Display,
    };

    /// A text label on the canvas: one or more lines of text in the label's colour, aligned inside
    /// its rectangle, optionally ringed by an outline and lifted by a drop shadow so that it reads
    /// on any background. Labels let pointer rays through unless told otherwise.
    class Label final : public Graphic
    {
    public:
        Label() { m_raycastTarget = false; }

        const std::string& GetText() const { return m_text; }
        /// Copies `text` into the label's own, which keeps its room from one text to the next.
        void SetText(std::string_view text) { m_text.assign(text); }
        /// Room for a line the game writes in play in place of the content's text (a title, a count).
        void MakeRoom() override
        {
            constexpr size_t c_TextRoom = 48;
            m_text.reserve(c_TextRoom);
        }
        float GetFontSize() const { return m_fontSize; }
        void SetFontSize(float size) { m_fontSize = size; }
        TextAlignment GetAlignment() const { return m_alignment; }
        void SetAlignment(TextAlignment alignment) { m_alignment = alignment; }
        FontFace GetFont() const { return m_font; }
        void SetFont(FontFace font) { m_font = font; }
        /// Ring around every glyph; width 0 or a transparent colour draws none.
        void SetOutline(const Color& color, float width)
        {
            m_outlineColor = color;
            m_outlineWidth = width;
        }
        const Color& GetOutlineColor() const { return m_outlineColor; }
        float GetOutlineWidth() const { return m_outlineWidth; }
        /// Copy of the text (and its outline) behind it, moved by `offset` (y up).
        void SetShadow(const Color& color, const Vector2& offset)
        {
            m_shadowColor = color;
            m_shadowOffset = offset;
        }

        bool Describe(UIDrawCommand& cmd, float pixelsPerUnit) const override;

        static void Reflect(TypeBuilder<Label>& b)
        {
            Graphic::Reflect(b);
            b.Field("m_text", &Label::m_text);
            b.Field("m_fontSize", &Label::m_fontSize);
            b.Field("m_alignment", &Label::m_alignment);
            b.Field("m_font", &Label::m_font);
            b.Field("m_outlineColor", &Label::m_outlineColor);
            b.Field("m_outlineWidth", &Label::m_outlineWidth);
            b.Field("m_shadowColor", &Label::m_shadowColor);
            b.Field("m_shadowOffset", &Label::m_shadowOffset);
        }

    private:
        std::string m_text;
        /// Height of a line. [Units: canvas units] [Default: 64]
        float m_fontSize = 64.0f;
        TextAlignment m_alignment = TextAlignment::Center;
        FontFace m_font = FontFace::Body;
        /// [Default: transparent, none]
        Color m_outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
        /// [Units: canvas units] [Default: 0]
        float m_outlineWidth = 0.0f;
        /// [Default: transparent, none]
        Color m_shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
        /// [Units: canvas units] [Default: (0, 0)]
        Vector2 m_shadowOffset{0.0f, 0.0f};
    };
}

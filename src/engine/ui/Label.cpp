/*
 * Turns a label's text and style into a draw command, scaling canvas units to pixels.
 */
#include "engine/ui/Label.h"

#include "engine/ui/UIDrawCommand.h"

namespace engine
{
    bool Label::Describe(UIDrawCommand& cmd, float pixelsPerUnit) const
    {
        if (m_text.empty())
            return false;
        cmd.Type = UIDrawCommand::Kind::Text;
        // Points at the label's own string, so the command must not outlive the label.
        cmd.Text = &m_text;
        cmd.FontSize = m_fontSize * pixelsPerUnit;
        cmd.Alignment = m_alignment;
        cmd.Font = m_font;
        // The outline and shadow fade with the text itself.
        const float own = TintedColor().a;
        // Dividing out the label's own alpha leaves the fade applied on top: 0.25 / 0.5 = 0.5. The
        // caller must set cmd.Tint first.
        const float fade = own > 0.0f ? cmd.Tint.a / own : 0.0f;
        if (m_outlineWidth > 0.0f && m_outlineColor.a > 0.0f)
        {
            cmd.OutlineColor = m_outlineColor;
            cmd.OutlineColor.a *= fade;
            cmd.OutlineWidth = m_outlineWidth * pixelsPerUnit;
        }
        if (m_shadowColor.a > 0.0f)
        {
            cmd.ShadowColor = m_shadowColor;
            cmd.ShadowColor.a *= fade;
            cmd.ShadowOffset = m_shadowOffset * pixelsPerUnit;
        }
        return true;
    }
}

#include "engine/ui/Label.h"

#include "engine/ui/UIDrawCommand.h"

namespace engine
{
    bool Label::Describe(UIDrawCommand& cmd, float pixelsPerUnit) const
    {
        if (m_text.empty())
            return false;
        cmd.Type = UIDrawCommand::Kind::Text;
        cmd.Text = &m_text;
        cmd.FontSize = m_fontSize * pixelsPerUnit;
        cmd.Alignment = m_alignment;
        return true;
    }
}

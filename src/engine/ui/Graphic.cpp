/*
 * Supplies what drawable types share: the tinted colour, a cached layout rectangle and a
 * rectangular hit test.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine
{
    Color Graphic::TintedColor() const
    {
        // Channel by channel: a red of 0.5 under a tint of 0.78 gives 0.39.
        return {m_color.r * m_tint.r, m_color.g * m_tint.g, m_color.b * m_tint.b, m_color.a * m_tint.a};
    }

    RectTransform* Graphic::GetRectTransform() const
    {
        if (!m_rectTransform)
            m_rectTransform = GetGameObject().GetComponent<RectTransform>();
        return m_rectTransform.Get();
    }

    bool Graphic::HitTest(const Vector2& screenPoint) const
    {
        const RectTransform* rt = GetRectTransform();
        return rt && rt->ContainsScreenPoint(screenPoint);
    }
}

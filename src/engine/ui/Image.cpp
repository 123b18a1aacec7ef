#include "engine/ui/Image.h"

#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDrawCommand.h"

#include <cmath>

namespace engine
{
    void Image::SetFillAmount(float amount)
    {
        // A share of nothing (0 of 0 enemies) is no fill rather than a value that is not a number.
        m_fillAmount = std::isnan(amount) ? 0.0f : math::Clamp01(amount);
    }

    bool Image::Describe(UIDrawCommand& cmd, float pixelsPerUnit) const
    {
        if (m_type == ImageType::Filled && m_fillAmount <= 0.0f)
            return false;
        cmd.Type = UIDrawCommand::Kind::Image;
        cmd.Shape = m_shape;
        cmd.CornerRadius = m_cornerRadius * pixelsPerUnit;
        cmd.Fill = m_type;
        cmd.Method = m_fillMethod;
        cmd.FillOrigin = m_fillOrigin;
        cmd.FillAmount = m_fillAmount;
        return true;
    }

    bool Image::HitTest(const Vector2& screenPoint) const
    {
        const RectTransform* rt = GetRectTransform();
        if (!rt)
            return false;
        if (m_shape != ImageShape::Circle)
            return rt->ContainsScreenPoint(screenPoint);
        // A circle takes only the presses inside its ellipse, not the rectangle's corners.
        const Rect& r = rt->GetRect();
        if (r.width <= 0.0f || r.height <= 0.0f)
            return false;
        const Vector2 p = rt->ScreenToLocal(screenPoint);
        const Vector2 c = r.Center();
        const float dx = (p.x - c.x) / (r.width * 0.5f);
        const float dy = (p.y - c.y) / (r.height * 0.5f);
        return std::isfinite(dx) && std::isfinite(dy) && dx * dx + dy * dy <= 1.0f;
    }
}

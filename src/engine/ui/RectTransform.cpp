/*
 * Layout runs in two steps: the setters store anchors, pivot, offset and size delta, and
 * ApplyLayout later turns them into a pivot-relative rectangle and a pivot position in the
 * Transform. Parents must be laid out before children, since each rectangle derives from its
 * parent's. The screen queries combine that stored rectangle with the Transform's matrices, so
 * setter changes stay invisible to them until the next layout.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    void RectTransform::SetFixed(const Vector2& anchor, const Vector2& size, const Vector2& anchoredPosition)
    {
        // With both anchors at one point the anchor span is zero, so the size delta is the whole
        // size. The pivot keeps its earlier value.
        m_anchorMin = anchor;
        m_anchorMax = anchor;
        m_sizeDelta = size;
        m_anchoredPosition = anchoredPosition;
    }

    void RectTransform::SetStretch(const Vector2& anchorMin, const Vector2& anchorMax, float inset)
    {
        m_anchorMin = anchorMin;
        m_anchorMax = anchorMax;
        m_pivot = Vector2(0.5f);
        m_anchoredPosition = Vector2(0.0f);
        // The delta is added to the anchor span: an inset of 10 gives -20, so a span of 300
        // becomes 280, losing 10 on each side of the centred pivot.
        m_sizeDelta = Vector2(-2.0f * inset);
    }

    void RectTransform::ApplyLayout(const Rect& parentRect)
    {
        const Vector2 parentMin = parentRect.Min();
        const Vector2 parentSize = parentRect.Size();
        const Vector2 anchorMinPoint = parentMin + m_anchorMin * parentSize;
        const Vector2 anchorMaxPoint = parentMin + m_anchorMax * parentSize;
        // For a parent from x = -200 with width 400, anchors 0 and 1, delta -20, pivot 0.5 and no
        // offset, the width is 380, the pivot lands at 0 and the rectangle starts at -190.
        const Vector2 size = (anchorMaxPoint - anchorMinPoint) + m_sizeDelta;
        const Vector2 pivotPoint = anchorMinPoint + (anchorMaxPoint - anchorMinPoint) * m_pivot + m_anchoredPosition;
        m_rect = Rect(-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y);

        // Only a real change touches the Transform, so a still layout leaves world matrices cached.
        Transform& t = GetTransform();
        const Vector3& current = t.GetLocalPosition();
        if (current.x != pivotPoint.x || current.y != pivotPoint.y)
            t.SetLocalPosition(Vector3(pivotPoint.x, pivotPoint.y, current.z));
    }

    Rect RectTransform::GetScreenRect() const
    {
        const Transform& t = GetTransform();
        const Vector2 lo = m_rect.Min();
        const Vector2 hi = m_rect.Max();
        const Vector3 corners[4] = {t.TransformPoint({lo.x, lo.y, 0.0f}), t.TransformPoint({lo.x, hi.y, 0.0f}),
                                    t.TransformPoint({hi.x, hi.y, 0.0f}), t.TransformPoint({hi.x, lo.y, 0.0f})};
        Vector2 min(corners[0]);
        Vector2 max(corners[0]);
        for (const Vector3& c : corners)
        {
            min = glm::min(min, Vector2(c));
            max = glm::max(max, Vector2(c));
        }
        return Rect::MinMax(min, max);
    }

    Vector2 RectTransform::ScreenToLocal(const Vector2& screenPoint) const
    {
        return Vector2(GetTransform().InverseTransformPoint(Vector3(screenPoint, 0.0f)));
    }

    bool RectTransform::ContainsScreenPoint(const Vector2& screenPoint) const
    {
        const Vector2 p = ScreenToLocal(screenPoint);
        // A collapsed scale gives no finite point: nothing is inside.
        return std::isfinite(p.x) && std::isfinite(p.y) && m_rect.Contains(p);
    }
}

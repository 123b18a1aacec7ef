#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Rect.h"

namespace engine
{
    /// The layout rectangle of a UI object, beside its Transform. Anchors are fractions of the
    /// parent's rectangle (0 = left or bottom edge, 1 = right or top edge); the pivot is a fraction
    /// of the object's own rectangle; the anchored position is the pivot's offset from the anchor
    /// reference point and the size delta what the rectangle adds to the distance between its
    /// anchors, both in canvas units.
    ///
    /// The canvas layout pass owns the x and y of the Transform's local position: it places the
    /// pivot there, in the parent's units, so that the world position of a UI object is its pivot in
    /// screen pixels. Scale and rotation stay the Transform's and scale about the pivot.
    class RectTransform final : public Component
    {
    public:
        const Vector2& GetAnchorMin() const { return m_anchorMin; }
        const Vector2& GetAnchorMax() const { return m_anchorMax; }
        const Vector2& GetPivot() const { return m_pivot; }
        const Vector2& GetAnchoredPosition() const { return m_anchoredPosition; }
        const Vector2& GetSizeDelta() const { return m_sizeDelta; }
        void SetAnchorMin(const Vector2& v) { m_anchorMin = v; }
        void SetAnchorMax(const Vector2& v) { m_anchorMax = v; }
        void SetPivot(const Vector2& v) { m_pivot = v; }
        void SetAnchoredPosition(const Vector2& v) { m_anchoredPosition = v; }
        void SetSizeDelta(const Vector2& v) { m_sizeDelta = v; }
        /// Anchors both corners at one point of the parent and gives the rectangle a fixed size.
        void SetFixed(const Vector2& anchor, const Vector2& size, const Vector2& anchoredPosition = Vector2(0.0f));
        /// Stretches over the parent between the anchors, inset by `inset` on every side.
        void SetStretch(const Vector2& anchorMin = Vector2(0.0f), const Vector2& anchorMax = Vector2(1.0f), float inset = 0.0f);

        /// The rectangle in its own units, relative to the pivot (as of the last layout pass).
        const Rect& GetRect() const { return m_rect; }
        /// The rectangle on screen: pixels, bottom-left origin (as of the last layout pass; rotated
        /// rectangles give their bounding box).
        Rect GetScreenRect() const;
        /// True when the screen point lies inside the rectangle (rotation and scale included).
        bool ContainsScreenPoint(const Vector2& screenPoint) const;
        /// A screen point expressed in the rectangle's own units, relative to its pivot.
        Vector2 ScreenToLocal(const Vector2& screenPoint) const;

        /// Places the rectangle inside `parentRect` (the parent's units, relative to the parent's pivot)
        /// and writes the pivot into the Transform. Called by the layout pass.
        void ApplyLayout(const Rect& parentRect);
        /// Sets the rectangle directly (the canvas root, which the screen sizes).
        void SetComputedRect(const Rect& rect) { m_rect = rect; }

        static void Reflect(TypeBuilder<RectTransform>& b)
        {
            b.Field("m_anchorMin", &RectTransform::m_anchorMin);
            b.Field("m_anchorMax", &RectTransform::m_anchorMax);
            b.Field("m_pivot", &RectTransform::m_pivot);
            b.Field("m_anchoredPosition", &RectTransform::m_anchoredPosition);
            b.Field("m_sizeDelta", &RectTransform::m_sizeDelta);
        }

    private:
        /// [Default: (0.5, 0.5)]
        Vector2 m_anchorMin{0.5f};
        /// [Default: (0.5, 0.5)]
        Vector2 m_anchorMax{0.5f};
        /// [Default: (0.5, 0.5)]
        Vector2 m_pivot{0.5f};
        /// [Units: canvas units] [Default: (0, 0)]
        Vector2 m_anchoredPosition{0.0f};
        /// [Units: canvas units] [Default: (100, 100)]
        Vector2 m_sizeDelta{100.0f};
        Rect m_rect;
    };
}

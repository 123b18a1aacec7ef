#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class RectTransform;
    struct UIDrawCommand;

    /// Base of what a canvas draws (images, labels): a colour, a tint that controls such as buttons
    /// set (multiplied into the colour), and whether pointer rays can hit it. Draws inside the
    /// RectTransform of its object.
    class Graphic : public Component
    {
    public:
        const Color& GetColor() const { return m_color; }
        void SetColor(const Color& color) { m_color = color; }
        /// Multiplier set by a control on top of the colour (pressed or disabled look).
        const Color& GetTint() const { return m_tint; }
        void SetTint(const Color& tint) { m_tint = tint; }
        /// The colour as drawn before group alpha: colour times tint.
        Color TintedColor() const;

        bool IsRaycastTarget() const { return m_raycastTarget; }
        void SetRaycastTarget(bool target) { m_raycastTarget = target; }

        /// The layout rectangle of the object, or nullptr.
        RectTransform* GetRectTransform() const;
        /// True when a pointer ray at the screen point hits the graphic's shape.
        virtual bool HitTest(const Vector2& screenPoint) const;
        /// Fills in what the graphic draws (the type's own part of `cmd`); false when there is
        /// nothing to draw. `pixelsPerUnit` turns canvas units into pixels.
        virtual bool Describe(UIDrawCommand& cmd, float pixelsPerUnit) const = 0;

        template <class T>
        static void Reflect(TypeBuilder<T>& b)
        {
            b.Field("m_color", &Graphic::m_color);
            b.Field("m_raycastTarget", &Graphic::m_raycastTarget);
        }

    protected:
        /// [Default: white]
        Color m_color = Color::White();
        /// [Default: true for images, false for labels]
        bool m_raycastTarget = true;
        Color m_tint = Color::White();

    private:
        // Looked up once; a rectangle added later is found on the next ask.
        mutable Ref<RectTransform> m_rectTransform;
    };
}

#pragma once

#include "engine/ui/Graphic.h"

namespace engine
{
    /// The outline an image fills.
    enum class ImageShape
    {
        Rectangle,
        RoundedRectangle,
        Circle,
    };

    /// Whether an image is drawn whole or cut by its fill amount.
    enum class ImageType
    {
        Simple,
        Filled,
    };

    /// How a filled image grows with its fill amount.
    enum class FillMethod
    {
        Horizontal,
        Vertical,
        Radial360,
    };

    /// A flat coloured shape inside its layout rectangle: a rectangle, a rounded rectangle or a
    /// circle (an ellipse in a rectangle that is not square), whole or cut by a fill amount.
    class Image final : public Graphic
    {
    public:
        ImageShape GetShape() const { return m_shape; }
        void SetShape(ImageShape shape) { m_shape = shape; }
        float GetCornerRadius() const { return m_cornerRadius; }
        void SetCornerRadius(float radius) { m_cornerRadius = radius; }
        ImageType GetType() const { return m_type; }
        void SetType(ImageType type) { m_type = type; }
        FillMethod GetFillMethod() const { return m_fillMethod; }
        void SetFillMethod(FillMethod method) { m_fillMethod = method; }
        /// 0 fills from the left (horizontal), the bottom (vertical) or the top (radial, clockwise);
        /// 1 from the opposite side. [Default: 0]
        int GetFillOrigin() const { return m_fillOrigin; }
        void SetFillOrigin(int origin) { m_fillOrigin = origin; }
        /// Share of the shape drawn when filled. [Range: 0 to 1] [Default: 1]
        float GetFillAmount() const { return m_fillAmount; }
        void SetFillAmount(float amount);

        bool HitTest(const Vector2& screenPoint) const override;
        bool Describe(UIDrawCommand& cmd, float pixelsPerUnit) const override;

        static void Reflect(TypeBuilder<Image>& b)
        {
            Graphic::Reflect(b);
            b.Field("m_shape", &Image::m_shape);
            b.Field("m_cornerRadius", &Image::m_cornerRadius);
            b.Field("m_type", &Image::m_type);
            b.Field("m_fillMethod", &Image::m_fillMethod);
            b.Field("m_fillOrigin", &Image::m_fillOrigin);
            b.Field("m_fillAmount", &Image::m_fillAmount);
        }

    private:
        ImageShape m_shape = ImageShape::Rectangle;
        /// Corner radius of a rounded rectangle. [Units: canvas units] [Default: 24]
        float m_cornerRadius = 24.0f;
        ImageType m_type = ImageType::Simple;
        FillMethod m_fillMethod = FillMethod::Horizontal;
        int m_fillOrigin = 0;
        float m_fillAmount = 1.0f;
    };
}

#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class RectTransform;

    /// How a canvas turns the screen size into its scale factor.
    enum class CanvasScaleMode
    {
        /// The width ratio and the height ratio blended in log space by `m_matchWidthOrHeight`.
        MatchWidthOrHeight,
        /// The smaller of the two ratios: the reference rectangle always fits inside the screen, and
        /// the canvas gains width on a wide screen and height on a tall one.
        Expand,
    };

    /// The root of a screen-space UI tree. Its layout is authored at a reference resolution (1080 x
    /// 1920 by default, a 9:16 portrait phone) and scaled to the real screen. With
    /// `MatchWidthOrHeight` the scale factor blends the width ratio and the height ratio in log space
    /// by `m_matchWidthOrHeight` (0 = width decides, 1 = height decides). With `Expand` the shorter
    /// side decides, so a layout that fits the reference rectangle fits every screen shape: anchored
    /// to the edges, its parts spread apart on a wide desktop window and on a tall phone alike.
    ///
    /// The canvas object is sized to the whole screen each layout pass: its Transform sits at the
    /// screen centre with the scale factor as its scale, so world positions below it are screen
    /// pixels. Keep a canvas at the root of the scene (or under an untransformed parent). Canvases
    /// draw by ascending `m_sortOrder`, then in order of creation; a canvas inside another one is
    /// part of the outer tree.
    class Canvas final : public Component
    {
    public:
        /// [Units: px] [Default: (1080, 1920)]
        const Vector2& GetReferenceResolution() const { return m_referenceResolution; }
        void SetReferenceResolution(const Vector2& resolution) { m_referenceResolution = resolution; }
        /// [Range: 0 to 1] [Default: 0]
        float GetMatchWidthOrHeight() const { return m_matchWidthOrHeight; }
        void SetMatchWidthOrHeight(float match) { m_matchWidthOrHeight = match; }
        /// [Default: MatchWidthOrHeight]
        CanvasScaleMode GetScaleMode() const { return m_scaleMode; }
        void SetScaleMode(CanvasScaleMode mode) { m_scaleMode = mode; }
        int GetSortOrder() const { return m_sortOrder; }
        void SetSortOrder(int order) { m_sortOrder = order; }

        /// Pixels per canvas unit for a screen of `width` x `height` pixels.
        float ScaleFactorFor(int width, int height) const;
        /// Pixels per canvas unit as of the last layout pass.
        float GetScaleFactor() const { return m_scaleFactor; }
        /// The layout rectangle of the canvas object (added on creation when missing).
        RectTransform* GetRectTransform() const;

        /// Sizes the canvas to the screen; called by the layout pass.
        void FitToScreen(int width, int height);

        void Awake() override;
        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<Canvas>& b)
        {
            b.Field("m_referenceResolution", &Canvas::m_referenceResolution);
            b.Field("m_matchWidthOrHeight", &Canvas::m_matchWidthOrHeight);
            b.Field("m_scaleMode", &Canvas::m_scaleMode);
            b.Field("m_sortOrder", &Canvas::m_sortOrder);
        }

    private:
        Vector2 m_referenceResolution{1080.0f, 1920.0f};
        float m_matchWidthOrHeight = 0.0f;
        CanvasScaleMode m_scaleMode = CanvasScaleMode::MatchWidthOrHeight;
        int m_sortOrder = 0;
        float m_scaleFactor = 1.0f;
    };
}

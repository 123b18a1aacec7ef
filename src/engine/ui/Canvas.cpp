/*
 * Sizes a canvas to the screen and keeps it listed with the UI system while it is enabled.
 * FitToScreen takes the pixels per canvas unit from ScaleFactorFor, stores them, and derives both
 * the Transform and the layout rectangle from that one factor. Awake adds the RectTransform that
 * FitToScreen fills in.
 */
#include "engine/ui/Canvas.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    float Canvas::ScaleFactorFor(int width, int height) const
    {
        // A screen or reference without area would give zero or undefined ratios; 1 keeps the
        // divisions in FitToScreen finite.
        if (width <= 0 || height <= 0 || m_referenceResolution.x <= 0.0f || m_referenceResolution.y <= 0.0f)
            return 1.0f;
        const float widthRatio = static_cast<float>(width) / m_referenceResolution.x;
        const float heightRatio = static_cast<float>(height) / m_referenceResolution.y;
        if (m_scaleMode == CanvasScaleMode::Expand)
            return std::min(widthRatio, heightRatio);
        // In log space opposite ratios cancel out: 2 and 0.5 at a match of 0.5 give 2^0 = 1, where
        // a plain average would give 1.25.
        const float logWidth = std::log2(widthRatio);
        const float logHeight = std::log2(heightRatio);
        return std::exp2(math::LerpUnclamped(logWidth, logHeight, math::Clamp01(m_matchWidthOrHeight)));
    }

    RectTransform* Canvas::GetRectTransform() const { return GetGameObject().GetComponent<RectTransform>(); }

    void Canvas::FitToScreen(int width, int height)
    {
        m_scaleFactor = ScaleFactorFor(width, height);
        const float w = static_cast<float>(std::max(width, 0));
        const float h = static_cast<float>(std::max(height, 0));
        Transform& t = GetTransform();
        const Vector3 position(w * 0.5f, h * 0.5f, 0.0f);
        const Vector3 scale(m_scaleFactor, m_scaleFactor, 1.0f);
        if (t.GetPosition() != position)
            t.SetPosition(position);
        if (t.GetLocalScale() != scale)
            t.SetLocalScale(scale);
        if (RectTransform* rt = GetRectTransform())
        {
            // Pixels back to canvas units: 540 x 960 at factor 0.5 gives 1080 x 1920, so x runs
            // from -540 to 540 around the centred pivot.
            const Vector2 size(w / m_scaleFactor, h / m_scaleFactor);
            rt->SetPivot(Vector2(0.5f));
            rt->SetComputedRect(Rect(-size.x * 0.5f, -size.y * 0.5f, size.x, size.y));
        }
    }

    void Canvas::Awake()
    {
        if (!GetRectTransform())
            GetGameObject().AddComponent<RectTransform>();
    }

    void Canvas::OnEnable() { Engine::Get().GetSystem<UISystem>().AddCanvas(*this); }

    void Canvas::OnDisable()
    {
        // FindSystem: a canvas going down with the engine must not create the system again.
        if (!Engine::Exists())
            return;
        if (UISystem* ui = Engine::Get().FindSystem<UISystem>())
            ui->RemoveCanvas(*this);
    }
}

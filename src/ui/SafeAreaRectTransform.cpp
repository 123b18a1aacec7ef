/*
 * Polls the screen each frame and, when something has changed, turns the safe area from pixels
 * into the panel's anchors, which are fractions of the screen. The last values seen are kept, so
 * an unchanged frame costs only the comparison.
 */
#include "ui/SafeAreaRectTransform.h"

#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace Vexa::UI
{
    void SafeAreaRectTransform::Start() { LookForChanges(); }

    void SafeAreaRectTransform::Update() { LookForChanges(); }

    engine::RectTransform* SafeAreaRectTransform::GetPanel()
    {
        // `ApplySafeArea` is public and may be called before `Start`, so the lookup happens here
        // and is repeated while the reference is empty.
        if (!m_panel)
            m_panel = GetComponent<engine::RectTransform>();
        return m_panel.Get();
    }

    void SafeAreaRectTransform::LookForChanges()
    {
        const engine::Rect safeArea = engine::Screen::SafeArea();
        const int width = engine::Screen::Width();
        const int height = engine::Screen::Height();
        const engine::ScreenOrientation orientation = engine::Screen::Orientation();
        if (safeArea == m_lastSafeArea && width == m_lastScreenSize.Width && height == m_lastScreenSize.Height &&
            orientation == m_lastOrientation)
            return;
        m_lastScreenSize = {width, height};
        m_lastOrientation = orientation;
        // This call stores the rectangle itself, even one it rejects, so a rejected rectangle is
        // not tried again until one of the compared values changes.
        ApplySafeArea(safeArea);
    }

    void SafeAreaRectTransform::ApplySafeArea(const engine::Rect& r)
    {
        m_lastSafeArea = r;
        const int width = engine::Screen::Width();
        const int height = engine::Screen::Height();
        // Both sizes are divisors below.
        if (width <= 0 || height <= 0)
            return;
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        // On a 1000 x 2000 screen, a safe area at (0, 100) of 1000 x 1800 gives anchors (0, 0.05)
        // and (1, 0.95).
        const engine::Vector2 anchorMin(r.x / w, r.y / h);
        const engine::Vector2 anchorMax((r.x + r.width) / w, (r.y + r.height) / h);
        // Written as "at least 0" so that a result that is not a number fails too.
        const bool valid = anchorMin.x >= 0.0f && anchorMin.y >= 0.0f && anchorMax.x >= 0.0f && anchorMax.y >= 0.0f;
        // One bad component rejects the whole rectangle, and the panel keeps its previous anchors.
        if (!valid)
            return;
        if (engine::RectTransform* panel = GetPanel())
        {
            panel->SetAnchorMin(anchorMin);
            panel->SetAnchorMax(anchorMax);
        }
    }
}

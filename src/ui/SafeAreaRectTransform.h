#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Rect.h"
#include "engine/ui/ScreenOrientation.h"

namespace engine
{
    class RectTransform;
}

namespace Vexa::UI
{
    /// Fits the panel on its own object to the screen's safe area (the part not covered by notches
    /// and rounded corners), before the first frame and again in every frame in which the safe
    /// area, the screen size or the orientation has changed. Only the anchors move; the panel's
    /// offsets from its anchors stay as authored.
    class SafeAreaRectTransform : public engine::Behaviour
    {
    public:
        /// Two whole numbers of pixels.
        struct ScreenSize
        {
            int Width = 0;
            int Height = 0;
        };

        void Start() override;
        void Update() override;

        /// Refits the panel when the safe area, the screen size or the orientation changed.
        void LookForChanges();
        /// Sets the panel's anchors from `r` (screen pixels); stores `r` even when nothing applies.
        void ApplySafeArea(const engine::Rect& r);
        /// The layout rectangle on this object, fetched on first use.
        engine::RectTransform* GetPanel();

        const engine::Rect& LastSafeArea() const { return m_lastSafeArea; }
        const ScreenSize& LastScreenSize() const { return m_lastScreenSize; }
        engine::ScreenOrientation LastOrientation() const { return m_lastOrientation; }

        static void Reflect(engine::TypeBuilder<SafeAreaRectTransform>& b) { (void)b; }

    private:
        engine::Ref<engine::RectTransform> m_panel;
        engine::Rect m_lastSafeArea{0.0f, 0.0f, 0.0f, 0.0f};
        ScreenSize m_lastScreenSize;
        engine::ScreenOrientation m_lastOrientation = engine::ScreenOrientation::AutoRotation;
    };
}

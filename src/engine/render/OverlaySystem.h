#pragma once

#include "engine/math/Math.h"
#include "engine/render/GuiStyle.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UIDrawCommand.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine
{
    /// The running engine's developer overlay and markers, behind `Gui` and `Gizmos`: their
    /// handlers, and what the last pass placed.
    class OverlaySystem final : public EngineSystem
    {
    public:
        /// One label of a pass, as placed (top-left origin).
        struct PlacedLabel
        {
            Rect Area;
            std::string Text;
            GuiStyle Style;
        };
        /// One marker sphere of a camera drawing.
        struct PlacedSphere
        {
            Vector3 Center{0.0f};
            float Radius = 0.0f;
            Color Tint;
        };

        int AddGuiHandler(std::function<void()> handler);
        int AddGizmoDrawer(std::function<void()> drawer);
        void Remove(int id);

        /// Runs the GUI handlers for a screen of `screenWidth` x `screenHeight` pixels and returns
        /// the labels as canvas draw commands (bottom-left origin). Valid until the next pass.
        const std::vector<UIDrawCommand>& RunGuiPass(int screenWidth, int screenHeight);
        /// Labels of the last GUI pass.
        const std::vector<PlacedLabel>& Labels() const { return m_labels; }
        void PlaceLabel(const Rect& area, std::string_view text, const GuiStyle& style);

        bool GizmosEnabled() const { return m_gizmosEnabled; }
        void SetGizmosEnabled(bool enabled) { m_gizmosEnabled = enabled; }
        void SetGizmoColor(const Color& color) { m_gizmoColor = color; }
        /// Runs the gizmo drawers (when enabled) and returns their spheres. Valid until the next run.
        const std::vector<PlacedSphere>& RunGizmoPass();
        void PlaceSphere(const Vector3& center, float radius);

    private:
        std::vector<std::pair<int, std::function<void()>>> m_guiHandlers;
        std::vector<std::pair<int, std::function<void()>>> m_gizmoDrawers;
        int m_nextId = 1;
        bool m_inGuiPass = false;
        bool m_inGizmoPass = false;
        std::vector<PlacedLabel> m_labels;
        std::vector<UIDrawCommand> m_commands;
        bool m_gizmosEnabled = false;
        Color m_gizmoColor = Color::White();
        std::vector<PlacedSphere> m_spheres;
    };
}

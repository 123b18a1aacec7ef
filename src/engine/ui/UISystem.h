#pragma once

#include "engine/input/PointerEvent.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UIDrawCommand.h"

#include <array>
#include <vector>

namespace engine
{
    class Canvas;
    class Component;
    class GameObject;
    class Graphic;
    class PointerClickHandler;
    class RectTransform;

    /// The engine-wide UI: the enabled canvases, their layout pass, the pointer router and the draw
    /// list. Created on first use (the first canvas that wakes).
    ///
    /// Each frame it routes the frame's pointer events in the Input stage (order `c_RouteOrder`,
    /// after `Input` has taken over the queue) and lays the canvases out after the cameras (stage
    /// Cameras, order `c_LayoutOrder`), which also rebuilds the draw list for the renderer.
    ///
    /// Routing: a ray at a screen point hits the topmost graphic (last drawn) that is a raycast
    /// target and whose groups all block rays. The control that owns the hit is the nearest
    /// `PointerClickHandler` at or above the graphic's object. A press on an interactable control
    /// (its own flag and every group above it) arms it; the release on the same control, still
    /// interactable, is a click. A press that hits any blocking graphic belongs to the UI, not to
    /// the game.
    class UISystem final : public EngineSystem
    {
    public:
        static constexpr int c_RouteOrder = 0;
        static constexpr int c_LayoutOrder = 1000;
        /// Pointers tracked at once (mouse or fingers 0 to 9).
        static constexpr int c_MaxPointers = 10;

        UISystem();
        ~UISystem() override;

        void AddCanvas(Canvas& canvas);
        void RemoveCanvas(Canvas& canvas);

        /// Lays every canvas out for the current screen and rebuilds the draw list and the ray targets.
        void UpdateLayout();
        /// Lays the canvases out and handles one pointer event.
        void Route(const PointerEvent& event);
        /// Routes the current frame's events (the Input stage callback).
        void RouteFrameEvents();

        /// The topmost graphic that a ray at the point hits, or nullptr (current layout).
        Graphic* Raycast(const Vector2& screenPoint) const;
        /// The interactable control a click at the point would reach, or nullptr.
        Component* FindClickTarget(const Vector2& screenPoint) const;
        /// Whether the last press of the primary pointer hit the UI.
        bool PrimaryPressTaken() const { return m_primaryPressTaken; }

        const std::vector<UIDrawCommand>& DrawList() const { return m_drawList; }

    private:
        struct Target
        {
            Graphic* Source;
            bool Blocks;
        };
        struct Press
        {
            Ref<Component> Handler;
            Vector2 Position{0.0f};
            bool Down = false;
        };

        void LayoutNode(GameObject& go, const Rect& parentRect, float alpha, bool blocks, bool isRoot);
        void Emit(const Graphic& graphic, const RectTransform& rt, float alpha);
        /// Whether the router looks at the event at all (presses and releases of tracked pointers).
        static bool Routes(const PointerEvent& event);
        /// Handles an event against the current layout; true when it delivered a click.
        bool RouteLaidOut(const PointerEvent& event);
        static PointerClickHandler* HandlerFor(Component& c);
        Component* HandlerAbove(const Graphic& hit) const;
        static bool Accepts(Component& handler);

        std::vector<Ref<Canvas>> m_canvases;
        std::vector<Canvas*> m_sorted;
        std::vector<Canvas*> m_sortScratch;
        std::vector<Target> m_targets;
        std::vector<UIDrawCommand> m_drawList;
        std::array<Press, c_MaxPointers> m_presses;
        bool m_primaryPressTaken = false;
        int m_routeCallback = 0;
        int m_layoutCallback = 0;
    };
}

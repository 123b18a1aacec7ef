/*
 * Each layout pass walks the active canvases depth first and builds two lists in drawing order:
 * ray targets and draw commands. Pointer events are then resolved against the targets, searched
 * from the back so that the frontmost graphic wins, and climb from the hit graphic to a click
 * handler. A press arms that handler in its pointer's slot, and a release clicks it only if it
 * resolves to the same handler. Routing therefore needs a current layout first; the pass at the
 * Cameras stage refreshes both lists after the events were handled.
 */
#include "engine/ui/UISystem.h"

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIGroup.h"
#include "engine/scene/StableSort.h"

#include <algorithm>
#include <typeinfo>

namespace engine
{
    UISystem::UISystem()
    {
        // A starting capacity, not a limit; clearing the lists each pass keeps the storage for
        // reuse.
        m_targets.reserve(128);
        m_drawList.reserve(128);
        Engine& engine = Engine::Get();
        // The router reads the frame's events, so the input system must be there to hand them over.
        engine.GetSystem<InputSystem>();
        // Both callbacks capture this, so the destructor has to remove them.
        m_routeCallback = engine.AddStageCallback(FrameStage::Input, c_RouteOrder, [this] { RouteFrameEvents(); });
        m_layoutCallback = engine.AddStageCallback(FrameStage::Cameras, c_LayoutOrder, [this] { UpdateLayout(); });
    }

    UISystem::~UISystem()
    {
        // The engine may already be gone at shutdown, and its callbacks with it.
        if (!Engine::Exists())
            return;
        Engine::Get().RemoveStageCallback(m_routeCallback);
        Engine::Get().RemoveStageCallback(m_layoutCallback);
    }

    void UISystem::AddCanvas(Canvas& canvas)
    {
        for (const Ref<Canvas>& c : m_canvases)
        {
            // Adding a canvas twice would lay out and draw its tree twice.
            if (c.Get() == &canvas)
                return;
        }
        m_canvases.emplace_back(&canvas);
    }

    void UISystem::RemoveCanvas(Canvas& canvas)
    {
        // References whose canvas has died are swept out in the same pass.
        m_canvases.erase(std::remove_if(m_canvases.begin(), m_canvases.end(),
                                        [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; }),
                         m_canvases.end());
    }

    // ---- Layout ------------------------------------------------------------------------------

    void UISystem::UpdateLayout()
    {
        m_targets.clear();
        m_drawList.clear();
        m_sorted.clear();
        for (const Ref<Canvas>& ref : m_canvases)
        {
            Canvas* c = ref.Get();
            if (!c || !c->IsActiveAndEnabled())
                continue;
            // A canvas inside another one is laid out as part of the outer tree.
            const Transform* parent = c->GetTransform().GetParent();
            // Laying it out here as well would emit its graphics twice.
            if (parent && parent->GetGameObject().GetComponentInParent<Canvas>())
                continue;
            m_sorted.push_back(c);
        }
        // Lower sort orders come first and so end up behind. Equal orders keep the order in which
        // the canvases were added.
        StableSort(m_sorted, m_sortScratch,
                   [](const Canvas* a, const Canvas* b) { return a->GetSortOrder() < b->GetSortOrder(); });

        const int width = Screen::Width();
        const int height = Screen::Height();
        for (Canvas* canvas : m_sorted)
        {
            canvas->FitToScreen(width, height);
            const RectTransform* rt = canvas->GetRectTransform();
            // The root's rectangle comes from the screen fit, so the root flag skips ApplyLayout
            // for it. Alpha starts at 1 and blocking at true, the neutral values for the groups
            // below.
            LayoutNode(canvas->GetGameObject(), rt ? rt->GetRect() : Rect(), 1.0f, true, true);
        }
    }

    namespace
    {
        /// The canvas parts of one object, found in a single pass over its components. The pass
        /// runs for every object every frame, so the common types are told apart by the address of
        /// their type information and only other types pay for a cast.
        struct NodeParts
        {
            RectTransform* Rect = nullptr;
            UIGroup* Group = nullptr;
            Graphic* Graphics[4] = {};
            int GraphicCount = 0;

            void AddGraphic(Graphic* g)
            {
                // Graphics past the fourth on one object are left out, so they are neither drawn
                // nor hit.
                if (GraphicCount < 4)
                    Graphics[GraphicCount++] = g;
            }
        };

        NodeParts FindParts(const GameObject& go)
        {
            NodeParts parts;
            const auto& components = go.Components();
            // The first component is always the object's Transform.
            for (size_t i = 1; i < components.size(); ++i)
            {
                Component* c = components[i].get();
                // One type can have several type_info addresses across shared libraries, so the
                // later branches fall back to a cast or a comparison by value.
                const std::type_info* type = &typeid(*c);
                if (type == &typeid(RectTransform))
                    parts.Rect = parts.Rect ? parts.Rect : static_cast<RectTransform*>(c);
                else if (type == &typeid(UIGroup))
                    parts.Group = parts.Group ? parts.Group : static_cast<UIGroup*>(c);
                else if (type == &typeid(Image) || type == &typeid(Label))
                    parts.AddGraphic(static_cast<Graphic*>(c));
                else if (auto* g = dynamic_cast<Graphic*>(c))
                    parts.AddGraphic(g);
                else if (!parts.Rect && *type == typeid(RectTransform))
                    parts.Rect = static_cast<RectTransform*>(c);
                else if (!parts.Group && *type == typeid(UIGroup))
                    parts.Group = static_cast<UIGroup*>(c);
            }
            return parts;
        }
    }

    void UISystem::LayoutNode(GameObject& go, const Rect& parentRect, float alpha, bool blocks, bool isRoot)
    {
        // Ends the whole subtree: nothing below an inactive object is drawn or hit.
        if (!go.ActiveInHierarchy())
            return;
        const NodeParts parts = FindParts(go);
        Rect local = parentRect;
        if (!isRoot)
        {
            if (parts.Rect)
            {
                parts.Rect->ApplyLayout(parentRect);
                local = parts.Rect->GetRect();
            }
            else
            {
                // A plain object inside a canvas spans its parent's rectangle where it stands.
                const Vector3& p = go.GetTransform().GetLocalPosition();
                // Children measure from this object's origin, so its position is subtracted: a
                // parent edge at -540 seen from an object at x = 100 becomes -640.
                local = Rect(parentRect.x - p.x, parentRect.y - p.y, parentRect.width, parentRect.height);
            }
        }

        if (const UIGroup* g = parts.Group; g && g->IsEnabled())
        {
            // Alphas of 0.5 and 0.5 multiply to 0.25, while an ignoring group of 0.5 resets the
            // chain to 0.5. Interactability is not carried down here; Accepts asks for it when an
            // event arrives.
            alpha = g->IgnoresParentGroups() ? g->GetAlpha() : alpha * g->GetAlpha();
            blocks = g->IgnoresParentGroups() ? g->BlocksRaycasts() : blocks && g->BlocksRaycasts();
        }

        for (int i = 0; i < parts.GraphicCount; ++i)
        {
            Graphic* graphic = parts.Graphics[i];
            if (!graphic->IsEnabled() || !parts.Rect)
                continue;
            // Entered before Emit, which may return early, so targets and draw commands need not
            // match one to one.
            m_targets.push_back({graphic, blocks && graphic->IsRaycastTarget()});
            Emit(*graphic, *parts.Rect, alpha);
        }

        // Children follow their parent's graphics and siblings go in order, so later entries lie
        // in front.
        for (Transform* child : go.GetTransform().Children())
            LayoutNode(child->GetGameObject(), local, alpha, blocks, false);
    }

    void UISystem::Emit(const Graphic& graphic, const RectTransform& rt, float alpha)
    {
        Color color = graphic.TintedColor();
        color.a *= alpha;
        // Invisible graphics cost the renderer nothing; they stay ray targets all the same.
        if (color.a <= 0.0f)
            return;

        UIDrawCommand cmd;
        cmd.Source = &graphic;
        cmd.Tint = color;
        // Read after ApplyLayout has placed the pivot. World units under a canvas are screen
        // pixels, so this matrix alone gives the corners.
        const Matrix4& m = rt.GetTransform().LocalToWorld();
        const Rect& r = rt.GetRect();
        const Vector2 lo = r.Min();
        const Vector2 hi = r.Max();
        cmd.Corners[0] = Vector2(m * Vector4(lo.x, lo.y, 0.0f, 1.0f));
        cmd.Corners[1] = Vector2(m * Vector4(lo.x, hi.y, 0.0f, 1.0f));
        cmd.Corners[2] = Vector2(m * Vector4(hi.x, hi.y, 0.0f, 1.0f));
        cmd.Corners[3] = Vector2(m * Vector4(hi.x, lo.y, 0.0f, 1.0f));
        Vector2 min = cmd.Corners[0];
        Vector2 max = cmd.Corners[0];
        for (const Vector2& c : cmd.Corners)
        {
            min = glm::min(min, c);
            max = glm::max(max, c);
        }
        cmd.Bounds = Rect::MinMax(min, max);
        // Canvas units to pixels along the rectangle's vertical edge (scale included).
        const float pixelsPerUnit = r.height != 0.0f ? glm::length(cmd.Corners[1] - cmd.Corners[0]) / std::abs(r.height) : 1.0f;
        // A rectangle 50 units high whose edge spans 100 pixels passes a factor of 2. When
        // Describe returns false, no command is added.
        if (graphic.Describe(cmd, pixelsPerUnit))
            m_drawList.push_back(cmd);
    }

    // ---- Pointer routing ---------------------------------------------------------------------

    Graphic* UISystem::Raycast(const Vector2& screenPoint) const
    {
        // Backwards, because the last target drawn is the one on top. Targets that do not block
        // are passed over, letting the ray reach what lies behind.
        for (auto it = m_targets.rbegin(); it != m_targets.rend(); ++it)
        {
            if (it->Blocks && it->Source->HitTest(screenPoint))
                return it->Source;
        }
        return nullptr;
    }

    // The handler interface is not a Component, so only a dynamic cast can cross from one base to
    // the other.
    PointerClickHandler* UISystem::HandlerFor(Component& c) { return dynamic_cast<PointerClickHandler*>(&c); }

    Component* UISystem::HandlerAbove(const Graphic& hit) const
    {
        for (const Transform* t = &hit.GetTransform(); t; t = t->GetParent())
        {
            for (const auto& c : t->GetGameObject().Components())
            {
                // The nearest enabled handler wins even when it is not interactable. The callers
                // then reject it instead of climbing on, so a switched-off button does not pass
                // its click to a control around it.
                if (c->IsEnabled() && HandlerFor(*c))
                    return c.get();
            }
            // Controls do not reach beyond their canvas.
            if (t->GetGameObject().GetComponent<Canvas>())
                break;
        }
        return nullptr;
    }

    bool UISystem::Accepts(Component& handler)
    {
        // The handler must come from HandlerAbove, as the cast result is used without a null test.
        return handler.IsActiveAndEnabled() && HandlerFor(handler)->IsInteractable() &&
               UIGroup::InteractableAt(handler.GetGameObject());
    }

    Component* UISystem::FindClickTarget(const Vector2& screenPoint) const
    {
        const Graphic* hit = Raycast(screenPoint);
        Component* handler = hit ? HandlerAbove(*hit) : nullptr;
        return handler && Accepts(*handler) ? handler : nullptr;
    }

    void UISystem::RouteFrameEvents()
    {
        // The previous frame ended with destructions: lay out once before the first event, and
        // again after every click, since a click may close a screen or open another.
        bool laidOut = false;
        for (const PointerEvent& e : Input::FrameEvents())
        {
            if (!Routes(e))
                continue;
            if (!laidOut)
                UpdateLayout();
            // A click makes the next event lay out again. For down, up with a click, down, the
            // layout runs before the first and the third event.
            laidOut = !RouteLaidOut(e);
        }
    }

    void UISystem::Route(const PointerEvent& event)
    {
        if (!Routes(event))
            return;
        UpdateLayout();
        RouteLaidOut(event);
    }

    bool UISystem::Routes(const PointerEvent& event)
    {
        // The id range protects the index into the press slots. With moves dropped, whatever is
        // not a down counts as a release.
        return event.Type != PointerEventType::Move && event.PointerId >= 0 && event.PointerId < c_MaxPointers;
    }

    bool UISystem::RouteLaidOut(const PointerEvent& event)
    {
        Press& press = m_presses[static_cast<size_t>(event.PointerId)];

        if (event.Type == PointerEventType::Down)
        {
            const Graphic* hit = Raycast(event.Position);
            // Set for graphics without a handler too, and kept after the release until the next
            // primary press.
            if (event.PointerId == 0)
                m_primaryPressTaken = hit != nullptr;
            // A second down may arrive without a release, so the control still held gets its
            // normal look back first.
            if (Component* old = press.Handler.Get())
                HandlerFor(*old)->OnPressedChanged(false);
            press.Handler = nullptr;
            press.Down = true;
            press.Position = event.Position;
            Component* handler = hit ? HandlerAbove(*hit) : nullptr;
            if (handler && Accepts(*handler))
            {
                press.Handler = handler;
                HandlerFor(*handler)->OnPressedChanged(true);
            }
            // Press changes affect only the look, so the layout still holds for the next event.
            return false;
        }

        // Release.
        Ref<Component> armed = press.Handler;
        const Vector2 pressPosition = press.Position;
        // Cleared ahead of the early returns, so every release ends the press whether or not it
        // clicks.
        press = Press{};
        Component* handler = armed.Get();
        if (!handler)
            return false;
        // Sent before the hit test, so the control drops its pressed look even when the pointer
        // was released elsewhere.
        HandlerFor(*handler)->OnPressedChanged(false);
        const Graphic* hit = Raycast(event.Position);
        // Handlers are compared, not graphics: pressing a button's label and releasing on its
        // background still clicks. Acceptance is tested again because it may have changed while
        // the pointer was held.
        if (!hit || HandlerAbove(*hit) != handler || !Accepts(*handler))
            return false;
        PointerEventData data;
        data.Position = event.Position;
        data.PressPosition = pressPosition;
        data.PointerId = event.PointerId;
        HandlerFor(*handler)->OnPointerClick(data);
        return true;
    }
}

/*
 * Gathers text labels and marker spheres from registered callbacks and hands them over for
 * drawing. Each pass clears its earlier results, raises a flag, runs its callbacks and lowers the
 * flag again. The callbacks place items through the static Gui and Gizmos calls, which forward to
 * the running engine's OverlaySystem; an item placed while the matching flag is down is dropped.
 * Labels are then turned into draw commands, while spheres are returned as placed.
 */
#include "engine/render/OverlaySystem.h"

#include "engine/render/Gizmos.h"
#include "engine/render/Gui.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>

namespace engine
{
    int OverlaySystem::AddGuiHandler(std::function<void()> handler)
    {
        // Handlers and drawers take ids from this one counter, so an id is never shared between
        // the two lists.
        const int id = m_nextId++;
        m_guiHandlers.emplace_back(id, std::move(handler));
        return id;
    }

    int OverlaySystem::AddGizmoDrawer(std::function<void()> drawer)
    {
        const int id = m_nextId++;
        m_gizmoDrawers.emplace_back(id, std::move(drawer));
        return id;
    }

    void OverlaySystem::Remove(int id)
    {
        // The caller need not say which kind the id belongs to: both lists are searched, and an id
        // found in neither changes nothing.
        auto drop = [id](auto& list) {
            list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& p) { return p.first == id; }), list.end());
        };
        drop(m_guiHandlers);
        drop(m_gizmoDrawers);
    }

    const std::vector<UIDrawCommand>& OverlaySystem::RunGuiPass(int screenWidth, int screenHeight)
    {
        (void)screenWidth;
        m_labels.clear();
        m_commands.clear();
        m_inGuiPass = true;
        // A handler may remove itself while it runs; each one is called from a copy.
        for (size_t i = 0; i < m_guiHandlers.size(); ++i)
        {
            // The loop goes by index and reads the size afresh, so a handler added by a running
            // one is called in this same pass.
            auto handler = m_guiHandlers[i].second;
            handler();
        }
        m_inGuiPass = false;
        // Commands point at the labels' text, so they are made once every label is in place.
        m_commands.reserve(m_labels.size());
        for (const PlacedLabel& label : m_labels)
        {
            UIDrawCommand cmd;
            cmd.Type = UIDrawCommand::Kind::Text;
            // Turns the top-left origin into a bottom-left one: on a screen 600 high, a label at y
            // 10 with height 20 gets bottom 600 - 10 - 20 = 570.
            const float bottom = static_cast<float>(screenHeight) - label.Area.y - label.Area.height;
            cmd.Bounds = Rect(label.Area.x, bottom, label.Area.width, label.Area.height);
            cmd.Corners[0] = {label.Area.x, bottom};
            cmd.Corners[1] = {label.Area.x, bottom + label.Area.height};
            cmd.Corners[2] = {label.Area.x + label.Area.width, bottom + label.Area.height};
            cmd.Corners[3] = {label.Area.x + label.Area.width, bottom};
            cmd.Tint = label.Style.TextColor;
            cmd.Text = &label.Text;
            cmd.FontSize = static_cast<float>(label.Style.FontSize);
            cmd.Alignment = label.Style.Alignment;
            // Fully transparent or empty labels stay in m_labels but yield no command, so the two
            // lists can differ in length.
            if (cmd.Tint.a > 0.0f && !label.Text.empty())
                m_commands.push_back(cmd);
        }
        return m_commands;
    }

    void OverlaySystem::PlaceLabel(const Rect& area, std::string_view text, const GuiStyle& style)
    {
        if (m_inGuiPass)
            m_labels.push_back({area, std::string(text), style});
    }

    const std::vector<OverlaySystem::PlacedSphere>& OverlaySystem::RunGizmoPass()
    {
        // Cleared before the enabled check, so switching gizmos off gives an empty list, not the
        // spheres of the last run.
        m_spheres.clear();
        if (!m_gizmosEnabled)
            return m_spheres;
        m_inGizmoPass = true;
        for (size_t i = 0; i < m_gizmoDrawers.size(); ++i)
        {
            auto drawer = m_gizmoDrawers[i].second;
            drawer();
        }
        m_inGizmoPass = false;
        return m_spheres;
    }

    void OverlaySystem::PlaceSphere(const Vector3& center, float radius)
    {
        // The colour is stored with the sphere, so a later SetColor affects only spheres placed
        // after it; it also carries over between drawers and passes.
        if (m_inGizmoPass && radius > 0.0f)
            m_spheres.push_back({center, radius, m_gizmoColor});
    }

    // ---- Façades over the running engine's overlay ----------------------------------------------

    void Gui::Label(const Rect& rect, std::string_view text, const GuiStyle& style)
    {
        if (Engine::Exists())
            Engine::Get().GetSystem<OverlaySystem>().PlaceLabel(rect, text, style);
    }

    int Gui::AddHandler(std::function<void()> handler)
    {
        // The overlay is drawn by the renderer's passes; make sure there is one, camera or not.
        Engine::Get().GetSystem<RenderSystem>();
        return Engine::Get().GetSystem<OverlaySystem>().AddGuiHandler(std::move(handler));
    }

    void Gui::RemoveHandler(int id)
    {
        if (Engine::Exists())
        {
            // Does nothing once the engine or its overlay is gone, so owners may remove their
            // handlers late.
            if (auto* overlay = Engine::Get().FindSystem<OverlaySystem>())
                overlay->Remove(id);
        }
    }

    bool Gizmos::IsEnabled()
    {
        if (!Engine::Exists())
            return false;
        const auto* overlay = Engine::Get().FindSystem<OverlaySystem>();
        return overlay && overlay->GizmosEnabled();
    }

    void Gizmos::SetEnabled(bool enabled)
    {
        Engine::Get().GetSystem<OverlaySystem>().SetGizmosEnabled(enabled);
    }

    void Gizmos::SetColor(const Color& color)
    {
        if (Engine::Exists())
            Engine::Get().GetSystem<OverlaySystem>().SetGizmoColor(color);
    }

    void Gizmos::DrawSphere(const Vector3& center, float radius)
    {
        if (Engine::Exists())
            Engine::Get().GetSystem<OverlaySystem>().PlaceSphere(center, radius);
    }

    int Gizmos::AddDrawer(std::function<void()> drawer)
    {
        return Engine::Get().GetSystem<OverlaySystem>().AddGizmoDrawer(std::move(drawer));
    }

    void Gizmos::RemoveDrawer(int id)
    {
        // Works for drawers too, since the shared removal searches both lists.
        Gui::RemoveHandler(id);
    }
}

#pragma once

#include "engine/render/GuiStyle.h"
#include "engine/ui/Rect.h"

#include <functional>
#include <string_view>

namespace engine
{
    /// The immediate-mode developer overlay, drawn over the scene and the UI canvas. Code that
    /// shows something registers a handler; each time the renderer draws the screen it runs every
    /// handler, and the labels they place during that pass are what the pass shows. Rectangles are
    /// screen pixels with the origin at the top left, as overlay layouts are written.
    class Gui
    {
    public:
        /// Places a label for the current pass; outside a pass it is ignored.
        static void Label(const Rect& rect, std::string_view text, const GuiStyle& style);
        /// Adds a handler run on every pass of the running engine; the id removes it.
        static int AddHandler(std::function<void()> handler);
        static void RemoveHandler(int id);
    };
}

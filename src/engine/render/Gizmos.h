#pragma once

#include "engine/math/Math.h"

#include <functional>

namespace engine
{
    /// Developer markers drawn into the world: coloured spheres at points of interest. They show
    /// only in a developer view (`SetEnabled(true)`, the `--gizmos` switch), never in the normal
    /// game. Drawers registered here run once per camera drawing while gizmos are on.
    class Gizmos
    {
    public:
        /// Whether markers are drawn in the running engine. [Default: false]
        static bool IsEnabled();
        static void SetEnabled(bool enabled);

        /// Colour of the markers drawn next. [Default: opaque white]
        static void SetColor(const Color& color);
        /// A solid sphere of `radius` around `center`. [Units: m]
        static void DrawSphere(const Vector3& center, float radius);

        /// Adds a drawer; the id removes it.
        static int AddDrawer(std::function<void()> drawer);
        static void RemoveDrawer(int id);
    };
}

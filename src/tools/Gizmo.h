#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

/// Marks its object's position with a coloured sphere in the developer view (gizmos switched on,
/// as with `--gizmos`); the normal game never draws it.
class Gizmo : public engine::Behaviour
{
public:
    /// Draws the marker (run on every camera drawing while gizmos are on).
    void OnDrawGizmos();

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(engine::TypeBuilder<Gizmo>& b)
    {
        b.Field("m_color", &Gizmo::m_color);
        b.Field("m_size", &Gizmo::m_size);
    }

private:
    /// Sphere colour. [Default: opaque red]
    engine::Color m_color{1.0f, 0.0f, 0.0f, 1.0f};
    /// Sphere radius. [Units: m] [Default: 0.5]
    float m_size = 0.5f;
    int m_drawer = 0;
};

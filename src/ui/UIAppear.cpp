/*
 * Records the object's own scale once on creation, then on each enable shrinks it to a share of
 * that and tweens it back.
 */
#include "ui/UIAppear.h"

#include "engine/scene/Transform.h"
#include "engine/tween/Tweens.h"

namespace Vexa::UI
{
    void UIAppear::Awake() { m_restScale = GetTransform().GetLocalScale(); }

    void UIAppear::OnEnable()
    {
        engine::Transform& t = GetTransform();
        // A pop still running from an earlier enable would go on writing the scale against the new
        // one.
        engine::Tweens::Kill(&t, false);
        t.SetLocalScale(m_restScale * m_fromScale);
        engine::Tweens::Scale(t, m_restScale, m_duration)
            .SetDelay(m_delay)
            .SetEase(engine::Ease::OutBack)
            .SetUpdate(true)
            .SetTarget(&t)
            .SetLink(GetGameObject());
    }
}

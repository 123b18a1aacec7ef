#include "fx/HeadshotText.h"

#include "core/ListUtils.h"
#include "core/Pool.h"
#include "engine/fx/TextLabel.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tweens.h"

namespace
{
    /// The label stays fully visible this long before it starts to fade. [Units: s]
    constexpr float c_FadeDelay = 0.2f;
}

void HeadshotText::Awake() { m_text = GetComponent<engine::TextLabel>(); }

void HeadshotText::Setup(const engine::Vector3& _position)
{
    // The draws come in a fixed order (tilt, offset, word), so a seed replays the same labels.
    Place(_position);
    if (m_texts.empty())
    {
        // A template authored without words shows none, rather than ending the run on the first hit.
        engine::Log::Warning("[HeadshotText] " + GetGameObject().GetName() + ": m_texts is empty, no word to show");
        ShowText({});
    }
    else
    {
        ShowText(ListUtils::Random(m_texts));
    }
    Animate();
}

void HeadshotText::Setup(const engine::Vector3& _position, const std::string& _text)
{
    Place(_position);
    ShowText(_text);
    Animate();
}

void HeadshotText::ShowText(const std::string& _text)
{
    if (engine::TextLabel* label = m_text.Get())
        label->SetText(_text);
}

void HeadshotText::Place(const engine::Vector3& _position)
{
    engine::Transform& t = GetTransform();
    t.SetLocalRotation(engine::math::Euler(0.0f, 0.0f, m_zRotation.value()));
    const float x = _position.x + m_xOffset.value();
    t.SetPosition(engine::Vector3(x, _position.y + m_yOffset, _position.z - 0.5f));
    if (engine::TextLabel* label = m_text.Get())
        label->SetAlpha(1.0f);
}

void HeadshotText::Animate()
{
    engine::Transform& t = GetTransform();
    engine::Sequence sequence = engine::Tweens::CreateSequence();
    sequence.Append(engine::Tweens::MoveY(t, t.GetPosition().y + m_yTranslation, m_duration).SetSnapping(false));
    if (engine::TextLabel* label = m_text.Get())
    {
        // The fade waits, then speeds up, so it ends together with the rise.
        sequence.Join(engine::Tweens::To([label] { return label->GetAlpha(); }, [label](float a) { label->SetAlpha(a); },
                                         0.0f, m_duration - c_FadeDelay)
                          .SetDelay(c_FadeDelay)
                          .SetEase(engine::Ease::InCubic)
                          .SetTarget(label)
                          .SetLink(*label));
    }
    sequence.SetTarget(this).SetLink(GetGameObject()).OnComplete([this] {
        if (Vexa::Tools::Pool::Pool* pool = Vexa::Tools::Pool::Pool::Instance())
            pool->PoolObject(this);
    });
}

#include "fx/HeadshotText.h"

#include "core/ListUtils.h"
#include "core/Pool.h"
#include "engine/fx/TextLabel.h"
#include "engine/render/Camera.h"
#include "engine/render/Ray.h"
#include "engine/render/TextMeasure.h"
#include "engine/ui/Screen.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>

namespace
{
    /// The label stays fully visible this long before it starts to fade. [Units: s]
    constexpr float c_FadeDelay = 0.2f;
}

void HeadshotText::Awake()
{
    m_text = GetComponent<engine::TextLabel>();
    if (engine::TextLabel* label = m_text.Get())
        m_authoredHeight = label->GetFontSize();
    // The pool makes its words at start: the face is read then, not at the first hit.
    engine::TextMeasure::Preload(engine::FontFace::Body);
    engine::TextMeasure::Preload(engine::FontFace::Display);
}

void HeadshotText::SetupHit(const engine::Vector3& _position, bool _headshot)
{
    const std::vector<std::string>& words = _headshot && !m_headshotTexts.empty() ? m_headshotTexts : m_texts;
    Place(_position);
    if (engine::TextLabel* label = m_text.Get())
        label->SetColor(_headshot ? m_headshotColor : m_bodyColor);
    if (words.empty())
    {
        engine::Log::Warning("[HeadshotText] " + GetGameObject().GetName() + ": m_texts is empty, no word to show");
        ShowText({});
    }
    else
    {
        ShowText(ListUtils::Random(words));
    }
    Animate();
    FitToScreen();
    OnShown.Invoke();
}

void HeadshotText::LateUpdate() { FitToScreen(); }

void HeadshotText::FitToScreen()
{
    engine::TextLabel* label = m_text.Get();
    engine::Camera* camera = engine::Camera::Main();
    if (!label || !camera || m_authoredHeight <= 0.0f)
        return;
    engine::Transform& t = GetTransform();
    const engine::Transform& view = camera->GetTransform();
    const engine::Vector3 position = t.GetPosition();
    const engine::Vector3 at = camera->WorldToScreenPoint(position);
    if (at.z <= camera->GetNearClipPlane())
        return; // behind the camera: nothing on screen to fit

    // The size: the authored height, held between the two shares of the screen.
    const engine::Vector3 above = camera->WorldToScreenPoint(position + view.Up());
    const float pixelsPerMetre = glm::length(engine::Vector2(above) - engine::Vector2(at));
    if (pixelsPerMetre <= 0.0f)
        return;
    const float screenHeight = static_cast<float>(engine::Screen::Height());
    const float pixels = std::clamp(m_authoredHeight * pixelsPerMetre, m_minScreenHeight * screenHeight,
                                    m_maxScreenHeight * screenHeight);
    label->SetFontSize(pixels / pixelsPerMetre);

    // The place: the tilted word's box kept inside the safe area, at the same depth.
    const float tilt = std::fabs(glm::radians(t.GetLocalEulerAngles().z > 180.0f ? t.GetLocalEulerAngles().z - 360.0f
                                                                                  : t.GetLocalEulerAngles().z));
    const float w = engine::TextMeasure::Width(label->GetText(), pixels,
                                               label->GetDisplayFace() ? engine::FontFace::Display : engine::FontFace::Body);
    // The outline widens the box on every side.
    const float ring = label->GetOutlineWidth() * pixels;
    const float halfW = 0.5f * (w * std::cos(tilt) + pixels * std::sin(tilt)) + ring;
    const float halfH = 0.5f * (w * std::sin(tilt) + pixels * std::cos(tilt)) + ring;
    const engine::Rect safe = engine::Screen::SafeArea();
    auto keep = [](float v, float lo, float hi) { return lo > hi ? 0.5f * (lo + hi) : std::clamp(v, lo, hi); };
    const engine::Vector2 inside(keep(at.x, safe.x + halfW, safe.x + safe.width - halfW),
                                 keep(at.y, safe.y + halfH, safe.y + safe.height - halfH));
    if (glm::length(inside - engine::Vector2(at)) < 0.5f)
        return;
    const engine::Ray ray = camera->ScreenPointToRay(inside);
    const engine::Vector3 forward = view.Forward();
    const float along = glm::dot(ray.Direction, forward);
    if (along <= 1e-4f)
        return;
    const float depth = glm::dot(position - ray.Origin, forward);
    t.SetPosition(ray.Origin + ray.Direction * (depth / along));
}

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
    OnShown.Invoke();
}

void HeadshotText::Setup(const engine::Vector3& _position, const std::string& _text)
{
    Place(_position);
    ShowText(_text);
    Animate();
    OnShown.Invoke();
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

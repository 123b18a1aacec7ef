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
    /// Space kept between a new word and the one it goes up above, as a share of its line height.
    constexpr float c_StackGap = 0.15f;

    bool Overlap(const engine::Rect& a, const engine::Rect& b)
    {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
}

HeadshotText::~HeadshotText() { StopShowing(); }

void HeadshotText::OnDisable() { StopShowing(); }

void HeadshotText::StartShowing()
{
    if (m_showing)
        return;
    m_showing = true;
    m_previousShowing = nullptr;
    m_nextShowing = s_firstShowing;
    if (s_firstShowing)
        s_firstShowing->m_previousShowing = this;
    s_firstShowing = this;
}

void HeadshotText::StopShowing()
{
    if (!m_showing)
        return;
    m_showing = false;
    if (m_previousShowing)
        m_previousShowing->m_nextShowing = m_nextShowing;
    else
        s_firstShowing = m_nextShowing;
    if (m_nextShowing)
        m_nextShowing->m_previousShowing = m_previousShowing;
    m_nextShowing = nullptr;
    m_previousShowing = nullptr;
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
    // Sized and placed first, so that the rise starts from where the word ends up.
    FitToScreen();
    LiftAboveShowing();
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
    const engine::Vector2 half = HalfExtent(pixels);
    const engine::Rect safe = engine::Screen::SafeArea();
    auto keep = [](float v, float lo, float hi) { return lo > hi ? 0.5f * (lo + hi) : std::clamp(v, lo, hi); };
    const engine::Vector2 inside(keep(at.x, safe.x + half.x, safe.x + safe.width - half.x),
                                 keep(at.y, safe.y + half.y, safe.y + safe.height - half.y));
    if (glm::length(inside - engine::Vector2(at)) < 0.5f)
        return;
    MoveToScreenPoint(*camera, inside);
}

engine::Vector2 HeadshotText::HalfExtent(float _pixels) const
{
    const engine::TextLabel* label = m_text.Get();
    if (!label)
        return {};
    const engine::Transform& t = GetTransform();
    const float tilt = std::fabs(glm::radians(t.GetLocalEulerAngles().z > 180.0f ? t.GetLocalEulerAngles().z - 360.0f
                                                                                  : t.GetLocalEulerAngles().z));
    const float w = engine::TextMeasure::Width(label->GetText(), _pixels,
                                               label->GetDisplayFace() ? engine::FontFace::Display : engine::FontFace::Body);
    // The outline widens the box on every side.
    const float ring = label->GetOutlineWidth() * _pixels;
    return {0.5f * (w * std::cos(tilt) + _pixels * std::sin(tilt)) + ring,
            0.5f * (w * std::sin(tilt) + _pixels * std::cos(tilt)) + ring};
}

bool HeadshotText::ScreenBox(const engine::Camera& _camera, engine::Rect& _box) const
{
    const engine::TextLabel* label = m_text.Get();
    if (!label)
        return false;
    const engine::Vector3 position = GetTransform().GetPosition();
    const engine::Vector3 at = _camera.WorldToScreenPoint(position);
    if (at.z <= _camera.GetNearClipPlane())
        return false;
    const engine::Vector3 above = _camera.WorldToScreenPoint(position + _camera.GetTransform().Up());
    const float pixels = label->GetFontSize() * glm::length(engine::Vector2(above) - engine::Vector2(at));
    if (pixels <= 0.0f)
        return false;
    const engine::Vector2 half = HalfExtent(pixels);
    _box = engine::Rect::MinMax(engine::Vector2(at) - half, engine::Vector2(at) + half);
    return true;
}

void HeadshotText::MoveToScreenPoint(const engine::Camera& _camera, const engine::Vector2& _screenPoint)
{
    engine::Transform& t = GetTransform();
    const engine::Ray ray = _camera.ScreenPointToRay(_screenPoint);
    const engine::Vector3 forward = _camera.GetTransform().Forward();
    const float along = glm::dot(ray.Direction, forward);
    if (along <= 1e-4f)
        return;
    const float depth = glm::dot(t.GetPosition() - ray.Origin, forward);
    t.SetPosition(ray.Origin + ray.Direction * (depth / along));
}

void HeadshotText::LiftAboveShowing()
{
    StartShowing();
    const engine::Camera* camera = engine::Camera::Main();
    engine::Rect box;
    if (!camera || !ScreenBox(*camera, box))
        return;
    const engine::Vector3 start = GetTransform().GetPosition();
    const float gap = c_StackGap * box.height;

    // Up above whatever it covers, again and again: each step clears one more word, so this
    // ends after at most as many steps as there are words showing.
    bool fits = true;
    for (HeadshotText* word = s_firstShowing; word && fits; word = word->m_nextShowing)
    {
        bool moved = false;
        for (HeadshotText* other = s_firstShowing; other; other = other->m_nextShowing)
        {
            engine::Rect otherBox;
            if (other == this || !other->ScreenBox(*camera, otherBox) || !Overlap(box, otherBox))
                continue;
            box.y = otherBox.y + otherBox.height + gap;
            moved = true;
        }
        if (!moved)
            break;
        const engine::Rect safe = engine::Screen::SafeArea();
        fits = box.y + box.height <= safe.y + safe.height;
        if (fits)
            MoveToScreenPoint(*camera, box.Center());
    }
    if (fits)
        return;

    // No room above: the word stays at its hit, and the words it covers there end now.
    GetTransform().SetPosition(start);
    if (!ScreenBox(*camera, box))
        return;
    for (HeadshotText* other = s_firstShowing; other;)
    {
        HeadshotText* next = other->m_nextShowing;
        engine::Rect otherBox;
        if (other != this && other->ScreenBox(*camera, otherBox) && Overlap(box, otherBox))
        {
            other->StopShowing();
            engine::Tweens::Kill(other, true);
        }
        other = next;
    }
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
    StartShowing();
    Animate();
    OnShown.Invoke();
}

void HeadshotText::Setup(const engine::Vector3& _position, const std::string& _text)
{
    Place(_position);
    ShowText(_text);
    StartShowing();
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

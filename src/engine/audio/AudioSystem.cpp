#include "engine/audio/AudioSystem.h"

#include "engine/audio/Audio.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace engine
{
    AudioSystem::AudioSystem()
    {
        m_callbackId = Engine::Get().AddStageCallback(FrameStage::Cameras, c_StageOrder,
                                                      [this] { Update(Time::UnscaledDeltaTime()); });
    }

    AudioSystem::~AudioSystem()
    {
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_callbackId);
        // The output and its clips belong to one run of the engine; the next run opens its own.
        Audio::Close();
    }

    void AudioSystem::Update(float realSeconds)
    {
        if (Camera* camera = Camera::Main())
        {
            const Transform& t = camera->GetTransform();
            Audio::SetListener(t.GetPosition(), t.Forward(), t.Up());
        }
        Audio::FollowTimeScale(Time::TimeScale());
        Audio::Update(realSeconds);
    }
}

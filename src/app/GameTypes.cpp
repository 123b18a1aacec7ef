/*
 * Connects one run of the game to the engine's services and turns what happens in it into lines of
 * the events log. Type registration and the content and session settings stand apart from the
 * logging, which does nothing unless the events log is already open. Scene events are reached
 * through the current state manager, level manager and player, so the scene must exist by then;
 * one that is absent is skipped without a message. Events that outlive a scene keep their
 * subscription handle in a function-local static, so a repeated start replaces the subscription
 * instead of doubling the lines.
 */
#include "app/GameTypes.h"

#include "app/DesktopControls.h"

#include "analytics/Analytics.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/AnalyticsTypes.h"
#include "core/CoreTypes.h"
#include "core/SaveManager.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/fx/EffectTypes.h"
#include "engine/nav/NavTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/ragdoll/RagdollTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/CanvasTypes.h"
#include "fx/SoundManager.h"
#include "fx/FxTypes.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/Level.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "tools/ToolsTypes.h"
#include "ui/UiTypes.h"
#include "core/StateManager.h"
#include "engine/app/EventLog.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/services/AnalyticsDelivery.h"
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/ServiceFailures.h"

#include <memory>
#include <type_traits>
#include <variant>

namespace spellsling
{
    // The engine's groups are registered first and the game's own after them. A new group of types
    // needs its call added here to become part of this set.
    void RegisterGameTypes()
    {
        engine::RegisterAnimationTypes();
        engine::RegisterEffectTypes();
        engine::RegisterPhysicsTypes();
        engine::RegisterNavTypes();
        engine::RegisterRagdollTypes();
        engine::RegisterRenderTypes();
        engine::RegisterCanvasTypes();
        RegisterCoreTypes();
        RegisterFxTypes();
        RegisterUiTypes();
        RegisterGameplayTypes();
        RegisterAnalyticsTypes();
        RegisterToolsTypes();
    }

    // On success `error` keeps whatever the caller had in it, so the result decides, not whether
    // the text is empty.
    bool ConfigureContent(engine::ContentLibrary& content, std::string& error)
    {
        engine::PhysicsLayers::LoadResult layers = engine::LoadPhysicsLayers(content.Directory());
        if (!layers)
            error = layers.Message;
        return layers.Ok;
    }

    // Needs a live engine, because the last step adds a callback to it.
    void ConfigureSession(const SessionSettings& settings)
    {
        Torvel::Analytics::AnalyticsConfig analytics;
        analytics.DataFolder = settings.DataDir;
        Vexa::Core::AnalyticsManager::SetConfig(analytics);
        // Failure switches are cleared before the requested one is set, so a switch from an
        // earlier session in the same process does not carry over.
        engine::ServiceFailures::Clear();
        if (!settings.AnalyticsFail.empty())
        {
            // A rejected name is logged and the session goes on; it does not stop the start.
            if (auto result = engine::ServiceFailures::SetFailing(settings.AnalyticsFail); !result)
                engine::Log::Error(result.Message);
        }
        // Off unless analytics/delivery.json in the data folder switches it on.
        engine::AnalyticsDelivery::Start(settings.DataDir);
        // Service clients complete on the main thread, at the start of a later frame.
        engine::Engine::Get().AddStageCallback(engine::FrameStage::Input, 0, [] { engine::ServiceDispatcher::Pump(); });
    }

    void AttachEventLog()
    {
        if (!engine::EventLog::IsOpen())
            return;
        // Optional fields are written when they are present, whatever their value: a `success` of
        // false or a score of 0 still appears in the line. Empty texts count as absent and leave
        // their field out.
        Torvel::Analytics::Analytics::SetObserver([](const Torvel::Analytics::HubCall& call) {
            engine::EventLog::Fields fields{{"call", std::string(call.Call)}};
            if (call.Success)
                fields.emplace_back("success", *call.Success);
            if (!call.World.empty())
                fields.emplace_back("world", std::string(call.World));
            if (!call.Level.empty())
                fields.emplace_back("level", std::string(call.Level));
            if (!call.Sublevel.empty())
                fields.emplace_back("sublevel", std::string(call.Sublevel));
            if (call.Score)
                fields.emplace_back("score", static_cast<int64_t>(*call.Score));
            engine::EventLog::Record("analytics", fields);
        });
        // The store is written from the first frames on (the save version check), and the save
        // manager's event outlives the scene: a second start takes the last subscription back.
        static Vexa::Core::EventHandle s_saveWrite;
        // The handle is static because it must survive the return of this function. On the first
        // call it is still default-constructed, with no subscription stored in it yet.
        Vexa::Core::SaveManager::OnWrite.Unsubscribe(s_saveWrite);
        s_saveWrite = Vexa::Core::SaveManager::OnWrite.Subscribe([](const Vexa::Core::SaveManager::Write& write) {
            // Widens the written value to the types used in the log: an int becomes a 64-bit
            // integer, a float a double, and anything else a string.
            engine::EventLog::Value value = std::visit(
                [](const auto& v) -> engine::EventLog::Value {
                    using V = std::decay_t<decltype(v)>;
                    // `v` is a const reference, so without the decay `V` would never equal plain
                    // `int` or `float`. A new numeric alternative in the variant needs a branch of
                    // its own, since the last one has to build a std::string from it.
                    if constexpr (std::is_same_v<V, int>)
                        return static_cast<int64_t>(v);
                    else if constexpr (std::is_same_v<V, float>)
                        return static_cast<double>(v);
                    else
                        return std::string(v);
                },
                write.Value);
            engine::EventLog::Record("save", {{"key", std::string(write.Key)}, {"value", value}});
        });
    }

    // Call it after the scene has loaded: managers and the player are looked up once here, and one
    // that appears later gets no subscription from this call.
    void AttachSceneEvents()
    {
        if (!engine::EventLog::IsOpen())
            return;
        if (auto* states = Vexa::Core::StateManager::Instance())
        {
            states->OnStateChanged.Subscribe(
                [](const std::string& state) { engine::EventLog::Record("state", {{"state", state}}); });
        }
        // The death event outlives the scene, so a second start (tests start the game many times
        // in one process) takes the last subscription back first.
        static Vexa::Core::EventHandle s_enemyDeath;
        Enemy::OnEnemyDeath.Unsubscribe(s_enemyDeath);
        s_enemyDeath = Enemy::OnEnemyDeath.Subscribe([] {
            // Looked up when the death happens, not captured at subscription, because the event
            // can fire after the scene's level manager is gone. The line then reports 0 remaining.
            const LevelManager* levels = LevelManager::Instance();
            engine::EventLog::Record("enemy-death",
                                     {{"remaining", static_cast<int64_t>(levels ? levels->RemainingEnemies() : 0)}});
        });
        if (LevelManager* levels = LevelManager::Instance())
        {
            levels->OnLevelBuilt.Subscribe([] {
                const LevelManager* built = LevelManager::Instance();
                if (!built)
                    return;
                // Without a current level the line is still written, with an empty asset name.
                const std::string asset = built->CurrentLevel() ? built->CurrentLevel()->GetName() : std::string();
                engine::EventLog::Record("level", {{"level", static_cast<int64_t>(built->LevelNumber())},
                                                   {"asset", asset},
                                                   {"zones", static_cast<int64_t>(built->Zones().size())}});
            });
        }
        if (Player* player = Player::Instance())
        {
            player->OnProjectileFired.Subscribe(
                [](const std::string& poolId) { engine::EventLog::Record("throw", {{"pool", poolId}}); });
        }
        static Vexa::Core::EventHandle s_sound;
        // Same exchange as for the enemy deaths: the old subscription is dropped before the new
        // one is stored.
        Vexa::FX::SoundManager::OnSoundPlayed.Unsubscribe(s_sound);
        s_sound = Vexa::FX::SoundManager::OnSoundPlayed.Subscribe([](const Vexa::FX::SoundData& sound, engine::VoiceId voice) {
            // A sound reported with voice 0 is logged too, with `played` false.
            engine::EventLog::Record("sound", {{"id", sound.Id}, {"played", voice != 0}});
        });
        // The level manager raises nothing when it moves on, so the zone it plays is compared once
        // a frame: a new level (its first zone changed) or a new index is one "zone" line.
        struct ZoneWatch
        {
            // Kept to recognise the level by its first zone's address; it is compared and never
            // dereferenced.
            const Zone* First = nullptr;
            int Index = -1;
        };
        // The callback runs long after this function has returned, so its memory lives on the
        // heap, and the captured shared pointer keeps it alive as long as the callback.
        auto watch = std::make_shared<ZoneWatch>();
        engine::Engine::Get().AddStageCallback(engine::FrameStage::EndOfFrame, 0, [watch] {
            const LevelManager* levels = LevelManager::Instance();
            if (!levels || levels->Zones().empty())
                return;
            const Zone* first = levels->Zones().front().Get();
            const int index = levels->CurrentZoneIndex();
            // Going from zone 0 to 1 changes the index, and a new level that starts at 0 again
            // changes the first zone, so both give a line. The check runs at the end of the frame:
            // a move from 0 to 2 within one frame gives a single line, for zone 2.
            if (first == watch->First && index == watch->Index)
                return;
            watch->First = first;
            watch->Index = index;
            engine::EventLog::Record("zone", {{"zone", static_cast<int64_t>(index)},
                                              {"zones", static_cast<int64_t>(levels->Zones().size())}});
        });
    }

    // Each call creates another object, so call it once for a loaded scene.
    void AttachDesktopControls()
    {
        engine::Engine::Get().GetScene().CreateGameObject("DesktopControls")->AddComponent<DesktopControls>();
    }
}

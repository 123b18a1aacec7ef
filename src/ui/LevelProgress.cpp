/*
 * Passes the screens' questions and subscriptions on to the gameplay classes and keeps no state of
 * its own. Counts are read afresh from the level manager on each call. The three events are static
 * and outlive any one screen, so a handler that captures a screen has to be taken off before that
 * screen goes.
 */
#include "ui/LevelProgress.h"

#include "fx/HeadshotText.h"
#include "gameplay/Enemy.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"

#include <utility>

namespace Vexa::UI
{
    int LevelProgress::RemainingEnemies()
    {
        if (LevelManager* level = LevelManager::Instance())
            return level->RemainingEnemies();
        return 0;
    }

    int LevelProgress::TotalEnemies()
    {
        LevelManager* level = LevelManager::Instance();
        if (!level)
            return 0;
        // Adds up the sizes of the zones' enemy lists and passes over empty zone references: lists
        // of 3 and 5 with an empty reference between them give 8.
        int total = 0;
        for (const engine::Ref<Zone>& zone : level->Zones())
        {
            if (zone)
                total += static_cast<int>(zone->Enemies().size());
        }
        return total;
    }

    void LevelProgress::ReserveSubscriptions()
    {
        constexpr size_t c_Room = 4;
        Player::OnThrow.Reserve(c_Room);
        HeadshotText::OnShown.Reserve(c_Room);
        Enemy::OnEnemyDeath.Reserve(c_Room);
    }

    Vexa::Core::EventHandle LevelProgress::SubscribeThrow(std::function<void()> handler)
    {
        // The returned handle is the only way back to this subscription through this class. Keep
        // it and give it to `UnsubscribeThrow`, not to the unsubscribe method of another event.
        return Player::OnThrow.Subscribe(std::move(handler));
    }

    void LevelProgress::UnsubscribeThrow(Vexa::Core::EventHandle handle) { Player::OnThrow.Unsubscribe(handle); }

    Vexa::Core::EventHandle LevelProgress::SubscribeHitWord(std::function<void()> handler)
    {
        return HeadshotText::OnShown.Subscribe(std::move(handler));
    }

    void LevelProgress::UnsubscribeHitWord(Vexa::Core::EventHandle handle) { HeadshotText::OnShown.Unsubscribe(handle); }

    Vexa::Core::EventHandle LevelProgress::SubscribeEnemyDeath(std::function<void()> handler)
    {
        return Enemy::OnEnemyDeath.Subscribe(std::move(handler));
    }

    void LevelProgress::UnsubscribeEnemyDeath(Vexa::Core::EventHandle handle)
    {
        Enemy::OnEnemyDeath.Unsubscribe(handle);
    }
}

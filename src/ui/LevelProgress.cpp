#include "ui/LevelProgress.h"

#include "gameplay/Enemy.h"
#include "gameplay/LevelManager.h"

#include <utility>

namespace Vexa::UI
{
    int LevelProgress::RemainingEnemies()
    {
        if (LevelManager* level = LevelManager::Instance())
            return level->RemainingEnemies();
        return 0;
    }

    Vexa::Core::EventHandle LevelProgress::SubscribeEnemyDeath(std::function<void()> handler)
    {
        return Enemy::OnEnemyDeath.Subscribe(std::move(handler));
    }

    void LevelProgress::UnsubscribeEnemyDeath(Vexa::Core::EventHandle handle)
    {
        Enemy::OnEnemyDeath.Unsubscribe(handle);
    }
}

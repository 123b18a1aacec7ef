#include "ui/LevelProgress.h"

#if __has_include("gameplay/LevelManager.h")
#include "gameplay/LevelManager.h"
#define SPELLSLING_UI_HAS_LEVEL_MANAGER 1
#endif
#if __has_include("gameplay/Enemy.h")
#include "gameplay/Enemy.h"
#define SPELLSLING_UI_HAS_ENEMY 1
#endif

#include <utility>

namespace Vexa::UI
{
    int LevelProgress::RemainingEnemies()
    {
#ifdef SPELLSLING_UI_HAS_LEVEL_MANAGER
        if (LevelManager* level = LevelManager::Instance())
            return level->RemainingEnemies();
#endif
        return 0;
    }

    Vexa::Core::EventHandle LevelProgress::SubscribeEnemyDeath(std::function<void()> handler)
    {
#ifdef SPELLSLING_UI_HAS_ENEMY
        return Enemy::OnEnemyDeath.Subscribe(std::move(handler));
#else
        (void)handler;
        return {};
#endif
    }

    void LevelProgress::UnsubscribeEnemyDeath(Vexa::Core::EventHandle handle)
    {
#ifdef SPELLSLING_UI_HAS_ENEMY
        Enemy::OnEnemyDeath.Unsubscribe(handle);
#else
        (void)handle;
#endif
    }
}

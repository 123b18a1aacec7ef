#pragma once

#include "core/EventHandle.h"

#include <functional>

namespace Vexa::UI
{
    /// Where the in-game screen meets the level flow: the count of living enemies of the level, the
    /// player's throws, the hit words and the enemies' death event. Kept in one place so the screens do not depend on how gameplay
    /// exposes them; without a level manager there are no enemies, and without enemies no deaths.
    class LevelProgress
    {
    public:
        /// `LevelManager.RemainingEnemies` of the level manager instance, or 0 without one.
        static int RemainingEnemies();
        /// Every enemy the level was built with, living or not, or 0 without a level manager.
        static int TotalEnemies();
        /// Makes room in the three events below for a few more subscriptions each (a screen's and
        /// those of the game's other watchers).
        static void ReserveSubscriptions();
        /// Subscribes `handler` to the player's throws.
        static Vexa::Core::EventHandle SubscribeThrow(std::function<void()> handler);
        static void UnsubscribeThrow(Vexa::Core::EventHandle handle);
        /// Subscribes `handler` to every hit word that pops up (`HeadshotText.OnShown`).
        static Vexa::Core::EventHandle SubscribeHitWord(std::function<void()> handler);
        static void UnsubscribeHitWord(Vexa::Core::EventHandle handle);
        /// Subscribes `handler` to `Enemy.OnEnemyDeath`.
        static Vexa::Core::EventHandle SubscribeEnemyDeath(std::function<void()> handler);
        /// Takes a subscription of `SubscribeEnemyDeath` back.
        static void UnsubscribeEnemyDeath(Vexa::Core::EventHandle handle);
    };
}

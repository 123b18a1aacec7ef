#pragma once

#include "core/BaseGameManager.h"
#include "engine/scene/Reflection.h"

#include <string>

/// The game's own game manager: "menu" builds the level for the saved level number and puts the
/// player on it, "game" starts the first zone and reports the level start, and completing a level
/// reports its end before the framework advances the saved level on a win. Registered as the
/// `BaseGameManager` single instance. Analytics names the level as world "level", level "level"
/// followed by the saved number (level7), and no sublevel.
class GameManager : public Vexa::Core::BaseGameManager
{
public:
    /// The registered game manager when it is a `GameManager`, otherwise null.
    static GameManager* Instance();

    /// "menu": projectiles back to the pool, the level built, the player placed; "game": the first
    /// zone started and the level start reported. Other states change nothing here.
    void OnStateChanged(const std::string& stateId) override;
    /// Advances the saved number on a win, then reports the end of the level just played.
    void CompleteLevel(bool hasWon) override;

    /// The analytics level name of a saved level number ("level" + N).
    static std::string LevelName(int level);

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        Vexa::Core::BaseGameManager::Reflect(b);
    }
};

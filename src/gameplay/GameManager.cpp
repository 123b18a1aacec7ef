#include "gameplay/GameManager.h"

#include "analytics/Analytics.h"
#include "core/SaveManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"

namespace
{
    constexpr const char* c_World = "level";

    int SavedLevel()
    {
        Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance();
        return save ? save->GetLevel() : 1;
    }
}

GameManager* GameManager::Instance() { return dynamic_cast<GameManager*>(BaseGameManager::Instance()); }

std::string GameManager::LevelName(int level) { return "level" + std::to_string(level); }

void GameManager::OnStateChanged(const std::string& stateId)
{
    if (stateId == "menu")
    {
        // The last level's projectiles go back before its zones do, so none is left behind.
        if (Player* player = Player::Instance())
            player->ClearBullets();
        if (LevelManager* levels = LevelManager::Instance())
        {
            levels->SetupLevel();
            levels->SetupPlayer();
        }
    }
    else if (stateId == "game")
    {
        if (LevelManager* levels = LevelManager::Instance())
            levels->StartZone();
        Torvel::Analytics::Analytics::LogLevelStart(c_World, LevelName(SavedLevel()), {});
    }
}

void GameManager::CompleteLevel(bool hasWon)
{
    // The end names the level just played, read before the base advances the number. The win is
    // saved first and reported after: a run killed in between keeps the player's progress and
    // misses one report, instead of reporting a win that the store never got.
    const int played = SavedLevel();
    BaseGameManager::CompleteLevel(hasWon);
    Torvel::Analytics::Analytics::LogLevelEnd(hasWon, c_World, LevelName(played), {}, std::nullopt);
}

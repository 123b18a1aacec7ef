#include "app/AutoplayBot.h"

#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIGroup.h"
#include "gameplay/Enemy.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace spellsling
{
    namespace
    {
        /// Where an enemy's body is: its hips once dressed (the walking character and the ragdoll
        /// move away from the enemy's own object, which stays on its spawn point).
        engine::Vector3 BodyPosition(Enemy& enemy)
        {
            if (engine::RagdollPuppet* puppet = enemy.Puppet())
            {
                if (engine::Rigidbody* hips = puppet->GetBody("Hips"))
                    return hips->GetTransform().GetPosition();
            }
            return enemy.GetTransform().GetPosition() + engine::Vector3(0.0f, 1.0f, 0.0f);
        }

        /// Frames the bot lets a screen fade in before it looks for its button.
        constexpr int c_ScreenSettleFrames = 40;
        /// What the bot assumes of a projectile's flight when it leads a target. [Units: m/s]
        constexpr float c_ProjectileSpeed = 50.0f;
    }

    std::optional<AutoplayPolicy> ParseAutoplayPolicy(std::string_view text)
    {
        if (text == "win")
            return AutoplayPolicy::Win;
        if (text == "lose")
            return AutoplayPolicy::Lose;
        if (text == "random")
            return AutoplayPolicy::Random;
        return std::nullopt;
    }

    AutoplayBot::AutoplayBot(AutoplayPolicy policy, int levels, uint64_t seed) : m_policy(policy), m_levels(levels)
    {
        // The bot's stream is the shared generator's algorithm on a state of its own.
        const engine::Random::State game = engine::Random::GetState();
        engine::Random::InitState(seed);
        m_random = engine::Random::GetState();
        engine::Random::SetState(game);
    }

    AutoplayBot::~AutoplayBot()
    {
        if (auto* states = Vexa::Core::StateManager::Instance())
            states->OnStateChanged.Unsubscribe(m_stateHandle);
        Enemy::OnEnemyDeath.Unsubscribe(m_deathHandle);
    }

    uint32_t AutoplayBot::NextRandom()
    {
        // Drawn without touching the game's own draws, so the game plays as it would for a player.
        const engine::Random::State game = engine::Random::GetState();
        engine::Random::SetState(m_random);
        const uint32_t value = engine::Random::NextUInt();
        m_random = engine::Random::GetState();
        engine::Random::SetState(game);
        return value;
    }

    void AutoplayBot::Attach()
    {
        if (auto* states = Vexa::Core::StateManager::Instance())
        {
            m_state = states->CurrentState();
            m_stateHandle = states->OnStateChanged.Subscribe([this](const std::string& s) { OnStateChanged(s); });
        }
        m_deathHandle = Enemy::OnEnemyDeath.Subscribe([this] {
            if (m_current)
                ++m_current->Kills;
        });
    }

    bool AutoplayBot::Done() const { return m_gaveUp || m_finished; }

    std::string AutoplayBot::Describe(const AutoplayLevelResult& result)
    {
        char line[160];
        const double seconds = result.Frames / 60.0;
        if (!result.Finished)
            std::snprintf(line, sizeof line, "level %d: unfinished after %.1f s, %d throws, %d kills", result.Level,
                          seconds, result.Throws, result.Kills);
        else
            std::snprintf(line, sizeof line, "level %d: %s in %.1f s, %d throws, %d kills", result.Level,
                          result.Won ? "won" : "lost", seconds, result.Throws, result.Kills);
        return line;
    }

    void AutoplayBot::OnStateChanged(const std::string& state)
    {
        m_state = state;
        m_stateFrame = m_frame;
        m_nextActionFrame = m_frame + c_ScreenSettleFrames;
        if (state == "game" && !m_current)
        {
            AutoplayLevelResult level;
            if (auto* save = Vexa::Core::SaveManager::Instance())
                level.Level = save->GetLevel();
            m_current = level;
            m_levelStartFrame = m_frame;
            m_target = nullptr;
            m_skipped.clear();
            m_settingsVisited = false;
            // Enemies need a moment to start walking; the first throw can wait a few frames.
            m_nextActionFrame = m_frame + c_ThrowInterval;
        }
        else if ((state == "success" || state == "failed") && m_current)
        {
            m_endPending = true;
            m_endWon = state == "success";
            m_current->Frames = m_frame - m_levelStartFrame;
        }
    }

    void AutoplayBot::EndLevel(bool won, bool finished)
    {
        if (!m_current)
            return;
        m_current->Won = won;
        m_current->Finished = finished;
        if (!finished)
            m_current->Frames = m_frame - m_levelStartFrame;
        m_levelEndFrame = m_frame;
        m_results.push_back(*m_current);
        std::printf("%s\n", Describe(*m_current).c_str());
        std::fflush(stdout);
        m_current.reset();
        if (!finished)
            m_gaveUp = true;
    }

    void AutoplayBot::Tick()
    {
        ++m_frame;
        if (m_endPending)
        {
            m_endPending = false;
            EndLevel(m_endWon, true);
        }
        if (m_pressed)
        {
            // A press lasts one frame: the finger comes up where it went down.
            engine::Input::QueueRelease(m_pressPoint);
            m_pressed = false;
            return;
        }
        if (Done())
            return;
        if (static_cast<int>(m_results.size()) >= m_levels)
        {
            // The run ends once the last level's screen is up, as its opening is what completes the
            // level (the report of its end, the saved level); the bot leaves its button alone.
            const char* button = m_state == "success" ? "NextButton" : "RetryButton";
            engine::Vector2 point;
            m_finished = (m_frame >= m_nextActionFrame && FindButton(button, point)) ||
                         m_frame - m_levelEndFrame > c_ScreenPatienceFrames;
            return;
        }
        if (m_current && m_frame - m_levelStartFrame > c_PatienceFrames)
        {
            EndLevel(false, false);
            return;
        }
        if (!m_current && m_frame - m_stateFrame > c_PatienceFrames)
        {
            // A screen that never lets the bot on ends the run, as a level that never ends does.
            std::printf("stuck on the \"%s\" screen after %.1f s\n", m_state.c_str(), (m_frame - m_stateFrame) / 60.0);
            std::fflush(stdout);
            m_gaveUp = true;
            return;
        }
        if (m_frame < m_nextActionFrame)
            return;

        // A random press may have opened the settings, in play or just as the level ended, or the
        // bot opened them itself: it closes them again, as a player would, rather than leave the
        // game paused for good.
        if (m_policy == AutoplayPolicy::Random || m_visitSettings)
        {
            if (engine::Vector2 close; FindButton("CloseButton", close))
            {
                m_nextActionFrame = m_frame + c_ThrowInterval;
                Press(close);
                return;
            }
        }

        if (m_visitSettings && m_state == "game" && !m_settingsVisited &&
            m_frame - m_levelStartFrame >= c_SettingsVisitFrame)
        {
            if (engine::Vector2 settings; FindButton("SettingsButton", settings))
            {
                m_settingsVisited = true;
                m_nextActionFrame = m_frame + c_ScreenSettleFrames;
                Press(settings);
                return;
            }
        }

        if (m_state == "menu")
            ClickButton("LaunchButton");
        else if (m_state == "success")
            ClickButton("NextButton");
        else if (m_state == "failed")
            ClickButton("RetryButton");
        else if (m_state == "game")
            PlayGame();
    }

    bool AutoplayBot::FindButton(std::string_view name, engine::Vector2& point) const
    {
        for (engine::Button* button : engine::Engine::Get().GetScene().FindObjectsOfType<engine::Button>())
        {
            engine::GameObject& go = button->GetGameObject();
            if (go.GetName() != name || !button->IsInteractable() || !engine::UIGroup::InteractableAt(go))
                continue;
            auto* rect = go.GetComponent<engine::RectTransform>();
            if (!rect)
                continue;
            const engine::Rect area = rect->GetScreenRect();
            point = engine::Vector2(area.x + area.width * 0.5f, area.y + area.height * 0.5f);
            return true;
        }
        return false;
    }

    void AutoplayBot::ClickButton(std::string_view name)
    {
        // Try again a little later if the screen is still fading in or the button is not there yet.
        m_nextActionFrame = m_frame + 20;
        engine::Vector2 point;
        if (FindButton(name, point))
            Press(point);
    }

    void AutoplayBot::PlayGame()
    {
        m_nextActionFrame = m_frame + c_ThrowInterval;
        if (m_policy == AutoplayPolicy::Lose)
            return;
        if (m_policy == AutoplayPolicy::Random)
        {
            // Anywhere on the screen, at an uneven pace.
            const float x = static_cast<float>(NextRandom() % static_cast<uint32_t>(engine::Screen::Width()));
            const float y = static_cast<float>(NextRandom() % static_cast<uint32_t>(engine::Screen::Height()));
            m_nextActionFrame = m_frame + c_ThrowInterval + static_cast<int>(NextRandom() % 30u);
            if (m_current)
                ++m_current->Throws;
            Press(engine::Vector2(x, y));
            return;
        }
        Enemy* target = PickTarget();
        engine::Vector2 point;
        if (!target || !AimPoint(*target, point))
            return;
        if (m_current)
            ++m_current->Throws;
        ++m_targetThrows;
        Press(point);
    }

    Enemy* AutoplayBot::PickTarget()
    {
        LevelManager* level = LevelManager::Instance();
        Zone* zone = level ? level->GetCurrentZone() : nullptr;
        Player* player = Player::Instance();
        if (!zone || !player)
            return nullptr;
        // A player standing still between zones has nothing to aim at until the next zone starts.
        if (Enemy* current = m_target.Get(); current && current->CurrentHealth() > 0 &&
                                              current->GetZone() == zone && m_targetThrows < c_ThrowsPerTarget)
            return current;
        if (Enemy* current = m_target.Get(); current && current->CurrentHealth() > 0)
            m_skipped.push_back(m_target);

        const engine::Vector3 from = player->GetTransform().GetPosition();
        auto pick = [&](bool allowSkipped) -> Enemy* {
            Enemy* best = nullptr;
            float bestDistance = std::numeric_limits<float>::infinity();
            for (const engine::Ref<Enemy>& ref : zone->Enemies())
            {
                Enemy* enemy = ref.Get();
                if (!enemy || enemy->CurrentHealth() <= 0)
                    continue;
                const bool skipped = std::find(m_skipped.begin(), m_skipped.end(), ref) != m_skipped.end();
                engine::Vector2 point;
                if ((skipped && !allowSkipped) || !AimPoint(*enemy, point))
                    continue;
                // The nearest first: it is the one about to reach the player.
                const float distance = glm::length(BodyPosition(*enemy) - from);
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    best = enemy;
                }
            }
            return best;
        };
        Enemy* chosen = pick(false);
        if (!chosen)
        {
            m_skipped.clear();
            chosen = pick(true);
        }
        m_target = chosen;
        m_targetThrows = 0;
        return chosen;
    }

    bool AutoplayBot::AimPoint(Enemy& enemy, engine::Vector2& point) const
    {
        engine::Camera* camera = engine::Camera::Main();
        if (!camera)
            return false;
        // The head when it can be seen (a headshot ends an ordinary enemy at once), else the hips.
        engine::Vector3 aim = BodyPosition(enemy);
        if (engine::RagdollPuppet* puppet = enemy.Puppet())
        {
            if (engine::Rigidbody* head = puppet->GetBody("Head"))
                aim = head->GetTransform().GetPosition();
        }
        // Lead a walking enemy by the projectile's flight time, so the throw meets it.
        if (engine::NavMeshAgent* agent = enemy.Agent(); agent && agent->IsOnNavMesh())
        {
            const float flight = glm::length(aim - camera->GetTransform().GetPosition()) / c_ProjectileSpeed;
            aim += agent->GetVelocity() * flight;
        }
        const engine::Vector3 screen = camera->WorldToScreenPoint(aim);
        if (screen.z <= 0.0f || screen.x < 0.0f || screen.y < 0.0f ||
            screen.x >= static_cast<float>(engine::Screen::Width()) ||
            screen.y >= static_cast<float>(engine::Screen::Height()))
            return false;
        point = engine::Vector2(screen.x, screen.y);
        return true;
    }

    void AutoplayBot::Press(const engine::Vector2& point)
    {
        engine::Input::QueuePress(point);
        m_pressPoint = point;
        m_pressed = true;
    }
}

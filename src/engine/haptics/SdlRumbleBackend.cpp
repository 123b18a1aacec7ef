#include "engine/haptics/SdlRumbleBackend.h"

#include "engine/log/Log.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine
{
    namespace
    {
        /// Strengths of the two motors and how long they run. The low-frequency motor gives the
        /// dull weight, the high-frequency one the crisp edge.
        struct Rumble
        {
            float Low = 0.0f;
            float High = 0.0f;
            float Seconds = 0.0f;
        };

        // Short single pulses: a controller has no waveform playback, so each pattern is a blend of
        // the two motors and a length that reads as its kind.
        Rumble PatternRumble(HapticPattern pattern)
        {
            switch (pattern)
            {
            case HapticPattern::Selection: return {0.0f, 0.3f, 0.02f};
            case HapticPattern::Success: return {0.3f, 0.6f, 0.12f};
            case HapticPattern::Warning: return {0.5f, 0.5f, 0.15f};
            case HapticPattern::Failure: return {0.7f, 0.7f, 0.25f};
            case HapticPattern::LightImpact: return {0.1f, 0.4f, 0.03f};
            case HapticPattern::MediumImpact: return {0.35f, 0.6f, 0.045f};
            case HapticPattern::HeavyImpact: return {0.8f, 0.9f, 0.06f};
            case HapticPattern::RigidImpact: return {0.0f, 1.0f, 0.025f};
            case HapticPattern::SoftImpact: return {0.6f, 0.1f, 0.06f};
            case HapticPattern::None: return {};
            }
            return {};
        }

        // Sharpness moves the weight from the dull motor to the crisp one.
        Rumble Blend(float intensity, float sharpness, float seconds)
        {
            const float i = std::clamp(intensity, 0.0f, 1.0f);
            const float s = std::clamp(sharpness, 0.0f, 1.0f);
            return {i * (1.0f - 0.5f * s), i * (0.5f + 0.5f * s), seconds};
        }

        Uint16 Motor(float strength) { return static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f); }

        /// Every rumble-capable controller connected, looked up again whenever one comes or goes.
        std::vector<SDL_GameController*> OpenRumbleControllers()
        {
            std::vector<SDL_GameController*> controllers;
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
            {
                if (!SDL_IsGameController(i))
                    continue;
                SDL_GameController* c = SDL_GameControllerOpen(i);
                if (!c)
                    continue;
                if (SDL_GameControllerHasRumble(c))
                    controllers.push_back(c);
                else
                    SDL_GameControllerClose(c);
            }
            return controllers;
        }

        class SdlRumbleBackend final : public HapticBackend
        {
        public:
            SdlRumbleBackend() : m_controllers(OpenRumbleControllers()) {}
            ~SdlRumbleBackend() override { CloseAll(); }

            // A desktop can take a pad at any moment, so it counts as able to vibrate; with no pad
            // plugged in, requests simply reach nothing.
            bool SupportsVibration() const override { return true; }
            const char* Name() const override { return "sdl-rumble"; }

            void RefreshDevices() override
            {
                // Opening before closing keeps SDL's count on the pads that stay, so none is reset.
                std::vector<SDL_GameController*> fresh = OpenRumbleControllers();
                CloseAll();
                m_controllers = std::move(fresh);
            }

            void Play(const HapticRequest& request) override
            {
                Rumble r;
                switch (request.Kind)
                {
                case HapticRequestKind::Pattern: r = PatternRumble(request.Pattern); break;
                case HapticRequestKind::Vibrate: r = {1.0f, 1.0f, 0.4f}; break;
                case HapticRequestKind::Continuous:
                    r = Blend(request.FullIntensity ? request.Intensity : request.Intensity * 0.8f, request.Sharpness,
                              request.Duration);
                    break;
                case HapticRequestKind::Transient: r = Blend(request.Intensity, request.Sharpness, 0.03f); break;
                case HapticRequestKind::Stop: r = {}; break;
                }
                const size_t count = request.RumbleControllers ? m_controllers.size() : std::min<size_t>(1, m_controllers.size());
                for (size_t i = 0; i < count; ++i)
                {
                    const Uint32 ms = static_cast<Uint32>(std::max(0.0f, r.Seconds) * 1000.0f);
                    SDL_GameControllerRumble(m_controllers[i], Motor(r.Low), Motor(r.High), ms);
                }
            }

        private:
            void CloseAll()
            {
                for (SDL_GameController* c : m_controllers)
                    SDL_GameControllerClose(c);
                m_controllers.clear();
            }

            std::vector<SDL_GameController*> m_controllers;
        };
    }

    std::unique_ptr<HapticBackend> CreateSdlRumbleBackend()
    {
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        {
            Log::Warning(std::string("[Haptics] game controllers unavailable: ") + SDL_GetError());
            return nullptr;
        }
        return std::make_unique<SdlRumbleBackend>();
    }
}

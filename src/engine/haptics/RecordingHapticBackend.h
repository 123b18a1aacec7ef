#pragma once

#include "engine/haptics/HapticBackend.h"

#include <vector>

namespace engine
{
    /// A backend that keeps every request it receives, for tests. Its vibration support is settable,
    /// so a test can stand for a device without a vibration motor.
    class RecordingHapticBackend final : public HapticBackend
    {
    public:
        explicit RecordingHapticBackend(bool supportsVibration = true) : m_supportsVibration(supportsVibration) {}

        bool SupportsVibration() const override { return m_supportsVibration; }
        void Play(const HapticRequest& request) override { m_requests.push_back(request); }
        const char* Name() const override { return "recording"; }

        void SetSupportsVibration(bool supports) { m_supportsVibration = supports; }
        /// Every request received, oldest first.
        const std::vector<HapticRequest>& Requests() const { return m_requests; }
        /// Number of requests of one kind.
        int Count(HapticRequestKind kind) const;
        void Clear() { m_requests.clear(); }

    private:
        std::vector<HapticRequest> m_requests;
        bool m_supportsVibration;
    };
}

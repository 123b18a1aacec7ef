#pragma once

#include <Recast.h>

#include <string>

namespace engine::detail
{
    /// Recast's build context, kept quiet but holding on to the last error Recast reported, so
    /// that a failed bake can say why.
    class RecastBuildContext : public rcContext
    {
    public:
        RecastBuildContext() : rcContext(true) { enableTimer(false); }

        const std::string& LastError() const { return m_lastError; }
        void ClearError() { m_lastError.clear(); }

    protected:
        void doLog(const rcLogCategory category, const char* msg, const int len) override
        {
            if (category == RC_LOG_ERROR)
                m_lastError.assign(msg, static_cast<std::size_t>(len));
        }

    private:
        std::string m_lastError;
    };
}

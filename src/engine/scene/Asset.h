#pragma once

#include <string>

namespace engine
{
    /// A read-only data asset loaded from content by name (an id list, a level definition, a
    /// material). One shared instance per name; the game never changes it at run time.
    class Asset
    {
    public:
        virtual ~Asset() = default;
        const std::string& GetName() const { return m_name; }
        void SetName(std::string name) { m_name = std::move(name); }

        /// Called once after the fields were read, to check or derive values; return false with
        /// `error` set to refuse the asset.
        virtual bool OnLoaded(std::string& error)
        {
            (void)error;
            return true;
        }

    private:
        std::string m_name;
    };
}

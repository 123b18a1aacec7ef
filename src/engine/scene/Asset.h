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
        /// The file the asset was read from (empty for one made in code); files it names are found
        /// beside it.
        const std::string& GetSourceFile() const { return m_sourceFile; }
        void SetSourceFile(std::string path) { m_sourceFile = std::move(path); }

        /// Called once after the fields were read, to check or derive values; return false with
        /// `error` set to refuse the asset.
        virtual bool OnLoaded(std::string& error)
        {
            (void)error;
            return true;
        }

    private:
        std::string m_name;
        std::string m_sourceFile;
    };
}

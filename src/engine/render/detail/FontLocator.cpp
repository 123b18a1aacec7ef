#include "engine/render/detail/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

namespace engine::detail
{
    namespace
    {
        /// The file fontconfig gives for `pattern`, when it is of `family`; empty otherwise.
        std::string Match(const char* patternText, const std::string& familyWanted)
        {
            std::string found;
            if (FcConfig* config = FcInitLoadConfigAndFonts())
            {
                FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternText));
                FcConfigSubstitute(config, pattern, FcMatchPattern);
                FcDefaultSubstitute(pattern);
                FcResult result = FcResultNoMatch;
                if (FcPattern* match = FcFontMatch(config, pattern, &result))
                {
                    FcChar8* file = nullptr;
                    FcChar8* family = nullptr;
                    // fontconfig always answers with something; only take it when it is the family asked for.
                    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                        std::string(reinterpret_cast<const char*>(family)) == familyWanted)
                        found = reinterpret_cast<const char*>(file);
                    FcPatternDestroy(match);
                }
                FcPatternDestroy(pattern);
                FcConfigDestroy(config);
            }
            return !found.empty() && std::filesystem::exists(found) ? found : std::string();
        }

        std::string Locate(const char* pattern, const std::string& family, const char* fallback)
        {
            std::string found = Match(pattern, family);
            if (!found.empty())
                return found;
            return std::filesystem::exists(fallback) ? fallback : std::string();
        }
    }

    // Each asks fontconfig once per process: loading its configuration and font list is the slow
    // part, and the text measurer and the renderer (maybe on another thread) both ask.
    std::string LocateDefaultFont()
    {
        static const std::string s_path =
            Locate("DejaVu Sans:style=Book", "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return s_path;
    }

    std::string LocateDisplayFont()
    {
        static const std::string s_path =
            Locate("Comfortaa:style=Bold", "Comfortaa", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf");
        return s_path;
    }
}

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

    std::string LocateDefaultFont()
    {
        return Locate("DejaVu Sans:style=Book", "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }

    std::string LocateDisplayFont()
    {
        return Locate("Comfortaa:style=Bold", "Comfortaa", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf");
    }
}

#include "engine/render/detail/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

namespace engine::detail
{
    std::string LocateDefaultFont()
    {
        std::string found;
        if (FcConfig* config = FcInitLoadConfigAndFonts())
        {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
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
                    std::string(reinterpret_cast<const char*>(family)) == "DejaVu Sans")
                    found = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
            FcConfigDestroy(config);
        }
        if (!found.empty() && std::filesystem::exists(found))
            return found;
        const char* fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        return std::filesystem::exists(fallback) ? fallback : std::string();
    }
}

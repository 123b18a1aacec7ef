/*
 * Gates web addresses on their way to the browser. An address has to pass the scheme and
 * whitespace test before it goes to the installed backend or, with none installed, to SDL. The
 * backend is shared by the whole process, so replacing it changes every later open.
 */
#include "engine/ui/UrlOpener.h"

#include "engine/log/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace engine
{
    namespace
    {
        UrlOpener::Backend s_backend;

        bool StartsWithNoCase(std::string_view text, std::string_view prefix)
        {
            return text.size() >= prefix.size() &&
                   std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
                       // The casts matter because tolower is undefined for negative char values
                       // other than EOF.
                       return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                   });
        }

        bool OpenWithSdl(const std::string& url)
        {
            if (SDL_OpenURL(url.c_str()) != 0)
            {
                Log::Error("[UrlOpener] could not open \"" + url + "\": " + SDL_GetError());
                return false;
            }
            return true;
        }
    }

    bool UrlOpener::IsWebAddress(std::string_view url)
    {
        for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        {
            if (StartsWithNoCase(url, scheme) && url.size() > scheme.size())
                return url.find_first_of(" \t\r\n") == std::string_view::npos;
        }
        return false;
    }

    bool UrlOpener::Open(std::string_view url)
    {
        if (!IsWebAddress(url))
        {
            Log::Warning("[UrlOpener] refused to open \"" + std::string(url) + "\": not an http or https address");
            return false;
        }
        const std::string address(url);
        return s_backend ? s_backend(address) : OpenWithSdl(address);
    }

    void UrlOpener::SetBackend(Backend backend) { s_backend = std::move(backend); }
}

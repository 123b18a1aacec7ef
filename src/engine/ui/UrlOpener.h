#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine
{
    /// Opens web addresses in the platform's browser. Only http and https addresses are handed on;
    /// anything else (a file, a custom scheme, an empty setting) is refused with a warning, since an
    /// address from settings must not start arbitrary programs. Headless runs and tests replace the
    /// backend so that no browser starts.
    class UrlOpener
    {
    public:
        using Backend = std::function<bool(const std::string& url)>;

        /// Opens `url` when it is an http or https address; true when the backend accepted it.
        static bool Open(std::string_view url);
        /// True for "http://..." and "https://..." (scheme in any case) with something after it.
        static bool IsWebAddress(std::string_view url);
        /// Replaces the backend (nullptr restores the platform's opener).
        static void SetBackend(Backend backend);
    };
}

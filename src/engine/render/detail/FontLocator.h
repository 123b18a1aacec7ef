#pragma once

#include <string>

namespace engine::detail
{
    /// Both are looked up on the first call and kept for the process; safe from any thread.
    ///
    /// The file of the UI font: DejaVu Sans as fontconfig resolves it, else the path where Debian's
    /// fonts-dejavu-core puts it. Empty when neither exists.
    std::string LocateDefaultFont();
    /// The file of the display font: Comfortaa Bold (Debian's fonts-comfortaa) as fontconfig
    /// resolves it, else where the package puts it. Empty when neither exists.
    std::string LocateDisplayFont();
}

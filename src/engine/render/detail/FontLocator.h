#pragma once

#include <string>

namespace engine::detail
{
    /// The file of the UI font: DejaVu Sans as fontconfig resolves it, else the path where Debian's
    /// fonts-dejavu-core puts it. Empty when neither exists.
    std::string LocateDefaultFont();
}

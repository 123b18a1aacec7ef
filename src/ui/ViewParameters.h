#pragma once

#include <any>

namespace Vexa::UI
{
    /// The untyped parameter object handed to a view's `Open`: empty, or any value. The manager
    /// passes it through unread; the message view reads a text (`std::string` or `const char*`).
    using ViewParameters = std::any;
}

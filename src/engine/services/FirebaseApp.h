#pragma once

#include <string>

namespace engine
{
    /// The Firebase client's app: it exists once the dependency check has found everything available.
    struct FirebaseApp
    {
        /// The app's name; the default app is "[DEFAULT]".
        std::string Name;
    };
}

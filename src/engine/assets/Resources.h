#pragma once

#include "engine/scene/Asset.h"

#include <memory>
#include <string>

namespace engine
{
    /// Data assets by name from the resource folder (`content/resources/`): `Load<StateIds>("StateIds")`
    /// reads `StateIds.json`. Each name is loaded once and shared. A missing or invalid file gives
    /// none (an invalid one also logs an error naming the file and the field).
    class Resources
    {
    public:
        template <class T>
        static std::shared_ptr<T> Load(const std::string& name)
        {
            return std::dynamic_pointer_cast<T>(LoadAsset(name));
        }
        static std::shared_ptr<Asset> LoadAsset(const std::string& name);
    };
}

#pragma once

#include <string_view>

/// Ties a string field to the id list it takes its values from ("PoolIds", "StateIds"). It is a
/// note for content authors and tools, declared beside the field it describes; nothing checks it
/// while the game runs.
struct IdAttribute
{
    /// Name of the `IdList` resource the field's value comes from.
    std::string_view idList;

    constexpr explicit IdAttribute(std::string_view list) : idList(list) {}
};

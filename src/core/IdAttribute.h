#pragma once

#include <string_view>

/// Ties a string field to the id list it takes its values from ("PoolIds", "StateIds"), declared
/// beside the field it describes and handed to the field's registration (`IdField`), so that
/// reading content (and `validate`) refuses an id that the list does not hold, naming the file,
/// the line and the field. Once read, nothing checks it while the game runs.
struct IdAttribute
{
    /// Name of the `IdList` resource the field's value comes from.
    std::string_view idList;

    constexpr explicit IdAttribute(std::string_view list) : idList(list) {}
};

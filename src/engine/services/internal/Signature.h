#pragma once

// Private to engine_services.

#include <string>
#include <string_view>

namespace engine
{
    /// The HMAC-SHA256 of `data` under `key`, base64-encoded: how the GameAnalytics collector
    /// wants each request body signed (its `Authorization` header).
    std::string HmacSha256Base64(std::string_view key, std::string_view data);
}

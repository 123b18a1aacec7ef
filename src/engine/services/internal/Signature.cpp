/*
 * Signs data with HMAC-SHA256 through OpenSSL and returns the digest as base64 text, or an empty
 * string when the signing call fails.
 */
#include "engine/services/internal/Signature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace engine
{
    std::string HmacSha256Base64(std::string_view key, std::string_view data)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // An empty key still signs: HMAC pads it like any other short key.
        static const unsigned char c_Empty = 0;
        const void* keyBytes = key.empty() ? static_cast<const void*>(&c_Empty) : static_cast<const void*>(key.data());
        if (!HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()),
                  reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length))
            return {};
        // Base64 turns each started group of 3 bytes into 4 characters: a 32-byte digest gives 4 *
        // 11 = 44. `EVP_EncodeBlock` also writes a closing zero, which lands on the string's own
        // terminator and is not counted in `written`.
        std::string encoded(4 * ((length + 2) / 3), '\0');
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
        encoded.resize(written < 0 ? 0 : static_cast<size_t>(written));
        return encoded;
    }
}

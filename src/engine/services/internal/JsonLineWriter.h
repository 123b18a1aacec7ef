#pragma once

// Private to engine_services.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine
{
    /// Writes one compact JSON value into a reused buffer: the outbox records are built here, on
    /// every level event, without a document tree and without allocating once the buffer has grown.
    ///
    /// The caller writes a well-formed sequence (a key before each member value, balanced ends).
    /// Strings are escaped; bytes that are not UTF-8 become U+FFFD, so a bad name never breaks a line.
    class JsonLineWriter
    {
    public:
        /// Starts a new value, keeping the buffer's capacity.
        void Clear();
        /// Room for values of up to `bytes` bytes.
        void Reserve(std::size_t bytes) { m_text.reserve(bytes); }

        void BeginObject();
        void EndObject();
        void BeginArray();
        void EndArray();
        /// The name of the next member.
        void Key(std::string_view key);

        void String(std::string_view value);
        void Int(std::int64_t value);
        void Bool(bool value);
        /// Shortest form that reads back as the same float; NaN and infinities as null.
        void Float(float value);
        /// Members written earlier by another writer (`"a":1,"b":2`), spliced into the open object.
        void Members(std::string_view members);

        const std::string& Text() const { return m_text; }

    private:
        void BeforeValue();
        void Open(char bracket);
        void Close(char bracket);

        std::string m_text;
        bool m_needsComma = false;
    };
}

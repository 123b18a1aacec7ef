#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine
{
    /// Bounds that no authored file comes near but that stop a hostile or broken one early, before it
    /// costs time or memory. Every bound is checked by the reader and named in its error.
    struct ContentLimits
    {
        /// Largest content file read. [Units: bytes] [Default: 16 MiB]
        static constexpr size_t c_MaxFileBytes = 16u * 1024u * 1024u;
        /// Deepest nesting of arrays and objects. [Default: 64]
        static constexpr int c_MaxDepth = 64;
        /// Longest string value. [Units: bytes] [Default: 16 KiB]
        static constexpr size_t c_MaxStringBytes = 16u * 1024u;
        /// Longest member name. [Units: bytes] [Default: 256]
        static constexpr size_t c_MaxKeyBytes = 256;
        /// Largest magnitude of a number read into a float field (positions, speeds, times).
        /// [Default: 1e6]
        static constexpr double c_MaxMagnitude = 1.0e6;
        /// How much of an offending text an error quotes. [Units: bytes] [Default: 60]
        static constexpr size_t c_MaxQuotedBytes = 60;
    };

    /// Reads a whole file of at most `maxBytes` into `text`; false with `error` ("NAME: cannot be
    /// opened", "... larger than ...") otherwise. A file is measured before it is read, so an
    /// oversized one costs nothing. `displayName` names the file in errors.
    [[nodiscard]] bool ReadFileWithLimit(const std::string& path, const std::string& displayName, size_t maxBytes,
                                         std::string& text, std::string& error);

    /// `text` cut to a length fit for an error message, with "..." when it was cut; never splits a
    /// UTF-8 sequence.
    std::string QuoteForError(std::string_view text);

    /// A parsed content value (JSON with // and /* */ comments) that remembers where it came from,
    /// so that every error can name the file, the line and the JSON path.
    ///
    /// Strings are valid UTF-8 without control characters; numbers are finite; the path of a value
    /// is kept as a link to its parent's, so memory stays linear in the size of the file.
    class ContentValue
    {
    public:
        enum class Kind : uint8_t
        {
            Null,
            Bool,
            Number,
            String,
            Array,
            Object,
        };

        Kind GetKind() const { return m_kind; }
        bool IsNull() const { return m_kind == Kind::Null; }
        bool IsBool() const { return m_kind == Kind::Bool; }
        bool IsNumber() const { return m_kind == Kind::Number; }
        bool IsInteger() const { return m_kind == Kind::Number && m_isInteger; }
        bool IsString() const { return m_kind == Kind::String; }
        bool IsArray() const { return m_kind == Kind::Array; }
        bool IsObject() const { return m_kind == Kind::Object; }

        bool AsBool() const { return m_bool; }
        double AsNumber() const { return m_number; }
        int64_t AsInteger() const { return m_integer; }
        const std::string& AsString() const { return m_string; }

        /// Elements of an array.
        const std::vector<ContentValue>& Elements() const { return m_elements; }
        /// Members of an object, in file order.
        const std::vector<std::pair<std::string, ContentValue>>& Members() const { return m_members; }
        /// The member named `key`, or nullptr.
        const ContentValue* Find(std::string_view key) const;
        size_t Size() const { return m_kind == Kind::Array ? m_elements.size() : m_members.size(); }

        /// File, line and JSON path of this value, e.g. "levels/level1.json:12 at /Zones/0/m_speed".
        std::string Where() const;
        /// JSON path of this value ("/" for the document).
        std::string Path() const;
        int Line() const { return m_line; }
        const std::string& File() const;
        /// A short name of the kind ("number", "string", ...).
        static const char* KindName(Kind kind);

        /// Parses `text`; on failure returns false and sets `error` to "file:line:column: message".
        static bool Parse(std::string_view text, const std::string& fileName, ContentValue& out, std::string& error);
        /// Reads and parses a file; on failure returns false with the error.
        static bool ParseFile(const std::string& path, const std::string& displayName, ContentValue& out,
                              std::string& error);

    private:
        friend class ContentParser;
        Kind m_kind = Kind::Null;
        bool m_bool = false;
        bool m_isInteger = false;
        double m_number = 0.0;
        int64_t m_integer = 0;
        std::string m_string;
        std::vector<ContentValue> m_elements;
        std::vector<std::pair<std::string, ContentValue>> m_members;
        struct PathStep;
        std::shared_ptr<const std::string> m_file;
        std::shared_ptr<const PathStep> m_path;
        int m_line = 0;
    };
}

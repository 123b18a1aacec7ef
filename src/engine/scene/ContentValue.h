#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine
{
    /// A parsed content value (JSON with // and /* */ comments) that remembers where it came from,
    /// so that every error can name the file, the line and the JSON path.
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
        const std::string& Path() const { return m_path; }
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
        std::shared_ptr<const std::string> m_file;
        std::string m_path;
        int m_line = 0;
    };
}

#include "engine/scene/ContentValue.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine
{
    namespace
    {
        const std::string c_NoFile = "<memory>";
    }

    // A small recursive-descent JSON reader. It keeps each value's line and path, which general
    // JSON libraries drop, and accepts comments since content is written by hand.
    class ContentParser
    {
    public:
        ContentParser(std::string_view text, std::shared_ptr<const std::string> file)
            : m_text(text), m_file(std::move(file))
        {
        }

        bool Run(ContentValue& out, std::string& error)
        {
            SkipSpace();
            if (!ParseValue(out, ""))
            {
                error = m_error;
                return false;
            }
            SkipSpace();
            if (m_pos < m_text.size())
            {
                Fail("unexpected text after the end of the document");
                error = m_error;
                return false;
            }
            return true;
        }

    private:
        bool Fail(const std::string& message)
        {
            if (m_error.empty())
                m_error = *m_file + ":" + std::to_string(m_line) + ":" + std::to_string(Column()) + ": " + message;
            return false;
        }

        int Column() const
        {
            size_t lineStart = m_text.rfind('\n', m_pos == 0 ? 0 : m_pos - 1);
            return static_cast<int>(lineStart == std::string_view::npos ? m_pos + 1 : m_pos - lineStart);
        }

        void SkipSpace()
        {
            while (m_pos < m_text.size())
            {
                char c = m_text[m_pos];
                if (c == '\n')
                {
                    ++m_line;
                    ++m_pos;
                }
                else if (c == ' ' || c == '\t' || c == '\r')
                    ++m_pos;
                else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/')
                {
                    while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                        ++m_pos;
                }
                else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*')
                {
                    m_pos += 2;
                    while (m_pos + 1 < m_text.size() && !(m_text[m_pos] == '*' && m_text[m_pos + 1] == '/'))
                    {
                        if (m_text[m_pos] == '\n')
                            ++m_line;
                        ++m_pos;
                    }
                    m_pos = std::min(m_pos + 2, m_text.size());
                }
                else
                    break;
            }
        }

        static std::string Escape(const std::string& key)
        {
            std::string out;
            for (char c : key)
            {
                if (c == '~')
                    out += "~0";
                else if (c == '/')
                    out += "~1";
                else
                    out += c;
            }
            return out;
        }

        bool ParseValue(ContentValue& v, const std::string& path)
        {
            if (++m_depth > 200)
                return Fail("content nested too deeply");
            v.m_file = m_file;
            v.m_path = path.empty() ? "/" : path;
            v.m_line = m_line;
            if (m_pos >= m_text.size())
                return Fail("unexpected end of file");
            char c = m_text[m_pos];
            bool ok;
            if (c == '{')
                ok = ParseObject(v, path);
            else if (c == '[')
                ok = ParseArray(v, path);
            else if (c == '"')
            {
                v.m_kind = ContentValue::Kind::String;
                ok = ParseString(v.m_string);
            }
            else if (c == 't' || c == 'f' || c == 'n')
                ok = ParseLiteral(v);
            else if (c == '-' || (c >= '0' && c <= '9'))
                ok = ParseNumber(v);
            else
                ok = Fail(std::string("unexpected character '") + c + "'");
            --m_depth;
            return ok;
        }

        bool ParseLiteral(ContentValue& v)
        {
            auto take = [&](std::string_view word) {
                if (m_text.substr(m_pos, word.size()) == word)
                {
                    m_pos += word.size();
                    return true;
                }
                return false;
            };
            if (take("true"))
            {
                v.m_kind = ContentValue::Kind::Bool;
                v.m_bool = true;
                return true;
            }
            if (take("false"))
            {
                v.m_kind = ContentValue::Kind::Bool;
                v.m_bool = false;
                return true;
            }
            if (take("null"))
            {
                v.m_kind = ContentValue::Kind::Null;
                return true;
            }
            return Fail("unknown literal");
        }

        bool ParseNumber(ContentValue& v)
        {
            size_t start = m_pos;
            if (m_text[m_pos] == '-')
                ++m_pos;
            bool integer = true;
            while (m_pos < m_text.size())
            {
                char c = m_text[m_pos];
                if (c >= '0' && c <= '9')
                    ++m_pos;
                else if (c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && m_pos > start))
                {
                    integer = false;
                    ++m_pos;
                }
                else
                    break;
            }
            std::string token(m_text.substr(start, m_pos - start));
            char* end = nullptr;
            double d = std::strtod(token.c_str(), &end);
            if (token.empty() || end != token.c_str() + token.size() || !std::isfinite(d))
                return Fail("malformed number '" + token + "'");
            v.m_kind = ContentValue::Kind::Number;
            v.m_number = d;
            v.m_isInteger = integer && std::fabs(d) < 9.2e18;
            v.m_integer = v.m_isInteger ? std::strtoll(token.c_str(), nullptr, 10) : static_cast<int64_t>(d);
            return true;
        }

        bool ParseHex4(unsigned& out)
        {
            if (m_pos + 4 > m_text.size())
                return Fail("truncated \\u escape");
            out = 0;
            for (int i = 0; i < 4; ++i)
            {
                char c = m_text[m_pos++];
                out <<= 4;
                if (c >= '0' && c <= '9')
                    out |= static_cast<unsigned>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    out |= static_cast<unsigned>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    out |= static_cast<unsigned>(c - 'A' + 10);
                else
                    return Fail("bad \\u escape");
            }
            return true;
        }

        static void AppendUtf8(std::string& s, unsigned cp)
        {
            if (cp < 0x80)
                s += static_cast<char>(cp);
            else if (cp < 0x800)
            {
                s += static_cast<char>(0xC0 | (cp >> 6));
                s += static_cast<char>(0x80 | (cp & 0x3F));
            }
            else if (cp < 0x10000)
            {
                s += static_cast<char>(0xE0 | (cp >> 12));
                s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                s += static_cast<char>(0x80 | (cp & 0x3F));
            }
            else
            {
                s += static_cast<char>(0xF0 | (cp >> 18));
                s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                s += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }

        bool ParseString(std::string& out)
        {
            ++m_pos; // opening quote
            while (true)
            {
                if (m_pos >= m_text.size())
                    return Fail("unterminated string");
                char c = m_text[m_pos++];
                if (c == '"')
                    return true;
                if (c == '\n')
                    return Fail("line break inside a string");
                if (c != '\\')
                {
                    out += c;
                    continue;
                }
                if (m_pos >= m_text.size())
                    return Fail("unterminated string");
                char e = m_text[m_pos++];
                switch (e)
                {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    unsigned cp = 0;
                    if (!ParseHex4(cp))
                        return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF && m_text.substr(m_pos, 2) == "\\u")
                    {
                        m_pos += 2;
                        unsigned lo = 0;
                        if (!ParseHex4(lo))
                            return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: return Fail(std::string("bad escape '\\") + e + "'");
                }
            }
        }

        bool ParseArray(ContentValue& v, const std::string& path)
        {
            v.m_kind = ContentValue::Kind::Array;
            ++m_pos;
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ']')
            {
                ++m_pos;
                return true;
            }
            while (true)
            {
                SkipSpace();
                v.m_elements.emplace_back();
                if (!ParseValue(v.m_elements.back(), path + "/" + std::to_string(v.m_elements.size() - 1)))
                    return false;
                SkipSpace();
                if (m_pos >= m_text.size())
                    return Fail("unterminated array");
                char c = m_text[m_pos++];
                if (c == ']')
                    return true;
                if (c != ',')
                    return Fail("expected ',' or ']' in an array");
                SkipSpace();
                // A trailing comma is forgiven: hand-written content has them.
                if (m_pos < m_text.size() && m_text[m_pos] == ']')
                {
                    ++m_pos;
                    return true;
                }
            }
        }

        bool ParseObject(ContentValue& v, const std::string& path)
        {
            v.m_kind = ContentValue::Kind::Object;
            ++m_pos;
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == '}')
            {
                ++m_pos;
                return true;
            }
            while (true)
            {
                SkipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                    return Fail("expected a quoted member name");
                std::string key;
                if (!ParseString(key))
                    return false;
                for (const auto& [k, _] : v.m_members)
                {
                    if (k == key)
                        return Fail("duplicate member \"" + key + "\"");
                }
                SkipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                    return Fail("expected ':' after a member name");
                ++m_pos;
                SkipSpace();
                v.m_members.emplace_back(key, ContentValue{});
                if (!ParseValue(v.m_members.back().second, path + "/" + Escape(key)))
                    return false;
                SkipSpace();
                if (m_pos >= m_text.size())
                    return Fail("unterminated object");
                char c = m_text[m_pos++];
                if (c == '}')
                    return true;
                if (c != ',')
                    return Fail("expected ',' or '}' in an object");
                SkipSpace();
                if (m_pos < m_text.size() && m_text[m_pos] == '}')
                {
                    ++m_pos;
                    return true;
                }
            }
        }

        std::string_view m_text;
        std::shared_ptr<const std::string> m_file;
        size_t m_pos = 0;
        int m_line = 1;
        int m_depth = 0;
        std::string m_error;
    };

    const ContentValue* ContentValue::Find(std::string_view key) const
    {
        for (const auto& [k, v] : m_members)
        {
            if (k == key)
                return &v;
        }
        return nullptr;
    }

    const std::string& ContentValue::File() const { return m_file ? *m_file : c_NoFile; }

    std::string ContentValue::Where() const
    {
        return File() + ":" + std::to_string(m_line) + " at " + (m_path.empty() ? "/" : m_path);
    }

    const char* ContentValue::KindName(Kind kind)
    {
        switch (kind)
        {
        case Kind::Null: return "null";
        case Kind::Bool: return "boolean";
        case Kind::Number: return "number";
        case Kind::String: return "string";
        case Kind::Array: return "array";
        case Kind::Object: return "object";
        }
        return "value";
    }

    bool ContentValue::Parse(std::string_view text, const std::string& fileName, ContentValue& out, std::string& error)
    {
        out = ContentValue{};
        ContentParser parser(text, std::make_shared<const std::string>(fileName));
        return parser.Run(out, error);
    }

    bool ContentValue::ParseFile(const std::string& path, const std::string& displayName, ContentValue& out,
                                 std::string& error)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            error = displayName + ": cannot be opened";
            return false;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        return Parse(ss.str(), displayName, out, error);
    }
}

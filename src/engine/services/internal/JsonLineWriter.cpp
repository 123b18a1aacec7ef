/*
 * Builds compact JSON text by appending straight to one string. Whatever starts a value or a
 * member goes through `BeforeValue`, which puts a comma in front when `m_needsComma` says a
 * sibling came before; opening a bracket or writing a key lowers that flag, and a finished value
 * or a closing bracket raises it. Keys and strings pass through `AppendEscaped`, which relies on
 * `Utf8Length` to tell good byte sequences from bad ones. Nesting is not recorded, so an
 * unbalanced sequence of calls goes out as written.
 */
#include "engine/services/internal/JsonLineWriter.h"

#include <charconv>
#include <cmath>

namespace engine
{
    namespace
    {
        // Length of the valid UTF-8 sequence starting at `text[i]`, or 0 when it is not one.
        size_t Utf8Length(std::string_view text, size_t i)
        {
            auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
            // The bounds test comes first, so a sequence cut off by the end of the text counts as
            // invalid instead of being read past.
            auto continuation = [&](size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
            unsigned char lead = byte(i);
            if (lead < 0x80)
                return 1;
            // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
            // characters.
            if (lead >= 0xC2 && lead <= 0xDF)
                return continuation(i + 1) ? 2 : 0;
            if (lead >= 0xE0 && lead <= 0xEF)
            {
                if (!continuation(i + 1) || !continuation(i + 2))
                    return 0;
                // No overlong forms and no UTF-16 surrogates.
                unsigned char second = byte(i + 1);
                if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F))
                    return 0;
                return 3;
            }
            if (lead >= 0xF0 && lead <= 0xF4)
            {
                if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
                    return 0;
                // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F
                // would pass U+10FFFF, the last code point.
                unsigned char second = byte(i + 1);
                if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
                    return 0;
                return 4;
            }
            return 0;
        }

        void AppendEscaped(std::string& out, std::string_view text)
        {
            static constexpr char c_Hex[] = "0123456789abcdef";
            out.push_back('"');
            for (size_t i = 0; i < text.size();)
            {
                // Plain characters go in runs: most names need no escaping at all.
                size_t run = i;
                while (run < text.size())
                {
                    unsigned char p = static_cast<unsigned char>(text[run]);
                    if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\')
                        break;
                    ++run;
                }
                out.append(text.data() + i, run - i);
                i = run;
                if (i == text.size())
                    break;

                unsigned char c = static_cast<unsigned char>(text[i]);
                if (c >= 0x80)
                {
                    size_t length = Utf8Length(text, i);
                    if (length == 0)
                    {
                        // U+FFFD in UTF-8. Just one byte is skipped, so what follows is judged
                        // afresh: the bytes 0xC3 0x62 give U+FFFD and then `b`.
                        out.append("\xEF\xBF\xBD");
                        ++i;
                    }
                    else
                    {
                        out.append(text.substr(i, length));
                        i += length;
                    }
                    continue;
                }
                switch (c)
                {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\b': out.append("\\b"); break;
                case '\f': out.append("\\f"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default:
                    out.append("\\u00");
                    out.push_back(c_Hex[c >> 4]);
                    out.push_back(c_Hex[c & 0xF]);
                }
                ++i;
            }
            out.push_back('"');
        }
    }

    void JsonLineWriter::Clear()
    {
        m_text.clear();
        m_needsComma = false;
    }

    void JsonLineWriter::BeforeValue()
    {
        if (m_needsComma)
            m_text.push_back(',');
        m_needsComma = true;
    }

    void JsonLineWriter::Open(char bracket)
    {
        BeforeValue();
        m_text.push_back(bracket);
        m_needsComma = false;
    }

    void JsonLineWriter::Close(char bracket)
    {
        m_text.push_back(bracket);
        // A closed container counts as a finished value, so a sibling after it gets a comma.
        m_needsComma = true;
    }

    void JsonLineWriter::BeginObject() { Open('{'); }
    void JsonLineWriter::EndObject() { Close('}'); }
    void JsonLineWriter::BeginArray() { Open('['); }
    void JsonLineWriter::EndArray() { Close(']'); }

    void JsonLineWriter::Key(std::string_view key)
    {
        BeforeValue();
        AppendEscaped(m_text, key);
        m_text.push_back(':');
        // The value must follow the colon directly. Writing key `a`, 1, key `b` gives
        // `"a":1,"b":`, the comma coming from the second key.
        m_needsComma = false;
    }

    void JsonLineWriter::String(std::string_view value)
    {
        BeforeValue();
        AppendEscaped(m_text, value);
    }

    void JsonLineWriter::Int(std::int64_t value)
    {
        BeforeValue();
        // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot
        // run out of room and `error` needs no check.
        char digits[24];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        m_text.append(digits, end);
    }

    void JsonLineWriter::Bool(bool value)
    {
        BeforeValue();
        m_text.append(value ? "true" : "false");
    }

    void JsonLineWriter::Float(float value)
    {
        BeforeValue();
        if (!std::isfinite(value))
        {
            m_text.append("null");
            return;
        }
        // The float overload matters: 0.1f comes out as `0.1`, where widening to double first
        // would give `0.10000000149011612`.
        char digits[32];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        m_text.append(digits, end);
    }

    void JsonLineWriter::Members(std::string_view members)
    {
        // Leaving before `BeforeValue` keeps an empty splice from adding a stray comma.
        if (members.empty())
            return;
        BeforeValue();
        m_text.append(members);
    }
}

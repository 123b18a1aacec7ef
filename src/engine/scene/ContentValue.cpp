/*
 * Turns JSON text, with comments and trailing commas allowed, into a tree of values that know
 * their file, line and path. A file is measured and read whole, then a parser made for that one
 * document walks the text from front to back, recursing into arrays and objects and stopping at
 * the first error. The values copy what they keep, so the text may go once Parse returns. They
 * share one file name and link to their parents' path steps, from which Path builds its text on
 * demand. A failed parse leaves an error and an emptied value.
 */
#include "engine/scene/ContentValue.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace engine
{
    namespace
    {
        // Stands for the file name of a value that no parser filled in, such as a default-built
        // one. It has static lifetime, so File can return it by reference.
        const std::string c_NoFile = "<memory>";

        // Length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one
        // (overlong forms, surrogates and code points past U+10FFFF included).
        size_t Utf8SequenceLength(std::string_view text)
        {
            // Plain char may be signed, and a lead such as 0xE2 would then compare as negative and
            // pass for ASCII. The text must hold at least one byte, since the first is read
            // without a check.
            const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
            const unsigned char lead = byte(0);
            if (lead < 0x80)
                return 1;
            size_t length = 0;
            unsigned lowest = 0;
            // 0xC0 and 0xC1 could only begin overlong forms, and leads past 0xF4 only code points
            // past U+10FFFF, so they end in the 0 below together with stray continuation bytes.
            if (lead >= 0xC2 && lead <= 0xDF)
                length = 2, lowest = 0x80;
            else if (lead >= 0xE0 && lead <= 0xEF)
                length = 3, lowest = 0x800;
            else if (lead >= 0xF0 && lead <= 0xF4)
                length = 4, lowest = 0x10000;
            else
                return 0;
            if (text.size() < length)
                return 0;
            // The shift leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3
            // and 4. For E2 82 AC the lead gives 2, and the next two bytes make it 0x82 and then
            // 0x20AC.
            unsigned cp = lead & (0x7F >> length);
            for (size_t i = 1; i < length; ++i)
            {
                if ((byte(i) & 0xC0) != 0x80)
                    return 0;
                cp = (cp << 6) | (byte(i) & 0x3F);
            }
            // The range of the lead does not rule these out: E0 80 80 decodes to 0, below 0x800,
            // ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
            if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return 0;
            return length;
        }
    }

    bool ReadFileWithLimit(const std::string& path, const std::string& displayName, size_t maxBytes, std::string& text,
                           std::string& error)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            error = displayName + ": cannot be opened";
            return false;
        }
        // The size is asked of the stream, so that a file that is not a plain file (a folder, a
        // pipe) is refused without reading it.
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        if (size < 0 || !in)
        {
            error = displayName + ": cannot be read";
            return false;
        }
        // Negative sizes are gone by now, so the cast cannot turn one into a huge number. The
        // check comes before the assign below, so an oversized file causes no allocation of its
        // size.
        if (static_cast<unsigned long long>(size) > maxBytes)
        {
            error = displayName + ": " + std::to_string(size) + " bytes, larger than the " + std::to_string(maxBytes) +
                    " such a file may have";
            return false;
        }
        text.assign(static_cast<size_t>(size), '\0');
        in.read(text.data(), size);
        // A file that shrank after it was measured comes up short and is refused, rather than
        // accepted with zero bytes at its end. An empty file passes, with 0 of 0 bytes read.
        if (in.gcount() != size)
        {
            error = displayName + ": cannot be read";
            return false;
        }
        return true;
    }

    std::string QuoteForError(std::string_view text)
    {
        if (text.size() <= ContentLimits::c_MaxQuotedBytes)
            return std::string(text);
        size_t cut = ContentLimits::c_MaxQuotedBytes;
        // Backs up while the first byte left out is a continuation byte, so the cut lands in front
        // of a lead. With a three-byte character at offsets 59 to 61, the cut moves from 60 to 59.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return std::string(text.substr(0, cut)) + "...";
    }

    // One step of a JSON path: a member name or an array index below the parent's path. Values
    // share their ancestors' steps, so a deep document costs no more than its own size.
    struct ContentValue::PathStep
    {
        // Null on the steps directly below the document, since the document itself has no step.
        std::shared_ptr<const PathStep> Parent;
        std::string Key;
        // Counts only when IsIndex is set; a member step leaves it 0, and an index step leaves Key
        // empty.
        size_t Index = 0;
        bool IsIndex = false;
    };

    // A small recursive-descent JSON reader. It keeps each value's line and path, which general
    // JSON libraries drop, and accepts comments since content is written by hand.
    class ContentParser
    {
    public:
        ContentParser(std::string_view text, std::shared_ptr<const std::string> file)
            : m_text(text), m_file(std::move(file))
        {
        }

        // Position, line and error are not reset here, so a parser serves for one run. The null
        // path marks the document itself, which Path then shows as "/".
        bool Run(ContentValue& out, std::string& error)
        {
            SkipSpace();
            if (!ParseValue(out, nullptr))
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
        // Returns false in every case, so that callers can report and leave in one statement. The
        // first message is kept, and it takes line and column from the current position, so it
        // must be called before the position moves on.
        bool Fail(const std::string& message)
        {
            if (m_error.empty())
            {
                m_error = *m_file + ":" + std::to_string(m_line) + ":" + std::to_string(Column()) + ": " + message;
                if (m_errorPath)
                {
                    // A throwaway value lends its Path, so that the steps are written out in the
                    // same way as for parsed values.
                    ContentValue at;
                    at.m_path = m_errorPath;
                    m_error += " (at " + at.Path() + ")";
                }
            }
            return false;
        }

        // Counts bytes from 1, not characters. In "ab\ncd" offset 4 is the 'd': the newline before
        // it is at 2, which gives column 2.
        int Column() const
        {
            size_t pos = std::min(m_pos, m_text.size());
            // The search begins one byte before the position, so a newline at the position itself
            // still belongs to the line it ends.
            size_t lineStart = m_text.rfind('\n', pos == 0 ? 0 : pos - 1);
            return static_cast<int>(lineStart == std::string_view::npos ? pos + 1 : pos - lineStart);
        }

        // The one place where lines are counted. That is enough because strings refuse raw line
        // breaks and no other token can hold one.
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
                    // Steps over the closing pair; the bound keeps the position inside the text
                    // when the loop ran out of text instead.
                    m_pos = std::min(m_pos + 2, m_text.size());
                }
                else
                    break;
            }
        }

        // Expects the caller to have skipped white space, so that the current line is the one the
        // value starts on. The path must be stored before the recursion, because arrays and
        // objects hang their children's steps on it.
        bool ParseValue(ContentValue& v, std::shared_ptr<const ContentValue::PathStep> path)
        {
            v.m_file = m_file;
            v.m_path = std::move(path);
            v.m_line = m_line;
            // Also bounds the call stack, since each level of nesting is a level of recursion.
            // Scalars take a level too: with a limit of 64, a number inside 63 arrays is read and
            // one inside 64 is refused.
            if (m_depth >= ContentLimits::c_MaxDepth)
            {
                m_errorPath = v.m_path;
                return Fail("nested deeper than " + std::to_string(ContentLimits::c_MaxDepth) + " arrays and objects");
            }
            ++m_depth;
            if (m_pos >= m_text.size())
                return Fail("unexpected end of file");
            char c = m_text[m_pos];
            bool ok;
            if (c == '{')
                ok = ParseObject(v);
            else if (c == '[')
                ok = ParseArray(v);
            else if (c == '"')
            {
                v.m_kind = ContentValue::Kind::String;
                ok = ParseString(v.m_string, ContentLimits::c_MaxStringBytes, "a string");
            }
            else if (c == 't' || c == 'f' || c == 'n')
                ok = ParseLiteral(v);
            else if (c == '-' || (c >= '0' && c <= '9'))
                ok = ParseNumber(v);
            else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                ok = Fail("unexpected byte " + Hex(c));
            else
                ok = Fail(std::string("unexpected character '") + c + "'");
            --m_depth;
            return ok;
        }

        bool ParseLiteral(ContentValue& v)
        {
            auto take = [&](std::string_view word) {
                // Near the end of the text substr gives a shorter piece, which simply does not
                // match. A word with a tail, such as "trueish", matches here and fails in the
                // caller, which finds the tail where it expects a separator or the end.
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

        // Gathers every character that could belong to a number without checking their order, then
        // leaves the judgement to strtod, which must use up the whole token. "1-2" is gathered
        // whole, strtod stops after the 1, and the token is refused.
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
                    // A point or an exponent rules out an integer even when the value is whole: 12
                    // is one, 12.0 and 1e3 are not.
                    integer = false;
                    ++m_pos;
                }
                else
                    break;
            }
            // The copy gives strtod the terminating zero that a view into the text lacks.
            std::string token(m_text.substr(start, m_pos - start));
            if (token.size() > 64)
                return Fail("malformed number '" + QuoteForError(token) + "'");
            char* end = nullptr;
            errno = 0;
            double d = std::strtod(token.c_str(), &end);
            // The end check also catches a lone "-", from which strtod takes nothing. A number too
            // large for a double, such as 1e999, comes back infinite and is refused.
            if (token.empty() || end != token.c_str() + token.size() || !std::isfinite(d))
                return Fail("malformed number '" + token + "'");
            v.m_kind = ContentValue::Kind::Number;
            v.m_number = d;
            // Only a whole number that fits is an integer; anything else reads as 0 there and is
            // refused by integer fields, since converting it would be undefined.
            v.m_integer = 0;
            v.m_isInteger = false;
            if (integer)
            {
                errno = 0;
                // Read from the token again instead of converted from the double, which cannot
                // hold every whole number past 2^53. 9223372036854775808 is one too large, so it
                // stays a number without being an integer.
                long long i = std::strtoll(token.c_str(), nullptr, 10);
                if (errno != ERANGE)
                {
                    v.m_isInteger = true;
                    v.m_integer = i;
                }
            }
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

        // Expects a code point that is no surrogate and at most 0x10FFFF; ParseString sees to
        // both. U+20AC takes the three-byte branch and becomes E2 82 AC.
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

        static std::string Hex4(unsigned cp)
        {
            static const char* const c_Digits = "0123456789ABCDEF";
            std::string s(4, '0');
            // Fills from the last digit backwards, so the leading places keep their zeros: 0x1F
            // gives "001F".
            for (int i = 3; i >= 0; --i, cp >>= 4)
                s[static_cast<size_t>(i)] = c_Digits[cp & 0xF];
            return s;
        }

        // The cast to unsigned char keeps a byte such as 0x80 from being sign-extended. The first
        // two of the four digits are then zero and are dropped.
        static std::string Hex(char c) { return "0x" + Hex4(static_cast<unsigned char>(c)).substr(2); }

        // Reads a quoted string into `out`: valid UTF-8, no control characters, at most `limit`
        // bytes. `what` names it in errors ("a string", "a member name").
        bool ParseString(std::string& out, size_t limit, const char* what)
        {
            ++m_pos; // opening quote
            while (true)
            {
                // Measures the decoded bytes, so an escape counts for what it yields. Since this
                // runs before the closing quote is looked at, a string of exactly the limit passes
                // and one a byte longer fails. Checking on each round stops an endless string
                // early, at most one character past the limit.
                if (out.size() > limit)
                    return Fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes (starting \"" +
                                QuoteForError(out) + "\")");
                if (m_pos >= m_text.size())
                    return Fail("unterminated string");
                char c = m_text[m_pos];
                if (c == '"')
                {
                    ++m_pos;
                    return true;
                }
                if (c == '\n')
                    return Fail("line break inside a string");
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F)
                    return Fail("control character " + Hex(c) + " in " + what + " (write it as an escape)");
                if (byte >= 0x80)
                {
                    // The whole sequence is checked and copied at once, so the bytes after the
                    // lead do not come through this loop on their own.
                    size_t length = Utf8SequenceLength(m_text.substr(m_pos));
                    if (length == 0)
                        return Fail(std::string(what) + " that is not valid UTF-8 (byte " + Hex(c) + ")");
                    out.append(m_text.substr(m_pos, length));
                    m_pos += length;
                    continue;
                }
                ++m_pos;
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
                // Escaped line breaks and tabs are text layout; other control characters are not
                // content and are refused below.
                case 'b':
                case 'f': return Fail(std::string("control character '\\") + e + "' in " + what);
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    unsigned cp = 0;
                    if (!ParseHex4(cp))
                        return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF)
                    {
                        unsigned lo = 0;
                        // An escape can name just 16 bits, so code points past U+FFFF arrive as
                        // two escapes in a row, and half a pair has no valid UTF-8 form.
                        if (m_text.substr(m_pos, 2) != "\\u")
                            return Fail("a \\u escape of a high surrogate must be followed by a low one");
                        m_pos += 2;
                        if (!ParseHex4(lo))
                            return false;
                        if (lo < 0xDC00 || lo > 0xDFFF)
                            return Fail("a \\u escape of a high surrogate must be followed by a low one");
                        // Each half carries ten bits. For D83D and DE00 this is 0x10000 + 0xF400 +
                        // 0x200, which is U+1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    else if (cp >= 0xDC00 && cp <= 0xDFFF)
                        return Fail("a lone low surrogate in a \\u escape");
                    if (cp < 0x20 && cp != '\n' && cp != '\r' && cp != '\t')
                        return Fail("control character U+" + Hex4(cp) + " in " + what);
                    AppendUtf8(out, cp);
                    break;
                }
                default: return Fail(std::string("bad escape '\\") + e + "'");
                }
            }
        }

        // Takes shared ownership of the parent step, so a value copied out of the tree can still
        // give its full path after the document is gone.
        static std::shared_ptr<const ContentValue::PathStep> Step(const std::shared_ptr<const ContentValue::PathStep>& parent,
                                                                  std::string key, size_t index, bool isIndex)
        {
            auto step = std::make_shared<ContentValue::PathStep>();
            step->Parent = parent;
            step->Key = std::move(key);
            step->Index = index;
            step->IsIndex = isIndex;
            return step;
        }

        bool ParseArray(ContentValue& v)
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
                // The element is built in place and filled through a reference. That reference
                // holds during the recursion, because parsing a child adds to the child's own
                // lists and not to this one.
                v.m_elements.emplace_back();
                const size_t index = v.m_elements.size() - 1;
                if (!ParseValue(v.m_elements.back(), Step(v.m_path, {}, index, true)))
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

        bool ParseObject(ContentValue& v)
        {
            v.m_kind = ContentValue::Kind::Object;
            // Small objects are checked for repeated names by a scan; large ones through a set, so
            // that the cost stays linear however many members a file gives one object.
            constexpr size_t c_ScanLimit = 16;
            // Stays empty until the object holds c_ScanLimit members, so small objects pay for no
            // hashing.
            std::unordered_set<std::string> seen;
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
                if (!ParseString(key, ContentLimits::c_MaxKeyBytes, "a member name"))
                    return false;
                bool repeated = false;
                if (v.m_members.size() < c_ScanLimit)
                {
                    for (const auto& [k, _] : v.m_members)
                        repeated = repeated || k == key;
                }
                else
                {
                    // Reached first by the 17th name: the 16 already stored are put in, and from
                    // then on each new name is added by the insert below, which also tells whether
                    // it was there.
                    if (seen.empty())
                    {
                        for (const auto& [k, _] : v.m_members)
                            seen.insert(k);
                    }
                    repeated = !seen.insert(key).second;
                }
                if (repeated)
                    return Fail("duplicate member \"" + key + "\"");
                SkipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                    return Fail("expected ':' after a member name");
                ++m_pos;
                SkipSpace();
                // The step takes a copy of the name and so must be made before the name is moved
                // into the member list.
                auto step = Step(v.m_path, key, 0, false);
                v.m_members.emplace_back(std::move(key), ContentValue{});
                if (!ParseValue(v.m_members.back().second, std::move(step)))
                    return false;
                SkipSpace();
                if (m_pos >= m_text.size())
                    return Fail("unterminated object");
                char c = m_text[m_pos++];
                if (c == '}')
                    return true;
                if (c != ',')
                    return Fail("expected ',' or '}' in an object");
                // Forgives one trailing comma, as arrays do. A second comma in a row still fails,
                // at the demand for a quoted name.
                SkipSpace();
                if (m_pos < m_text.size() && m_text[m_pos] == '}')
                {
                    ++m_pos;
                    return true;
                }
            }
        }

        // A view, not a copy: the text must outlive the parser.
        std::string_view m_text;
        std::shared_ptr<const std::string> m_file;
        // Byte offset of the next character, at most the size of the text; substr would throw for
        // a start beyond that.
        size_t m_pos = 0;
        int m_line = 1;
        // Number of values being parsed at the moment, from the document down to the current one.
        int m_depth = 0;
        std::string m_error;
        // Set when the depth limit is hit; other errors give line and column without a path.
        std::shared_ptr<const ContentValue::PathStep> m_errorPath;
    };

    // Scans in file order, so its cost grows with the number of members. A value that is not an
    // object has no members and gives nullptr; the pointer is valid as long as this value is
    // neither changed nor destroyed.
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

    std::string ContentValue::Path() const
    {
        // The links run from the value up to the document, so they are gathered first and then
        // written in reverse.
        std::vector<const PathStep*> steps;
        for (const PathStep* s = m_path.get(); s; s = s->Parent.get())
            steps.push_back(s);
        if (steps.empty())
            return "/";
        std::string out;
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        {
            out += '/';
            if ((*it)->IsIndex)
                out += std::to_string((*it)->Index);
            else
            {
                // JSON pointer escapes, so a name holding '/' stays one step.
                for (char c : (*it)->Key)
                {
                    // The tilde needs an escape of its own, or a name that really holds "~1" would
                    // read like an escaped slash. "a/b" becomes "a~1b", and "a~1b" becomes
                    // "a~01b".
                    if (c == '~')
                        out += "~0";
                    else if (c == '/')
                        out += "~1";
                    else
                        out += c;
                }
            }
        }
        return out;
    }

    std::string ContentValue::Where() const { return File() + ":" + std::to_string(m_line) + " at " + Path(); }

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
        // Reached for a number cast to Kind that matches none of its names.
        return "value";
    }

    // Neither the text nor the file name may refer into the output value, which is cleared before
    // they are read. The error is written on failure and otherwise left as it was.
    bool ContentValue::Parse(std::string_view text, const std::string& fileName, ContentValue& out, std::string& error)
    {
        out = ContentValue{};
        ContentParser parser(text, std::make_shared<const std::string>(fileName));
        if (!parser.Run(out, error))
        {
            // A half-read document is of no use and may be large.
            out = ContentValue{};
            return false;
        }
        return true;
    }

    // Opens the path, but errors and the values' File carry the display name. If the file cannot
    // be read the output value keeps its old content, whereas a failed parse clears it.
    bool ContentValue::ParseFile(const std::string& path, const std::string& displayName, ContentValue& out,
                                 std::string& error)
    {
        std::string text;
        if (!ReadFileWithLimit(path, displayName, ContentLimits::c_MaxFileBytes, text, error))
            return false;
        return Parse(text, displayName, out, error);
    }
}

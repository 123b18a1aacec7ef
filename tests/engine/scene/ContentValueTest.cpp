/*
 * Checks the JSON reader on text it must refuse and text it must keep. Refused documents are run
 * through one shared test that looks for a fragment of the error, a bound on its length and an
 * empty result. The other tests cover line numbers in a large object, the decoding of escapes, the
 * path of a nested value, the edge of 64-bit integers, and the shortening of quoted text.
 */
#include "engine/scene/ContentValue.h"

#include <gtest/gtest.h>

#include <string>

using engine::ContentLimits;
using engine::ContentValue;

namespace
{
    struct BrokenText
    {
        const char* Name;
        // A std::string rather than a pointer, because one case holds a NUL byte in its middle.
        std::string Text;
        const char* Expected;
    };

    // Nested(2) gives "[[]]". The brackets always balance, so depth is the only thing a reader can
    // object to.
    std::string Nested(int depth)
    {
        return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
    }

    class ContentReaderRefusesTest : public ::testing::TestWithParam<BrokenText>
    {
    };
}

// Every text here once passed the reader (or crashed a later step): each is refused with the
// file, the line and what is wrong.
TEST_P(ContentReaderRefusesTest, WithFileLineAndReason)
{
    ContentValue doc;
    std::string error;
    EXPECT_FALSE(ContentValue::Parse(GetParam().Text, "levels/bad.json", doc, error));
    EXPECT_NE(error.find(GetParam().Expected), std::string::npos) << error;
    // Matters for the cases with very long strings and numbers: quoting 100000 digits in full
    // would swamp the log.
    EXPECT_LT(error.size(), 400u) << "an error quotes only the start of what it refuses";
    EXPECT_TRUE(doc.IsNull()) << "nothing of a refused document is kept";
}

// RawNul passes its length, 15, because a plain literal would end at the NUL. RawControl goes on
// with "z" since a hex digit there would be read as part of the \x escape. TruncatedUtf8AtEnd
// stops after two bytes of a three-byte character. TooDeepNamesPath reaches one level too many by
// putting the deepest permitted nesting inside an object. In HugeNumber, 1e400 lies beyond the
// largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Content, ContentReaderRefusesTest,
    ::testing::Values(
        BrokenText{"NotUtf8", "{\n \"name\": \"caf\xe9\"}", "levels/bad.json:2:"},
        BrokenText{"NotUtf8Reason", "{\"name\": \"caf\xe9\"}", "not valid UTF-8"},
        BrokenText{"OverlongUtf8", "{\"name\": \"\xc0\xaf\"}", "not valid UTF-8"},
        BrokenText{"EncodedSurrogate", "{\"name\": \"\xed\xa0\x80\"}", "not valid UTF-8"},
        BrokenText{"TruncatedUtf8AtEnd", "{\"name\": \"\xe2\x82", "not valid UTF-8"},
        BrokenText{"RawNul", std::string("{\"name\": \"a\0b\"}", 15), "control character 0x00"},
        BrokenText{"RawControl", "{\"name\": \"a\x01z\"}", "control character 0x01"},
        BrokenText{"EscapedNul", "{\"name\": \"a\\u0000b\"}", "control character U+0000"},
        BrokenText{"EscapedBell", "{\"name\": \"\\u0007\"}", "control character U+0007"},
        BrokenText{"LoneHighSurrogate", "{\"name\": \"\\ud800x\"}", "followed by a low one"},
        BrokenText{"HighThenNotLow", "{\"name\": \"\\ud800\\u0041\"}", "followed by a low one"},
        BrokenText{"LoneLowSurrogate", "{\"name\": \"\\udc00\"}", "lone low surrogate"},
        BrokenText{"NonUtf8MemberName", "{\"n\xff\": 1}", "a member name that is not valid UTF-8"},
        BrokenText{"TooDeep", Nested(ContentLimits::c_MaxDepth + 1), "nested deeper than 64"},
        BrokenText{"TooDeepNamesPath", "{\"a\": " + Nested(ContentLimits::c_MaxDepth) + "}", "(at /a/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0"},
        BrokenText{"LongString", "{\"name\": \"" + std::string(ContentLimits::c_MaxStringBytes + 1, 'x') + "\"}",
                   "a string longer than 16384 bytes"},
        BrokenText{"LongMemberName", "{\"" + std::string(300, 'k') + "\": 1}", "a member name longer than 256 bytes"},
        BrokenText{"HugeNumber", "{\"n\": 1e400}", "malformed number '1e400'"},
        BrokenText{"EndlessDigits", "{\"n\": " + std::string(100000, '7') + "}", "malformed number"},
        BrokenText{"DuplicateInSmallObject", "{\"a\": 1, \"a\": 2}", "duplicate member \"a\""},
        BrokenText{"StrayByte", "{\"a\": \x7f}", "unexpected byte 0x7F"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ContentReader, DuplicateMemberOfALargeObjectIsFoundOnItsLine)
{
    std::string text = "{\n";
    for (int i = 0; i < 5000; ++i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    text += "\"k1234\": 0}";
    ContentValue doc;
    std::string error;
    EXPECT_FALSE(ContentValue::Parse(text, "big.json", doc, error));
    EXPECT_NE(error.find("big.json:5002:"), std::string::npos) << error;
    EXPECT_NE(error.find("duplicate member \"k1234\""), std::string::npos) << error;
}

TEST(ContentReader, KeepsValidTextAndNamesEveryValuesPath)
{
    const std::string text = "{\"name\": \"caf\xc3\xa9 \\u00e9 \\ud83d\\ude00 \\t\",\n"
                             " \"a/b\": [0, {\"c~d\": [true]}],\n"
                             " \"big\": 9223372036854775807, \"over\": 9223372036854775808, \"real\": 1e300}";
    ContentValue doc;
    std::string error;
    ASSERT_TRUE(ContentValue::Parse(text, "ok.json", doc, error)) << error;
    // The accented letter comes once as raw bytes and once as an escape, and both end as the same
    // two bytes. The pair d83d and de00 joins into the single code point U+1F600, which takes four
    // bytes.
    EXPECT_EQ(doc.Find("name")->AsString(), "caf\xc3\xa9 \xc3\xa9 \xf0\x9f\x98\x80 \t");
    const ContentValue& deep = doc.Find("a/b")->Elements()[1].Find("c~d")->Elements()[0];
    // Paths follow JSON Pointer, where "/" in a name is written ~1 and "~" is written ~0. So "a/b"
    // becomes a~1b, and numbers are array positions counted from 0.
    EXPECT_EQ(deep.Where(), "ok.json:2 at /a~1b/1/c~0d/0");
    EXPECT_EQ(doc.Path(), "/");
    // Whole numbers that do not fit 64 bits, and reals, are no integers (reading them into an
    // integer field would be undefined); they keep their value as numbers.
    EXPECT_TRUE(doc.Find("big")->IsInteger());
    EXPECT_EQ(doc.Find("big")->AsInteger(), 9223372036854775807LL);
    EXPECT_FALSE(doc.Find("over")->IsInteger());
    // The value is 2 to the power 63, one past the largest signed 64-bit integer. A double holds
    // it exactly, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(doc.Find("over")->AsNumber(), 9223372036854775808.0);
    EXPECT_FALSE(doc.Find("real")->IsInteger());
    EXPECT_DOUBLE_EQ(doc.Find("real")->AsNumber(), 1e300);
}

TEST(ContentReader, QuotesOnlyTheStartOfALongTextAndNeverSplitsACharacter)
{
    std::string text(ContentLimits::c_MaxQuotedBytes - 1, 'a');
    text += "\xc3\xa9\xc3\xa9 and much more after it";
    const std::string quoted = engine::QuoteForError(text);
    // With one byte left before the limit, the next character needs two. It is dropped whole, and
    // the quote ends one byte short of the limit, before the dots.
    EXPECT_EQ(quoted, std::string(ContentLimits::c_MaxQuotedBytes - 1, 'a') + "...");
    EXPECT_EQ(engine::QuoteForError("short"), "short");
}

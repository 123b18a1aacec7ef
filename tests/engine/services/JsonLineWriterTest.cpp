/*
 * Checks the JSON text that JsonLineWriter builds from a sequence of calls, either literally or by
 * parsing it back with nlohmann::json. Callers give keys, values and nesting in order, and the
 * writer places the commas. A table of cases covers string escaping.
 */
#include "engine/services/internal/JsonLineWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using engine::JsonLineWriter;

TEST(JsonLineWriter, NestedMembersAreSeparatedOnce)
{
    JsonLineWriter w;
    w.BeginObject();
    w.Key("a");
    w.Int(1);
    w.Key("list");
    w.BeginArray();
    w.BeginObject();
    w.EndObject();
    w.BeginObject();
    w.Key("x");
    w.Bool(false);
    w.EndObject();
    w.EndArray();
    w.Key("empty");
    w.BeginObject();
    w.EndObject();
    // Members takes ready-written members without outer commas; the writer must add one before "m"
    // and one before "z".
    w.Members("\"m\":2,\"n\":3");
    w.Key("z");
    w.String("end");
    w.EndObject();
    EXPECT_EQ(w.Text(), R"({"a":1,"list":[{},{"x":false}],"empty":{},"m":2,"n":3,"z":"end"})");
}

struct EscapeCase
{
    // Doubles as the test name suffix, so it may hold just letters, digits and underscores.
    const char* Name;
    std::string Input;
    std::string Written;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.Name; }

class JsonLineWriterStrings : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(JsonLineWriterStrings, StringIsEscapedAndStaysValidJson)
{
    JsonLineWriter w;
    w.String(GetParam().Input);
    EXPECT_EQ(w.Text(), GetParam().Written);
    EXPECT_TRUE(nlohmann::json::accept(w.Text())) << w.Text();
}

// Broken UTF-8 becomes U+FFFD (EF BF BD) byte by byte: the cut sequence E2 82 gives two, the
// surrogate's three bytes give three. Explicit lengths keep an embedded NUL in the input.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonLineWriterStrings,
    ::testing::Values(EscapeCase{"Plain", "level3", "\"level3\""},
                      EscapeCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
                      EscapeCase{"ControlCharacters", std::string("\n\t\x01\x1f", 4), R"("\n\t\u0001\u001f")"},
                      EscapeCase{"NulByte", std::string("a\0b", 3), R"("a\u0000b")"},
                      EscapeCase{"ValidUtf8", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\xA5", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\xA5\""},
                      EscapeCase{"LoneContinuationByte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
                      EscapeCase{"CutSequenceAtTheEnd", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      EscapeCase{"OverlongSlash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      EscapeCase{"Surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(JsonLineWriter, NumbersReadBackExactly)
{
    JsonLineWriter w;
    w.BeginArray();
    // Both limits lie beyond the integers a double holds exactly, so a detour through floating
    // point would show.
    w.Int(std::numeric_limits<std::int64_t>::min());
    w.Int(std::numeric_limits<std::int64_t>::max());
    w.Float(2.5f);
    // 0.1f has no exact binary form, so enough digits must be written to recover the same float.
    w.Float(0.1f);
    // JSON has no NaN or infinity; null stands in for them.
    w.Float(std::numeric_limits<float>::quiet_NaN());
    w.Float(-std::numeric_limits<float>::infinity());
    w.EndArray();
    nlohmann::json parsed = nlohmann::json::parse(w.Text());
    EXPECT_EQ(parsed[0].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parsed[1].get<std::int64_t>(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parsed[2].get<float>(), 2.5f);
    EXPECT_EQ(parsed[3].get<float>(), 0.1f);
    EXPECT_TRUE(parsed[4].is_null());
    EXPECT_TRUE(parsed[5].is_null());
}

TEST(JsonLineWriter, ClearStartsANewValue)
{
    JsonLineWriter w;
    w.Int(1);
    // Separator state must go too, or the text would be ",2".
    w.Clear();
    w.Int(2);
    EXPECT_EQ(w.Text(), "2");
}

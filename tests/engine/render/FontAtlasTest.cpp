/*
 * Tests how a font file becomes a glyph atlas and how text is measured and laid out from it. The
 * fixture loads the default font once into a static atlas that its tests share and only query.
 * Each layout call yields one quad per visible glyph, and the tests compare quad counts, bounds
 * and texture coordinates. The last test stands apart with its own atlases, loading one path from
 * two threads and again after the file's contents have changed.
 */
#include "engine/render/detail/FontAtlas.h"
#include "engine/render/detail/FontLocator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using engine::Rect;
using engine::TextAlignment;
using engine::detail::FontAtlas;
using engine::detail::GlyphQuad;

namespace
{
    /// DejaVu Sans baked once for the suite.
    class FontAtlasTest : public ::testing::Test
    {
    protected:
        // Runs once before the suite's first test. A failure is only recorded here, and SetUp then
        // reports it for each test.
        static void SetUpTestSuite()
        {
            s_font = new FontAtlas();
            const std::string path = engine::detail::LocateDefaultFont();
            if (!path.empty())
                s_loaded = s_font->Load(path, s_error);
            else
                s_error = "DejaVu Sans not found";
        }
        static void TearDownTestSuite()
        {
            delete s_font;
            s_font = nullptr;
        }
        void SetUp() override
        {
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test queries an
            // atlas that did not load.
            ASSERT_TRUE(s_loaded) << s_error;
        }

        static Rect Bounds(const std::vector<GlyphQuad>& quads)
        {
            // Starts inside out so that the first quad replaces both corners. An empty list
            // therefore returns an inverted rectangle, which fits no sensible bounds.
            engine::Vector2 lo(1e9f), hi(-1e9f);
            for (const GlyphQuad& q : quads)
            {
                lo = glm::min(lo, q.Min);
                hi = glm::max(hi, q.Max);
            }
            return Rect::MinMax(lo, hi);
        }

        static FontAtlas* s_font;
        static bool s_loaded;
        static std::string s_error;
    };
    FontAtlas* FontAtlasTest::s_font = nullptr;
    bool FontAtlasTest::s_loaded = false;
    std::string FontAtlasTest::s_error;
}

TEST_F(FontAtlasTest, FindsDejaVuSans)
{
    EXPECT_NE(engine::detail::LocateDefaultFont().find("DejaVuSans"), std::string::npos);
}

TEST_F(FontAtlasTest, WidthGrowsWithTextAndSize)
{
    const float one = s_font->MeasureWidth("W", 40.0f);
    EXPECT_GT(one, 10.0f);
    // Exactly double means that nothing is added or removed between the two letters.
    EXPECT_NEAR(s_font->MeasureWidth("WW", 40.0f), 2.0f * one, 1e-3f);
    EXPECT_NEAR(s_font->MeasureWidth("W", 80.0f), 2.0f * one, 1e-3f);
    // The line break starts a new line rather than adding width: the lines measure two and one
    // letters, so the result is two, not three.
    EXPECT_NEAR(s_font->MeasureWidth("WW\nW", 40.0f), 2.0f * one, 1e-3f) << "widest line";
}

TEST_F(FontAtlasTest, SpacesAdvanceWithoutDrawing)
{
    std::vector<GlyphQuad> quads;
    s_font->Layout("A B", 40.0f, TextAlignment::Center, Rect(0, 0, 200, 100), quads);
    EXPECT_EQ(quads.size(), 2u);
}

TEST_F(FontAtlasTest, AlignmentPlacesTheTextInsideItsRectangle)
{
    const Rect rect(100, 200, 400, 300);
    std::vector<GlyphQuad> left, right, top, bottom, centre;
    s_font->Layout("Level 12", 48.0f, TextAlignment::Left, rect, left);
    s_font->Layout("Level 12", 48.0f, TextAlignment::Right, rect, right);
    s_font->Layout("Level 12", 48.0f, TextAlignment::Top, rect, top);
    s_font->Layout("Level 12", 48.0f, TextAlignment::Bottom, rect, bottom);
    s_font->Layout("Level 12", 48.0f, TextAlignment::Center, rect, centre);
    // The slack of 6 allows for the blank margin a glyph may carry beside its ink, as the bounds
    // cover the quads and not the pen positions.
    EXPECT_NEAR(Bounds(left).x, rect.x, 6.0f);
    EXPECT_NEAR(Bounds(right).Max().x, rect.Max().x, 6.0f);
    // Larger y is higher, so Max().y is the top edge. The text may stick out by at most 1 and must
    // start less than 15 below the edge; the bottom check works the same way with 20.
    EXPECT_LE(Bounds(top).Max().y, rect.Max().y + 1.0f);
    EXPECT_GT(Bounds(top).Max().y, rect.Max().y - 15.0f);
    EXPECT_GE(Bounds(bottom).y, rect.y - 1.0f);
    EXPECT_LT(Bounds(bottom).y, rect.y + 20.0f);
    EXPECT_NEAR(Bounds(centre).Center().x, rect.Center().x, 3.0f);
    EXPECT_NEAR(Bounds(centre).Center().y, rect.Center().y, 8.0f);
}

TEST_F(FontAtlasTest, UnknownCharactersShowAsQuestionMarksAndLatinOneIsKept)
{
    std::vector<GlyphQuad> unknown, question, accent;
    // Three UTF-8 bytes that form one character. The single quad expected below shows that the
    // text is decoded first, as a bytewise reading would not give one glyph.
    s_font->Layout("\xE2\x82\xAC", 40.0f, TextAlignment::Center, Rect(0, 0, 100, 100), unknown); // euro sign
    s_font->Layout("?", 40.0f, TextAlignment::Center, Rect(0, 0, 100, 100), question);
    s_font->Layout("\xC3\xA9", 40.0f, TextAlignment::Center, Rect(0, 0, 100, 100), accent); // e acute
    ASSERT_EQ(unknown.size(), 1u);
    ASSERT_EQ(question.size(), 1u);
    // Equal texture coordinates mean that both quads show the same glyph of the atlas.
    EXPECT_EQ(unknown[0].UvMin, question[0].UvMin);
    ASSERT_EQ(accent.size(), 1u);
    EXPECT_NE(accent[0].UvMin, question[0].UvMin);
}

// Loads of one file share a single bake, yet a file that changes is baked again: a font replaced
// in place must not keep showing the old one's glyphs.
TEST(FontAtlasFile, AReplacedFileIsBakedAgainAndTwoThreadsGetTheSameAtlas)
{
    const std::string body = engine::detail::LocateDefaultFont();
    const std::string display = engine::detail::LocateDisplayFont();
    if (body.empty() || display.empty())
        GTEST_SKIP() << "needs both DejaVu Sans and Comfortaa";
    // The fixed name may still exist from a run that stopped early, hence the overwriting copy
    // below.
    const auto path = std::filesystem::temp_directory_path() / "spellsling-font-atlas-replaced.ttf";
    std::filesystem::copy_file(body, path, std::filesystem::copy_options::overwrite_existing);
    FontAtlas first, second;
    // Written by the other thread, so this thread uses its own string, `mine`, and leaves `error`
    // and `second` alone until the join.
    std::string error;
    std::thread other([&] { ASSERT_TRUE(second.Load(path.string(), error)) << error; });
    std::string mine;
    ASSERT_TRUE(first.Load(path.string(), mine)) << mine;
    other.join();
    EXPECT_EQ(first.Bitmap(), second.Bitmap());

    // The path stays the same while the contents change, so a cache keyed by path alone would hand
    // back the old atlas and fail the comparison with `first`.
    std::filesystem::copy_file(display, path, std::filesystem::copy_options::overwrite_existing);
    FontAtlas replaced, fresh;
    ASSERT_TRUE(replaced.Load(path.string(), error)) << error;
    // Loaded from the display font's own path, this atlas is the reference for what the replaced
    // file should now produce.
    ASSERT_TRUE(fresh.Load(display, error)) << error;
    EXPECT_NE(replaced.Bitmap(), first.Bitmap());
    EXPECT_EQ(replaced.Bitmap(), fresh.Bitmap());
    EXPECT_FLOAT_EQ(replaced.MeasureWidth("Level 1", 40.0f), fresh.MeasureWidth("Level 1", 40.0f));
    std::filesystem::remove(path);
}

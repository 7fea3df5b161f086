#include "core/editing/caption_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// "one two /three": the tokens, a "/" in front of one that starts a line.
std::string token_text(const std::vector<CaptionTextToken>& tokens) {
  std::string out;
  for (const CaptionTextToken& t : tokens) {
    if (!out.empty()) out += ' ';
    out += (t.starts_line ? "/" : "") + t.text;
  }
  return out;
}

TEST(CaptionText, TokensAndJoinedText) {
  struct Case {
    std::string text;
    const char* tokens;
    const char* joined;
  };
  const Case cases[] = {
      {"one  two\n\n three", "one two /three", "one two\nthree"},
      {"\n\nfirst line\nsecond", "first line /second", "first line\nsecond"},
      {"  lead and trail \n ", "lead and trail", "lead and trail"},
      {"windows\r\nline", "windows /line", "windows\nline"},
      {"tab\tis\vnot\fone", "tab is /not /one", "tab is\nnot\none"},
      {"next\xC2\x85line sep\xE2\x80\xA8para\xE2\x80\xA9"
       "end",
       "next /line sep /para /end", "next\nline sep\npara\nend"},
      {"no\xC2\xA0"
       "break\xE2\x80\x83here",
       "no break here", "no break here"},  // NBSP and em space
      {"", "", ""},
      {" \n\t\r\n ", "", ""},
      {"bad\xFF"
       "byte kept",
       "bad\xFF"
       "byte kept",
       "bad\xFF"
       "byte kept"},
  };
  for (const Case& c : cases) {
    const auto tokens = caption_text::tokens(c.text);
    EXPECT_EQ(token_text(tokens), c.tokens) << c.text;
    EXPECT_EQ(caption_text::joined(tokens), c.joined) << c.text;
    EXPECT_EQ(caption_text::tokens(caption_text::joined(tokens)), tokens) << "joined text splits back the same";
  }
}

TEST(CaptionText, KeysIgnoreCaseAndPunctuationButKeepPunctuationOnlyWords) {
  struct Case {
    const char* word;
    const char* key;
  };
  const Case cases[] = {
      {"Hello,", "hello"},
      {"hello", "hello"},
      {"DON'T", "dont"},
      {"3rd.", "3rd"},
      {"\xC3\x89"
       "cole!",
       "\xC3\xA9"
       "cole"},                          // "École!" lower-cased beyond ASCII
      {"\xE2\x85\xAB", "\xE2\x85\xBB"},  // a Roman numeral twelve is a number
      {"...", "..."},
      {"\xE2\x80\x94", "\xE2\x80\x94"},  // an em dash alone
      {"?!", "?!"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(caption_text::key(c.word), c.key) << c.word;
}

TEST(CaptionText, WrapsIntoOneOrTwoLines) {
  const auto words = [](int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("w" + std::to_string(i));
    return out;
  };
  struct Case {
    std::vector<std::string> words;
    std::int64_t limit;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {words(7), 4, {"w1 w2 w3 w4", "w5 w6 w7"}},
      {words(9), 4, {"w1 w2 w3 w4", "w5 w6 w7 w8 w9"}},  // the second line takes all the rest
      {words(4), 4, {"w1 w2 w3 w4"}},
      {words(5), 10, {"w1 w2 w3 w4 w5"}},
      {words(6), 4, {"w1 w2 w3", "w4 w5 w6"}},  // half, rounded up, when that is under the limit
      {words(3), 0, {"w1", "w2 w3"}},           // limits below 1 count as 1
      {words(3), -7, {"w1", "w2 w3"}},
      {words(1), 0, {"w1"}},
      {words(0), 3, {}},
      {{"a", ""}, 1, {"a"}},  // an empty second line is left out
  };
  for (const Case& c : cases)
    EXPECT_EQ(caption_text::wrap(c.words, c.limit), c.lines) << c.words.size() << "/" << c.limit;
}

std::vector<TimedWord> four_words() { return timed({{"the", 0, 1}, {"quick", 1, 2}, {"brown", 2, 3}, {"fox", 3, 4}}); }

TEST(CaptionText, RetimesFromMatchingWords) {
  const auto four = four_words();
  struct Case {
    const char* what;
    std::vector<TimedWord> old_words;
    std::vector<std::string> new_texts;
    double limit;
    const char* words;
    std::size_t filled;
  };
  const Case cases[] = {
      {"one word replaced takes its span",
       four,
       {"the", "quick", "red", "fox"},
       10,
       "the 0-1, quick 1-2, red 2-3, fox 3-4",
       1},
      {"case and punctuation only",
       four,
       {"The", "Quick,", "BROWN", "fox!"},
       10,
       "The 0-1, Quick, 1-2, BROWN 2-3, fox! 3-4",
       0},
      {"a word taken out", four, {"the", "brown", "fox"}, 10, "the 0-1, brown 2-3, fox 3-4", 0},
      // The unchanged last word gives up its span, shared by character count with the new words.
      {"words appended",
       timed({{"a", 0, 1}, {"b", 1, 2}, {"cc", 2, 3}}),
       {"a", "b", "cc", "dddd", "ee"},
       10,
       "a 0-1, b 1-2, cc 2-2.25, dddd 2.25-2.75, ee 2.75-3",
       3},
      // Likewise a first word with new words before it.
      {"words put in front", timed({{"a", 0, 1}, {"b", 1, 2}}), {"x", "a", "b"}, 10, "x 0-0.5, a 0.5-1, b 1-2", 2},
      // A word put in after "quick" would have no time of its own: "quick" gives up its match and shares.
      {"a word put in",
       four,
       {"the", "quick", "sleek", "brown", "fox"},
       10,
       "the 0-1, quick 1-1.5, sleek 1.5-2, brown 2-3, fox 3-4",
       2},
      // "one" against "two" could skip either word; skipping the old one leaves "two" matched to the
      // second new word with a new word before it and no old word for it, so the match is given up.
      {"ties skip the old word", timed({{"one", 0, 1}, {"two", 1, 2}}), {"two", "two"}, 10, "two 0-1, two 1-2", 2},
      {"nothing in common", timed({{"a", 1, 2}, {"b", 3, 4}}), {"x", "yyy"}, 10, "x 1-1.75, yyy 1.75-4", 2},
      {"clamped to the clip",
       four,
       {"the", "quick", "brown", "fox"},
       2.5,
       "the 0-1, quick 1-2, brown 2-2.5, fox 2.5-2.5",
       0},
      {"not stretched to the clip", four, {"the", "quick"}, 10, "the 0-1, quick 1-2", 0},
      {"no old words: from 0 to the limit", {}, {"a", "bb"}, 3, "a 0-1, bb 1-3", 2},
      {"negative times clamped to 0", timed({{"a", -1, 0.5}}), {"a"}, 10, "a 0-0.5", 0},
  };
  for (const Case& c : cases) {
    const Retimed r = caption_text::retime(c.old_words, c.new_texts, sec(c.limit));
    EXPECT_EQ(word_spans(r.words), c.words) << c.what;
    EXPECT_EQ(r.filled, c.filled) << c.what;
  }
}

TEST(CaptionText, SharesLandOnTheSampleGridHalvesAwayFromZero) {
  const Time sample{Time::per_sample_48k};
  // Two equal words over three samples: one and a half samples each, so the first takes two.
  const Retimed r = caption_text::retime({TimedWord{"old", Time{0}, Time{3 * sample.flicks}}}, {"x", "y"}, sec(1));
  ASSERT_EQ(r.words.size(), 2u);
  EXPECT_EQ(r.words[0].end, Time{2 * sample.flicks});
  EXPECT_EQ(r.words[1].end, Time{3 * sample.flicks});
}

// A caption of `count` generated words a third of a second each, with every tenth word replaced in the new
// texts.
struct LongCaption {
  std::vector<TimedWord> old_words;
  std::vector<std::string> new_texts;
};
LongCaption long_caption(std::size_t count) {
  LongCaption c;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string word = "w" + std::to_string(i);
    c.old_words.push_back(TimedWord{word, Time{static_cast<std::int64_t>(i) * Time::per_second / 3},
                                    Time{static_cast<std::int64_t>(i + 1) * Time::per_second / 3}});
    c.new_texts.push_back(i % 10 == 5 ? "n" + std::to_string(i) : word);
  }
  return c;
}

TEST(CaptionText, VeryLongCaptionsAreFilledAsOneStretch) {
  // 4,000 x 4,000 words is right at the cap: still matched word by word.
  {
    const LongCaption c = long_caption(4000);
    const Retimed r = caption_text::retime(c.old_words, c.new_texts, sec(10000));
    EXPECT_EQ(r.filled, 400u);
    EXPECT_EQ(r.words[7], c.old_words[7]);
  }
  // One word more each way is past it: every word is shared out over the old span.
  const LongCaption c = long_caption(4001);
  const Retimed r = caption_text::retime(c.old_words, c.new_texts, sec(10000));
  ASSERT_EQ(r.words.size(), 4001u);
  EXPECT_EQ(r.filled, 4001u);
  EXPECT_EQ(r.words.front().start, c.old_words.front().start);
  EXPECT_EQ(r.words.back().end, c.old_words.back().end);
  for (std::size_t i = 1; i < r.words.size(); ++i) ASSERT_EQ(r.words[i].start, r.words[i - 1].end) << i;
}

// --- setCaptionText

Project captions() {
  Track locked = video("v3", "Locked text", RippleMode::follow,
                       {caption_clip("lk", 0, 4, "held", timed({{"held", 0, 1}})), media_clip("lm", 5, 1)});
  locked.locked = true;
  return timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 4)}),
      video("v2", "Text", RippleMode::follow,
            {caption_clip("cap", 0, 4, "the quick brown fox", four_words()), text_clip("title", 5, 2, "Chapter one")}),
      locked,
      layout_track("lay", RippleMode::cut, {region_clip("reg", 0, 4)}),
  });
}

TEST(SetCaptionText, RefusesInOrderAndChangesNothing) {
  struct Case {
    const char* clip;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"reg", "x", "Invalid edit: reg is a layout region: change it with setLayoutRegion or removeLayoutRegion"},
      {"nope", "x", "Not found: clip nope"},
      {"lm", " ", "Locked: track \"Locked text\" is locked"},  // locked before not text or empty
      {"lk", "", "Locked: track \"Locked text\" is locked"},
      {"s1", "", "Invalid edit: s1 isn't a caption or title, so it has no text"},  // not text before empty
      {"title", " \n\t ", "Invalid edit: the text is empty; remove the clip instead (removeClips)"},
  };
  for (const Case& c : cases) {
    Project p = captions();
    const Project before = p;
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::set_caption_text(p, {c.clip, c.text}, context)), c.error) << c.clip;
    EXPECT_EQ(p, before) << c.clip;
    EXPECT_TRUE(context.notes.empty()) << c.clip;
  }
}

TEST(SetCaptionText, RetimesWordsAndSetsTextAndName) {
  Project p = captions();
  EditContext context = EditContext::seeded(1);
  SetCaptionTextArgs args{"cap", "The quick red\n  fox"};
  ASSERT_EQ(outcome(editing::apply(EditCommand{args}, p, context)), "ok");
  const Clip& clip = p.videoTracks[1].clips[0];
  const TextContent& text = std::get<TextContent>(clip.content.value);
  EXPECT_EQ(text.text, "The quick red\nfox");
  EXPECT_EQ(clip.name, "The quick red fox");
  EXPECT_EQ(word_spans(*text.words), "The 0-1, quick 1-2, red 2-3, fox 3-4");
  EXPECT_EQ(context.notes, std::vector<std::string>{
                               "cap: 1 of 4 words took the time of the words they replace; check the highlight with "
                               "`frame`."});

  // Only case and spacing changed: nothing was filled, so no note.
  EditContext quiet = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::set_caption_text(p, {"cap", "the  QUICK red fox"}, quiet)), "ok");
  EXPECT_TRUE(quiet.notes.empty());
  EXPECT_EQ(word_spans(*std::get<TextContent>(p.videoTracks[1].clips[0].content.value).words),
            "the 0-1, QUICK 1-2, red 2-3, fox 3-4");
}

TEST(SetCaptionText, TitlesWithoutWordsGetNone) {
  Project p = captions();
  std::get<TextContent>(p.videoTracks[1].clips[0].content.value).words = std::vector<TimedWord>{};
  EditContext context = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::set_caption_text(p, {"title", "Part\ntwo"}, context)), "ok");
  ASSERT_EQ(outcome(editing::set_caption_text(p, {"cap", "emptied list"}, context)), "ok");
  const TextContent& title = std::get<TextContent>(p.videoTracks[1].clips[1].content.value);
  EXPECT_EQ(title.text, "Part\ntwo");
  EXPECT_EQ(p.videoTracks[1].clips[1].name, "Part two");
  EXPECT_FALSE(title.words.has_value());
  EXPECT_EQ(std::get<TextContent>(p.videoTracks[1].clips[0].content.value).words, std::vector<TimedWord>{});
  EXPECT_TRUE(context.notes.empty());
}

}  // namespace
}  // namespace corvelin

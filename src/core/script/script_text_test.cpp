/*
 * Checks the script text functions through their public calls: whole splits with ids, word indexes
 * and cue placement, then titles, the single text steps, fingerprints and ill-formed input. The
 * step tests walk a table of inputs and expected results and print the input when a row fails.
 * Tests share no state, so their order does not matter. Non-ASCII text in the literals is mostly
 * UTF-8 byte escapes, while expected positions count characters.
 */
#include "core/script/script_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

using Kind = ProductionScriptCueKind;
using Strings = std::vector<std::string>;

ProductionScriptLine line(std::string id, std::int64_t chapter, std::int64_t paragraph, std::string text,
                          std::int64_t first, std::int64_t count) {
  return {std::move(id), chapter, paragraph, std::move(text), first, count};
}

// before is the script-wide index of the word the cue comes before; in_line is empty for a cue
// that found no line.
ProductionScriptCue cue(std::string id, std::int64_t chapter, Kind kind, std::string text,
                        std::optional<std::string> in_line, std::int64_t before) {
  return {std::move(id), chapter, kind, std::move(text), std::move(in_line), before};
}

TEST(ScriptTextSplit, HeadingSentencesAndInlineCue) {
  const auto s = script_text::split({"## Welcome\nHello there. [pause] This is   the demo."});
  EXPECT_EQ(s.lines, (std::vector<ProductionScriptLine>{
                         line("ch1.l1", 0, 0, "Welcome", 0, 1),
                         line("ch1.l2", 0, 1, "Hello there.", 1, 2),
                         line("ch1.l3", 0, 1, "This is the demo.", 3, 4),
                     }));
  // The cleaned second line is "Hello there.  This is   the demo." and the cue sits at 13, past
  // the end of the first sentence at 12 and before the second starts at 14. It thus goes to the
  // second line, before word 1 + 2 = 3.
  EXPECT_EQ(s.cues, (std::vector<ProductionScriptCue>{
                        cue("ch1.cue1", 0, Kind::direction, "pause", "ch1.l3", 3),
                    }));
  ASSERT_EQ(s.chapters.size(), 1u);
  EXPECT_EQ(s.chapters[0], (ProductionScriptChapter{0, "ch1", "Welcome", 0, 3, 0, 7}));
}

TEST(ScriptTextSplit, ChaptersNumberWordsAcrossAndKeepCuesInTheirChapter) {
  const auto s = script_text::split({
      "[cue: look at camera]\n\n\nFirst words here.\nNext para [Smile] ends here.\n[wait for it]",
      "",
      "[cue: go slower] [Breathe]",
      "\r\nLast one.  Really?! Yes.\r\n",
  });
  // Chapter 1 uses words 0 to 6 and chapters 2 and 3 have none, so chapter 4 starts at word 7
  // although its line numbers start again at 1.
  EXPECT_EQ(s.lines, (std::vector<ProductionScriptLine>{
                         line("ch1.l1", 0, 0, "First words here.", 0, 3),
                         line("ch1.l2", 0, 1, "Next para ends here.", 3, 4),
                         line("ch4.l1", 3, 0, "Last one.", 7, 2),
                         line("ch4.l2", 3, 0, "Really?!", 9, 1),
                         line("ch4.l3", 3, 0, "Yes.", 10, 1),
                     }));
  // "Smile" follows two words of a line that starts at 3, hence 5. "wait for it" is a direction in
  // spite of its words, because only text after "cue:" is sorted into kinds.
  EXPECT_EQ(s.cues, (std::vector<ProductionScriptCue>{
                        // A cue alone on its line waits for the next line, across blank lines.
                        cue("ch1.cue1", 0, Kind::camera, "look at camera", "ch1.l1", 0),
                        cue("ch1.cue2", 0, Kind::direction, "Smile", "ch1.l2", 5),
                        // At the end of its chapter a waiting cue keeps no line.
                        cue("ch1.cue3", 0, Kind::direction, "wait for it", std::nullopt, 7),
                        cue("ch3.cue1", 2, Kind::speed, "go slower", std::nullopt, 7),
                        cue("ch3.cue2", 2, Kind::direction, "Breathe", std::nullopt, 7),
                    }));
  // Chapters 2 and 3 have no lines: their first line is 2, where the next one will go, and chapter
  // 3 takes its title from the raw text with its brackets.
  EXPECT_EQ(s.chapters, (std::vector<ProductionScriptChapter>{
                            {0, "ch1", "First words here.", 0, 2, 0, 7},
                            {1, "ch2", "", 2, 0, 7, 0},
                            {2, "ch3", "[cue: go slower] [Breathe]", 2, 0, 7, 0},
                            {3, "ch4", "Last one.", 2, 3, 7, 4},
                        }));
  EXPECT_TRUE(script_text::split({}).chapters.empty());
}

TEST(ScriptTextSplit, CarriageReturnsGiveTheSameLinesAsLineFeeds) {
  const std::string lf = "# Title\n\nOne two.\n[cue: pause]\nThree four.";
  std::string crlf;
  // Each CR LF makes one more empty source line than LF does, and empty lines must leave no trace
  // in numbers or ids.
  for (const char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(script_text::split({lf}), script_text::split({crlf}));
  const auto s = script_text::split({lf});
  ASSERT_EQ(s.lines.size(), 3u);
  EXPECT_EQ(s.lines[2].paragraph, 2);  // the blank line and the line of a cue do not count
}

TEST(ScriptTextSplit, ScriptWordsAgreeWithTheLineNumbering) {
  ProductionScript script;
  // The ellipsis ends a sentence because a space and a capital follow, so the first text gives two
  // lines, of six and three words; the second text adds three, 12 in all.
  const auto s = script_text::split({"Don't stop, it's 3.5 times\xE2\x80\xA6 Caf\xC3\xA9 au lait!", "Rock-and-roll."});
  script.lines = s.lines;
  const auto all = words(script);
  EXPECT_EQ(all,
            (Strings{"Don't", "stop", "it's", "3", "5", "times", "Caf\xC3\xA9", "au", "lait", "Rock", "and", "roll"}));
  EXPECT_EQ(static_cast<std::int64_t>(all.size()), script.word_count());
  for (const auto& l : s.lines)
    EXPECT_EQ(script_text::words(l.text).size(), static_cast<std::size_t>(l.wordCount)) << l.text;
}

TEST(ScriptTextTitle, CutsAtSixtyCharacters) {
  const std::string sixty(60, 'a');
  EXPECT_EQ(script_text::title(sixty), sixty);
  EXPECT_EQ(script_text::title(" " + sixty), std::string(58, 'a') + "\xE2\x80\xA6");  // 59 cut, trimmed
  // Characters, not bytes: 61 two-byte letters still cut to 59 plus the ellipsis.
  std::string accented;
  for (int i = 0; i < 61; ++i) accented += "\xC3\xA9";
  const std::string cut = script_text::title(accented);
  EXPECT_EQ(cut, accented.substr(0, 118) + "\xE2\x80\xA6");
  EXPECT_EQ(script_text::title("  short  "), "  short  ");
  // A chapter's title comes from its first line's text.
  const auto s = script_text::split({std::string(61, 'x') + "."});
  EXPECT_EQ(s.chapters[0].title, std::string(59, 'x') + "\xE2\x80\xA6");
}

TEST(ScriptTextSteps, StripMarkdown) {
  // The near misses show the limits: seven "#" are one too many, "#tag" and "-item" lack the
  // space, "1.5 kg" has a digit after the stop, and "[y]" is no task box, so only its bullet goes.
  const std::pair<const char*, const char*> cases[] = {
      {"### Title", "Title"},
      {"  # Title", "Title"},
      {"## Title ##", "Title ##"},
      {"####### Seven", "####### Seven"},
      {"#tag", "#tag"},
      {"###", "###"},
      {"> quote", "quote"},
      {">quote", "quote"},
      {">>  twice", ">  twice"},
      {"- [ ] task", "task"},
      {"* [x]done", "done"},
      {"+ [X]   done", "done"},
      {"- [y] not a box", "[y] not a box"},
      {"- Buy", "Buy"},
      {"-item", "-item"},
      {"12) Point", "Point"},
      {"3. Third", "Third"},
      {"1.5 kg", "1.5 kg"},
      {"1.", "1."},
      {"**bold** `code` ==mark== __under__", "bold code mark under"},
      {"***x***", "*x*"},
      {"a_b*c", "a_b*c"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(script_text::strip_markdown(in), out) << in;
}

TEST(ScriptTextSteps, ExtractCues) {
  struct Case {
    const char* in;
    const char* text;
    std::vector<ScriptTextFoundCue> cues;
  };
  // "[cue : pause]" is a direction because the colon is not the fourth character. Blank brackets
  // vanish without giving a cue, which joins the text around them.
  const Case cases[] = {
      {"Hi [Smile] there", "Hi  there", {{"Smile", 3, Kind::direction}}},
      {"[cue:]", "", {{"", 0, Kind::custom}}},
      {"[CUE:wait]", "", {{"wait", 0, Kind::pause}}},
      {"[ Cue:  look left ]x", "x", {{"look left", 0, Kind::custom}}},
      {"[cue : pause]", "", {{"cue : pause", 0, Kind::direction}}},
      {"a[ ]b[]c", "abc", {}},
      {"[unclosed", "[unclosed", {}},
      {"x] [a [b] c]", "x]  c]", {{"a [b", 3, Kind::direction}}},
      // Positions count characters of the output, not bytes.
      {"\xC3\xA9\xC3\xA9[go]", "\xC3\xA9\xC3\xA9", {{"go", 2, Kind::direction}}},
  };
  for (const auto& c : cases) {
    const auto found = script_text::extract_cues(c.in);
    EXPECT_EQ(found.text, c.text) << c.in;
    EXPECT_EQ(found.cues, c.cues) << c.in;
  }
}

TEST(ScriptTextSteps, CueKindIsTheFirstMatchingSubstring) {
  // "the window" is an action through the "do" in "window"; "pause the camera" matches two kinds
  // and takes the one tested first.
  const std::pair<const char*, Kind> cases[] = {
      {"pause the camera", Kind::pause}, {"WAIT", Kind::pause},     {"became", Kind::camera},   {"Cam 2", Kind::camera},
      {"the window", Kind::action},      {"ACTION!", Kind::action}, {"go faster", Kind::speed}, {"slowly", Kind::speed},
      {"smile", Kind::custom},           {"", Kind::custom},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(script_text::cue_kind(text), kind) << text;
}

TEST(ScriptTextSteps, Sentences) {
  using S = ScriptTextSentence;
  struct Case {
    const char* in;
    std::vector<S> out;
  };
  // ". . Up" is cut only after the second stop, since a stop does not open a sentence. "Tab." ends
  // at 15, the full length of its line with two trailing spaces. "Done." with its closing quote
  // ends at 6, counted in characters, though it takes 8 bytes.
  const Case cases[] = {
      {"Really?! Yes.", {{"Really?!", 0, 8}, {"Yes.", 9, 13}}},
      {"Dr. Smith arrived.", {{"Dr.", 0, 3}, {"Smith arrived.", 4, 18}}},
      {"It was 3.5 million. ok then", {{"It was 3.5 million. ok then", 0, 27}}},
      {"\"Stop.\" \"Go!\"", {{"\"Stop.\"", 0, 7}, {"\"Go!\"", 8, 13}}},
      {"Done.\xE2\x80\x9D Next", {{"Done.\xE2\x80\x9D", 0, 6}, {"Next", 7, 11}}},
      {"Win 1. 2 more", {{"Win 1.", 0, 6}, {"2 more", 7, 13}}},
      {"No.\xC2\xA0Space", {{"No.\xC2\xA0Space", 0, 9}}},  // a no-break space does not separate
      {"  Lead. \tTab.  ", {{"Lead.", 2, 7}, {"Tab.", 9, 15}}},
      {". . Up", {{". .", 0, 3}, {"Up", 4, 6}}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(script_text::sentences(c.in), c.out) << c.in;
}

TEST(ScriptTextSteps, Words) {
  // The literal before "alone" is closed early because a hex escape takes in every hex digit that
  // follows, and the "a" would be read as part of it.
  const std::pair<const char*, Strings> cases[] = {
      {"don't stop", {"don't", "stop"}},
      {"'quoted'", {"quoted"}},
      {"it\xE2\x80\x99s", {"it\xE2\x80\x99s"}},
      {"\xE2\x80\x99tis", {"tis"}},
      {"rock-and-roll", {"rock", "and", "roll"}},
      {"3.5", {"3", "5"}},
      {"\xE2\x85\xA2 \xC2\xBD", {"\xE2\x85\xA2", "\xC2\xBD"}},  // Nl and No count as digits
      {"e\xCC\x81t\xC3\xA9", {"e\xCC\x81t\xC3\xA9"}},           // combining acute stays in the word
      {"\xCC\x81"
       "alone",
       {"alone"}},                                             // a mark with no word open is dropped
      {"thumbs\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", {"thumbs"}},  // emoji ends the word, its tone is dropped
      {"\xE2\x80\x94", {}},
      {"'' ' ", {}},
      {"", {}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(script_text::words(in), out) << in;
}

TEST(ScriptTextSteps, CollapseSpaces) {
  // A no-break space counts as a space, so two of them become one plain space, while a single tab
  // is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"a  b", "a b"},
      {"a\tb", "a\tb"},
      {"a \t b", "a b"},
      {"  a ", " a "},
      {"a\xC2\xA0\xC2\xA0"
       "b",
       "a b"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(script_text::collapse_spaces(in), out) << in;
}

TEST(ScriptTextFingerprint, KnownValues) {
  // With no texts nothing is added, so this is the start value of the hash. The last two cases
  // join to the same letters and differ only in where the zero bytes fall.
  EXPECT_EQ(script_text::fingerprint({}), "cbf29ce484222325");
  EXPECT_EQ(script_text::fingerprint({"abc"}), "fc17bb83ee075471");
  EXPECT_EQ(script_text::fingerprint({"a", "bc"}), "401801fc84f3ca79");
  EXPECT_EQ(script_text::fingerprint({"ab", "c"}), "ad22872f536e4705");
}

TEST(ScriptTextSplit, IllFormedAndOddTextNeverFails) {
  // Only the first and last chapters hold a word, so only they give lines. Each ill-formed byte
  // here becomes its own U+FFFD, and the unclosed "[" stays as text.
  const auto s = script_text::split({"\xFF\xFE broken [\xC3", "]]]][[[[", "- ", "#", "[a]\x0B[b]\xC2\x85word"});
  EXPECT_EQ(s.chapters.size(), 5u);
  ASSERT_EQ(s.lines.size(), 2u);
  EXPECT_EQ(s.lines[0].text, "\xEF\xBF\xBD\xEF\xBF\xBD broken [\xEF\xBF\xBD");
  EXPECT_EQ(s.lines[1].text, "word");
  ASSERT_EQ(s.cues.size(), 2u);  // "]]]][[[[" holds none; "[a]" and "[b]" wait for "word"
  EXPECT_EQ(s.cues[0].line, std::optional<std::string>("ch5.l1"));
  EXPECT_EQ(s.cues[1].line, std::optional<std::string>("ch5.l1"));
}

}  // namespace
}  // namespace corvelin

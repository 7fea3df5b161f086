/*
 * Tests the phrase search from the bottom up: first how text is cut into tokens, then how tokens
 * match words, then a whole search over a small project. The search test flattens each result into
 * one line of text, so a single comparison covers the contents and order of all three lists. Its
 * project has media that are heard, recorded but not played, lacking a transcript, or without
 * sound, so that each way through the search is taken.
 */
#include "api/ops/transcript/transcript_search.h"

#include <gtest/gtest.h>

#include "api/testing/transcript_fixture.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using namespace transcript_fixture;

TEST(TranscriptTokens, NormalisesCaseApostrophesAndSeparators) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  // The number row shows that "3.5" and "3,5" give the same tokens, so either finds the other. The
  // row with the byte FF shows that invalid UTF-8 separates words and does not stop the scan.
  const std::vector<Case> cases = {
      {"Don't", {"dont"}},
      {"DON\u2019T", {"dont"}},        // right single quotation mark is deleted too
      {"don\u2018t", {"don", "t"}},    // the left one separates
      {"don\u02BCt", {"don\u02BCt"}},  // the modifier letter apostrophe is a letter
      {"well-known", {"well", "known"}},
      {"snake_case, and: more!", {"snake", "case", "and", "more"}},
      {"3.5 3,5 2024", {"3", "5", "3", "5", "2024"}},
      {"Caf\u00E9", {"caf\u00E9"}},                                // accents are not folded
      {"\u039F\u0394\u039F\u03A3", {"\u03BF\u03B4\u03BF\u03C2"}},  // final sigma
      {"STRASSE Stra\u00DFe", {"strasse", "stra\u00DFe"}},
      {"\u216B", {"\u217B"}},              // a letter number lower-cases and stays
      {"\u00BD\u2460", {"\u00BD\u2460"}},  // other numbers count as digits
      {"\xF0\x9F\x91\x8Dyes\xF0\x9F\x91\x8D", {"yes"}},
      {"bad\xFFutf", {"bad", "utf"}},
      {"... \u2014 ...", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(transcript_tools::tokens(c.text), c.tokens) << c.text;
}

TEST(TranscriptMatches, ResumeAfterEachMatchAndCoverWholeWords) {
  // The first match takes words 0 and 1 and the scan goes on at word 2, so the pair of words 1 and
  // 2 is not reported.
  const Transcript nos = transcript({{"no", 0, 1}, {"no", 1, 2}, {"no", 2, 3}, {"no", 3, 4}});
  EXPECT_EQ(transcript_tools::matches("no no", nos), (std::vector<TranscriptMatch>{{0, 1}, {2, 3}}));
  // These three words give five tokens, a, well, known, no, no, which belong to words 0, 1, 1, 2
  // and 2. A match on "known" alone therefore still returns the whole of word 1.
  const Transcript joined = transcript({{"a", 0, 1}, {"well-known", 1, 2}, {"no-no", 2, 3}});
  EXPECT_EQ(transcript_tools::matches("known", joined), (std::vector<TranscriptMatch>{{1, 1}}));
  EXPECT_EQ(transcript_tools::matches("a well", joined), (std::vector<TranscriptMatch>{{0, 1}}));
  // A phrase repeated inside one word gives that word once.
  EXPECT_EQ(transcript_tools::matches("no", joined), (std::vector<TranscriptMatch>{{2, 2}}));
  EXPECT_TRUE(transcript_tools::matches("?!", joined).empty());
  // Six tokens are wanted and the transcript has five, so the scan has no starting position to
  // try.
  EXPECT_TRUE(transcript_tools::matches("a well known no no more", joined).empty());
}

// Writes hits, then unused, then missing, each list in the order it was returned, so a change in
// sorting shows up as a different string. The missing part is left out when that list is empty.
std::string found_text(const SearchResult& result) {
  std::string out;
  for (const SearchHit& h : result.hits) {
    out += "hit " + h.text + " " + seconds_of(h.start) + "-" + seconds_of(h.end) + " [" + space_joined(h.clipIDs) +
           "]" + (h.partial ? " partial" : "") + " (" + h.before + "|" + h.after + ") " + h.mediaID + "@" +
           seconds_of(h.mediaStart) + "-" + seconds_of(h.mediaEnd) + "; ";
  }
  for (const UnusedHit& u : result.unused) {
    out += "unused " + u.text + " " + u.mediaID + " " + u.path + "@" + seconds_of(u.mediaStart) + "-" +
           seconds_of(u.mediaEnd) + " (" + u.before + "|" + u.after + "); ";
  }
  if (!result.missing.empty()) out += "missing " + space_joined(result.missing);
  return out;
}

TEST(TranscriptSearch, SplitsHitsIntoTimelineUnusedAndMissing) {
  // med_a plays 0-10 s as a picture and a sound clip, and two adjacent pieces of it from 30 s cut at 31 s.
  Project project =
      timeline({video("v1", "Screen", RippleMode::cut, {piece("pa", 0, 10, 0), piece("pd", 40, 2, 0, "med_d")}),
                audio("mic", "Mic", RippleMode::cut,
                      {piece("sa", 0, 10, 0), piece("s2", 10, 1, 30), piece("s3", 11, 1, 31),
                       piece("c1", 20, 2, 0, "med_c"), piece("c2", 22, 2, 0, "med_c")})});
  // Items without sound are skipped, so med_a needs this flag before its transcript is looked at.
  project.media[0].hasAudio = true;
  for (const char* id : {"med_b", "med_c", "med_d", "med_e"}) {
    // id + 4 skips the "med_" prefix, so med_b gets the path /media/b.wav, which the expected
    // texts below rely on.
    project.media.push_back(
        MediaItem::with_id(id, std::string("/media/") + (id + 4) + ".wav", MediaKind::audio, MediaRole::other));
    // med_e is the only item added here without sound.
    project.media.back().hasAudio = std::string(id) != "med_e";
  }
  Lookup lookup;
  // The clips play med_a from 0 to 10 s and from 30 to 32 s. The four "no" words at 20 to 22 s
  // fall in the gap and can only turn up as unused.
  lookup.transcripts["med_a"] = transcript({{"Don't", 1, 1.5},
                                            {"stop", 1.5, 2},
                                            {"the", 2, 2.5},
                                            {"well-known", 2.5, 3.5},
                                            {"band.", 3.5, 4},
                                            {"no", 20, 20.5},
                                            {"no", 20.5, 21},
                                            {"no", 21, 21.5},
                                            {"no", 21.5, 22},
                                            {"split", 30, 31},
                                            {"here", 31, 32}});
  // The left quotation mark splits this word into "don" and "t", so the phrase "dont" must not
  // find it while "don t" must.
  lookup.transcripts["med_b"] = transcript({{"don\u2018t", 0, 1}, {"3", 2, 2.2}, {"5", 2.2, 2.4}});
  // This transcript would match "dont", so its absence from the results shows that media without
  // sound are left out even when a transcript exists.
  lookup.transcripts["med_e"] = transcript({{"dont", 0, 1}});

  struct Case {
    const char* phrase;
    const char* expected;
  };
  // "missing med_c" ends every row because it does not depend on the phrase, and it appears once
  // although two clips use that media. med_d has no transcript either, but it is used only on the
  // video track and is not reported. In the "split here" rows the cut at 31 s falls between the
  // two words, so s2 plays one and s3 the other: two partial hits, both giving the full media
  // range of 30 to 32 s.
  const std::vector<Case> cases = {
      {"dont", "hit Don't 1-1.5 [pa sa] (|stop the well-known band.) med_a@1-1.5; missing med_c"},
      {"DON\u2019T stop", "hit Don't stop 1-2 [pa sa] (|the well-known band. no) med_a@1-2; missing med_c"},
      {"well known", "hit well-known 2.5-3.5 [pa sa] (Don't stop the|band. no no no) med_a@2.5-3.5; missing med_c"},
      {"no no",
       "unused no no med_a /media/a.mov@20-21 (stop the well-known band.|no no split here); "
       "unused no no med_a /media/a.mov@21-22 (well-known band. no no|split here); missing med_c"},
      {"split here",
       "hit split here 10-11 [s2] partial (no no no no|) med_a@30-32; "
       "hit split here 11-12 [s3] partial (no no no no|) med_a@30-32; missing med_c"},
      {"don t", "unused don\u2018t med_b /media/b.wav@0-1 (|3 5); missing med_c"},
      {"3.5", "unused 3 5 med_b /media/b.wav@2-2.4 (don\u2018t|); missing med_c"},
      {"twenty", "missing med_c"},
  };
  // The phrase is printed when a row fails, which tells the rows apart.
  for (const Case& c : cases)
    EXPECT_EQ(found_text(transcript_tools::search(c.phrase, project, lookup.function())), c.expected) << c.phrase;
  // Each item with sound is asked once per search; the one without sound never.
  EXPECT_EQ(*lookup.asked, (std::map<std::string, int>{{"med_a", int(cases.size())},
                                                       {"med_b", int(cases.size())},
                                                       {"med_c", int(cases.size())},
                                                       {"med_d", int(cases.size())}}));

  // This search uses the same lookup, so it has to come after the check of the counts above.
  EXPECT_EQ(transcript_tools::search("dont", timeline({}), lookup.function()), SearchResult{});
}

}  // namespace
}  // namespace corvelin

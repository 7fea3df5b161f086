/*
 * Checks that reading a prompter log keeps the good lines around damaged ones, and that decoding a
 * single object names the missing key.
 */
#include "format/sv/sv_prompter_sample.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::format {
namespace {

TEST(SVPrompterSample, ReadsEveryLineThatIsASample) {
  // Dropped are a time given as text, a progress beyond the range of double, a missing isPlaying,
  // a fractional segment and a cut-off object. The good lines end in "\r\n" and without a newline,
  // and the unknown key "other" is ignored.
  const std::string log =
      "\n\n"
      R"({"seg":2,"t":1.5,"progress":0.25,"isPlaying":true})"
      "\r\n"
      R"({"seg":2,"t":"1","progress":0.25,"isPlaying":true})"
      "\n"
      R"({"seg":2,"t":1,"progress":-1e400,"isPlaying":true})"
      "\n"
      R"({"seg":2,"t":1,"progress":0.5})"
      "\n"
      R"({"seg":2.5,"t":1,"progress":0.5,"isPlaying":true})"
      "\n{\"seg\":\n"
      R"({"seg":3,"t":2,"chapter":1,"progress":0.5,"isPlaying":false,"wpm":120,"other":[]})";
  EXPECT_EQ(SVPrompterSample::read(log),
            (std::vector<SVPrompterSample>{
                {.segment_index = 2, .t = 1.5, .progress = 0.25, .is_playing = true},
                {.segment_index = 3, .t = 2, .chapter = 1, .progress = 0.5, .is_playing = false, .wpm = 120}}));
  EXPECT_TRUE(SVPrompterSample::read("").empty());
  EXPECT_EQ(SVPrompterSample::from_json(parse(R"({"seg":1,"t":1,"progress":1})").value()).error().to_string(),
            "isPlaying: no value for key \"isPlaying\"");
}

}  // namespace
}  // namespace corvelin::format

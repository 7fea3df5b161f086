/*
 * Checks a denoise report's JSON both ways: the text written for it and the report read back from
 * a folder's "denoise.json". The write test looks at the text of a full and a silent report, then
 * sends both through a scratch folder. The read test keeps replacing one file in its own folder,
 * from no file at all to a directory standing at that name, so its steps depend on their order.
 */
#include "media/deep_filter/denoise_report.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

using testing_support::ScratchFolder;

// Truncating lets one folder serve many cases in turn, and binary mode keeps the bytes as given on
// every platform. The stream is a temporary, so the file is flushed and closed before the caller
// reads it.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(DenoiseReport, WritesTheMeasuresItHasAndReadsThemBack) {
  // The fractions are sums of powers of two, such as 0.75 and -72.25, so they survive the trip
  // through text exactly and can be compared with ==.
  DenoiseReport full;
  full.lufs = -31.5;
  full.pre_gain_db = 11.5;
  full.floor_dbfs = -72.25;
  full.voice_over_floor_db = 40;
  full.voice_kept_db = -1.5;
  full.auto_amount = 1;
  full.seconds = 12.5;
  full.took = 0.75;
  EXPECT_EQ(to_pretty(to_json(full)),
            "{\n"
            "  \"autoAmount\" : 1,\n"
            "  \"floorDBFS\" : -72.25,\n"
            "  \"lufs\" : -31.5,\n"
            "  \"model\" : \"dfn3-0.5.6-port1\",\n"
            "  \"preGainDB\" : 11.5,\n"
            "  \"seconds\" : 12.5,\n"
            "  \"took\" : 0.75,\n"
            "  \"voiceKeptDB\" : -1.5,\n"
            "  \"voiceOverFloorDB\" : 40\n"
            "}");

  // A silent source's report: no loudness and no voice measures, which stay out rather than being null.
  DenoiseReport silent;
  silent.floor_dbfs = -300;
  silent.auto_amount = 0.5;
  const std::string text = to_compact(to_json(silent));
  for (const char* key : {"lufs", "voiceOverFloorDB", "voiceKeptDB"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;

  ScratchFolder folder("denoise-report");
  for (const DenoiseReport& report : {full, silent}) {
    write_text(folder / "denoise.json", to_pretty(to_json(report)));
    EXPECT_EQ(DenoiseReport::read(folder.path()), report);
  }
}

TEST(DenoiseReport, ReadingNeedsTheModelAndTheAmountAndDefaultsTheRestToZero) {
  ScratchFolder folder("denoise-report-read");
  EXPECT_EQ(DenoiseReport::read(folder.path()), std::nullopt) << "no file";

  // A null "lufs" counts as absent, unlike the null amount refused below, and the file's own model
  // name is kept instead of kModel.
  write_text(folder / "denoise.json", R"({"model": "older", "autoAmount": 0.5, "lufs": null})");
  DenoiseReport least;
  least.model = "older";
  least.auto_amount = 0.5;
  EXPECT_EQ(DenoiseReport::read(folder.path()), least) << "seconds, took and the pre-gain read 0";

  const char* refused[] = {
      R"({"model": "dfn3-0.5.6-port1", "seconds": 3})",                     // no amount
      R"({"autoAmount": 1})",                                               // no model
      R"({"model": "dfn3-0.5.6-port1", "autoAmount": null})",               // a null amount
      R"({"model": "dfn3-0.5.6-port1", "autoAmount": "1"})",                // a text amount
      R"({"model": "dfn3-0.5.6-port1", "autoAmount": 1, "seconds": "3"})",  // an optional key of the wrong kind
      R"({"model": "dfn3-0.5.6-port1", "autoAmount": 1, "lufs": [1]})",
      R"({"model": "dfn3-0.5.6-port1", "autoAm)",             // cut off
      R"([{"model": "dfn3-0.5.6-port1", "autoAmount": 1}])",  // not an object
      "",
  };
  for (const char* text : refused) {
    write_text(folder / "denoise.json", text);
    EXPECT_EQ(DenoiseReport::read(folder.path()), std::nullopt) << text;
  }

  // A huge number is a number or a refusal, never a crash; a file far larger than any report is not read.
  write_text(folder / "denoise.json", R"({"model": "m", "autoAmount": 1e999, "seconds": -1e400})");
  (void)DenoiseReport::read(folder.path());
  // The text is well-formed and has both required keys, so its 1,048,576 letters of padding are
  // what this case is about.
  write_text(folder / "denoise.json",
             R"({"model": "m", "autoAmount": 1, "pad": ")" + std::string(1 << 20, 'x') + "\"}");
  EXPECT_EQ(DenoiseReport::read(folder.path()), std::nullopt);
  // The file has to go first, because a directory can't be created where a file of that name
  // stands.
  std::filesystem::remove(folder / "denoise.json");
  std::filesystem::create_directory(folder / "denoise.json");
  EXPECT_EQ(DenoiseReport::read(folder.path()), std::nullopt);
}

}  // namespace
}  // namespace corvelin

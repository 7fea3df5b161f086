/*
 * Checks the report's JSON text, its reading from a folder, and the wording of the automatic
 * amount. Reports are written as plain text into a scratch folder and read back through the public
 * reader, so the file handling and the codec are tested together. The last test ties the decay,
 * the amount and the text to one another.
 */
#include "media/dereverb/dereverb_report.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "media/dereverb/dereverb_job.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

using dereverb::automatic_amount;
using dereverb::DeReverbJob;
using testing_support::ScratchFolder;

// Truncating lets each case replace the one before it, and the temporary stream closes before the
// function returns, so the reader sees the complete text.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(DereverbReport, WritesTheDecayOnlyWhenMeasuredAndReadsItBack) {
  DereverbReport measured;
  measured.decay_ms = 208.5;
  measured.decays = 12;
  // This is the amount the decay calls for: (208.5 − 204) / 8 = 0.5625. The fractions here are
  // exact in binary, so the printed digits are exact too.
  measured.auto_amount = 0.5625;
  measured.seconds = 61.25;
  measured.took = 4.5;
  EXPECT_EQ(to_pretty(to_json(measured)),
            "{\n"
            "  \"autoAmount\" : 0.5625,\n"
            "  \"decayMS\" : 208.5,\n"
            "  \"decays\" : 12,\n"
            "  \"port\" : \"wpe-port1\",\n"
            "  \"seconds\" : 61.25,\n"
            "  \"took\" : 4.5\n"
            "}");
  const DereverbReport unmeasured;
  EXPECT_EQ(to_pretty(to_json(unmeasured)).find("decayMS"), std::string::npos);

  ScratchFolder folder("dereverb-report");
  // The unmeasured report overwrites the measured one, so a decay left over from the first file
  // would show up as a difference.
  for (const DereverbReport& report : {measured, unmeasured}) {
    write_text(folder / "dereverb.json", to_pretty(to_json(report)));
    EXPECT_EQ(DereverbReport::read(folder.path()), report);
  }
}

TEST(DereverbReport, ReadingNeedsThePortAndTheAmountAndDefaultsTheCountsToZero) {
  ScratchFolder folder("dereverb-report-read");
  EXPECT_EQ(DereverbReport::read(folder.path()), std::nullopt) << "no file";

  DereverbReport bare;
  // Differs from the default port, so a match proves that the name was read from the file.
  bare.port = "wpe-port0";
  bare.auto_amount = 0.25;
  struct Case {
    const char* text;
    std::optional<DereverbReport> report;
  };
  // A null count reads as an absent one. A value of the wrong kind rejects the whole report even
  // under an optional key, as "decayMS" shows, and so does a negative count, since the field is
  // unsigned.
  const Case cases[] = {
      {R"({"port": "wpe-port0", "autoAmount": 0.25})", bare},
      {R"({"port": "wpe-port0", "autoAmount": 0.25, "decays": null, "seconds": null, "took": null})", bare},
      {R"({"autoAmount": 0.25})", std::nullopt},
      {R"({"port": "wpe-port1"})", std::nullopt},
      {R"({"port": "wpe-port1", "autoAmount": "full"})", std::nullopt},
      {R"({"port": "wpe-port1", "autoAmount": 1, "decays": -3})", std::nullopt},
      {R"({"port": "wpe-port1", "autoAmount": 1, "decayMS": "long"})", std::nullopt},
      {R"([1, 2])", std::nullopt},
      {R"({"port": "wpe-port1", "autoAm)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(folder / "dereverb.json", c.text);
    EXPECT_EQ(DereverbReport::read(folder.path()), c.report);
  }

  // A folder where the file should be.
  std::filesystem::remove(folder / "dereverb.json");
  // The file of the last case has to be removed first, because a folder can't be created over it.
  std::filesystem::create_directory(folder / "dereverb.json");
  EXPECT_EQ(DereverbReport::read(folder.path()), std::nullopt);
}

TEST(DereverbReport, TheAutomaticAmountIsNamedAndExplained) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> decay_ms;
    double amount;
    const char* text;
  };
  // The amount is (decay − 204) / 8 between the two ends, so 204.2 ms gives 0.025 and reads "2%".
  // The cases just inside the ends show that rounding to 0% or 100% doesn't turn into "off" or
  // "full".
  const Case cases[] = {
      {std::nullopt, 0, "off (too little speech to measure the room)"},
      {150, 0, "off (the room decays in 150 ms)"},
      {204, 0, "off (the room decays in 204 ms)"},
      {204.04, 0.005, "0% (the room decays in 204 ms)"},
      {204.2, 0.025, "2% (the room decays in 204 ms)"},
      {208, 0.5, "50% (the room decays in 208 ms)"},
      {211.96, 0.995, "100% (the room decays in 212 ms)"},
      {212, 1, "full (the room decays in 212 ms)"},
      {640.4, 1, "full (the room decays in 640 ms)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DereverbReport report;
    report.decay_ms = c.decay_ms;
    report.auto_amount = automatic_amount(c.decay_ms);
    // Decays such as 204.2 have no exact binary form, so the amount is compared with a small
    // tolerance.
    EXPECT_NEAR(report.auto_amount, c.amount, 1e-9);
    EXPECT_EQ(report.auto_text(), c.text);
  }

  struct Name {
    double amount;
    const char* name;
  };
  // Amounts outside 0 to 1 take the name of the nearer end, and one that isn't a number reads
  // "off".
  for (const Name n : {Name{-0.5, "off"}, Name{0, "off"}, Name{nan, "off"}, Name{1e-9, "0%"}, Name{0.4, "40%"},
                       Name{0.999, "100%"}, Name{1, "full"}, Name{3, "full"}})
    EXPECT_EQ(DeReverbJob::auto_name(n.amount), n.name) << n.amount;
}

}  // namespace
}  // namespace corvelin

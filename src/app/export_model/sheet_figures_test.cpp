/*
 * Checks the figures, notes and keys on hand-built sheets, plans and queue views, so no export has
 * to run. Fields a test leaves alone keep their defaults, and the tests lean on that: a fresh
 * sheet has no ticks and no chapters, and a fresh chapter list counts as unread. Most expected
 * texts are written out in full, while codec labels and byte sizes come from the functions that
 * make them, so rewording those doesn't break these tests.
 */
#include "app/export_model/sheet_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export_model/number_texts.h"

namespace corvelin::app::exporting {
namespace {

ExportSheet sheet_of(std::vector<std::string> ticked = {}) {
  ExportSheet sheet;
  sheet.ticked = std::move(ticked);
  return sheet;
}

TEST(SheetFigures, OneFileUnlessTwoAreTickedOrChaptersSplitIt) {
  ExportSheet sheet = sheet_of();
  EXPECT_TRUE(single_file(sheet));
  sheet.options.range = RangeChoice::chapters;
  EXPECT_TRUE(single_file(sheet)) << "per chapter without chapters is one file";
  sheet.chapters.chapters = {Chapter{1, "Intro", 0, 10}};
  EXPECT_FALSE(single_file(sheet));
  // Fresh sheets without chapters, so the ticks alone decide here: one is still a single file, two
  // make a batch.
  EXPECT_TRUE(single_file(sheet_of({"builtin.youtube-1080p"})));
  EXPECT_FALSE(single_file(sheet_of({"builtin.youtube-1080p", "builtin.short"})));
}

TEST(SheetFigures, TheOneFilesFiguresRoundTheLengthAndTheFrameRate) {
  struct Case {
    double seconds;
    double fps;
    Codec codec;
    std::string length, rate, size_label;
  };
  // A negative length shows as 0:00 and the others round to the nearest second: 3599.5 becomes
  // 3600 and so 1:00:00, while 3599.4 stays at 59:59. The rate keeps at most two decimals and
  // drops trailing zeros, so 30.004 reads 30 and 23.976 reads 23.98.
  const std::vector<Case> cases = {
      {0, 30, Codec::h264, "0:00", "30 fps", "Up to about"},
      {-4, 29.97, Codec::hevc, "0:00", "29.97 fps", "Up to about"},
      {545.2, 30.004, Codec::prores422, "9:05", "30 fps", "About"},
      {3599.4, 23.976, Codec::h264, "59:59", "23.98 fps", "Up to about"},
      {3599.5, 25, Codec::h264, "1:00:00", "25 fps", "Up to about"},
      {3723, 60, Codec::h264, "1:02:03", "60 fps", "Up to about"},
  };
  for (const Case& c : cases) {
    ExportSheet sheet = sheet_of();
    sheet.options.codec = c.codec;
    FilePlan plan;
    plan.seconds = c.seconds;
    plan.width = 1920;
    plan.height = 1080;
    plan.bytes = 5'000'000;
    const LeadFigures f = single_figures(sheet, plan, c.fps);
    EXPECT_EQ(f.length, c.length) << c.seconds;
    EXPECT_EQ(f.frame_rate, c.rate) << c.fps;
    EXPECT_EQ(f.size_label, c.size_label) << c.seconds;
    EXPECT_EQ(f.picture, "1920 \u00d7 1080");
    EXPECT_EQ(f.codec, codec_label(c.codec));
  }
}

TEST(SheetFigures, ABatchCountsItsFilesAndSumsTheirSizes) {
  const ExportSheet two = sheet_of({"builtin.youtube-1080p", "builtin.prores-master"});
  PlannedFile a;
  a.plan.width = 1280;
  a.plan.height = 720;
  a.plan.bytes = 3'000'000;
  // A copy, so the two files differ in nothing but the estimate set next.
  PlannedFile b = a;
  b.plan.bytes = -1;  // an estimate below nothing adds nothing
  const LeadFigures f = batch_figures(two, {a, b}, 30);
  EXPECT_EQ(f.length, "2 files");
  EXPECT_EQ(f.picture, "1280 \u00d7 720");
  EXPECT_EQ(f.codec, "Each preset's");
  EXPECT_EQ(f.size_label, "Up to about");
  EXPECT_EQ(f.size, byte_text(3'000'000));
  // An empty batch must still give figures, with the picture taken from a default plan.
  const LeadFigures none = batch_figures(two, {}, 30);
  EXPECT_EQ(none.length, "0 files");
  EXPECT_EQ(none.picture, "0 \u00d7 0");
}

TEST(SheetFigures, TheCollisionNoteSaysWhatHappensToATakenName) {
  Destination free{"/x/Talk.mp4", "/x/Talk.mp4", false};
  EXPECT_EQ(collision_note(free, false), std::nullopt);
  // The two paths differ, and that alone brings the note about the new name; whether something is
  // at the plain path matters only for an exact file.
  Destination moved{"/x/Talk.mp4", "/x/Talk 2.mp4", false};
  EXPECT_EQ(collision_note(moved, true), "Talk.mp4 is already there, so this one is Talk 2.mp4.");
  Destination agreed{"/x/Talk.mp4", "/x/Talk.mp4", true};
  EXPECT_EQ(collision_note(agreed, true), "Replaces Talk.mp4, as you agreed in the dialog.");
  EXPECT_EQ(collision_note(agreed, false), std::nullopt) << "the file agreed to was deleted meanwhile";
}

TEST(SheetFigures, TheFoldCountsChaptersOnceTheyWereRead) {
  ChapterList list;
  // Empty and unread says nothing, since the count isn't known yet; the same empty list once read
  // says there are none.
  EXPECT_EQ(chapter_count(list), "");
  list.read = true;
  EXPECT_EQ(chapter_count(list), "\u00b7 no chapters");
  list.chapters = {Chapter{1, "A", 0, 5}};
  EXPECT_EQ(chapter_count(list), "\u00b7 1 chapter");
  list.chapters.push_back(Chapter{2, "B", 5, 9});
  EXPECT_EQ(chapter_count(list), "\u00b7 2 chapters");
}

TEST(SheetFigures, OnlyThePersonsEditsCountAsEditingWhileItRan) {
  QueueView view;
  // From 5 to 6 is one step, and the queue made it; from 5 to 7 is two, which leaves one for the
  // person.
  view.layout_revisions = {6};
  EXPECT_FALSE(edited_while_ran(view, 5, 5));
  EXPECT_FALSE(edited_while_ran(view, 5, 6)) << "the queue's own 9:16 layout";
  EXPECT_TRUE(edited_while_ran(view, 5, 7));
  EXPECT_TRUE(edited_while_ran(QueueView{}, 5, 6));
  // A current revision older than the one exported from answers false, before any unsigned
  // subtraction could wrap.
  EXPECT_FALSE(edited_while_ran(QueueView{}, 5, 4));
}

TEST(SheetFigures, ABatchsProgressIsTheMeanOfItsJobs) {
  QueueView view;
  EXPECT_EQ(batch_fraction(view), 0);
  view.jobs.resize(2);
  view.jobs[0].phase = Phase::done(Finished{});
  view.jobs[1].phase = Phase{Phase::Rendering{0.4}};
  // The finished job counts 1 and the rendering one 0.4, so the mean is (1 + 0.4) / 2 = 0.7.
  EXPECT_DOUBLE_EQ(batch_fraction(view), 0.7);
}

TEST(SheetFigures, TheChecksKeyChangesWithEveryInputAndOnlyThen) {
  AskedFile file;
  file.label = "Talk";
  const std::vector<AskedFile> asked = {file};
  std::vector<timeline::review::Edit> pending;
  // The inputs hold spans, which don't own their elements, so the lists are named locals that
  // outlive each call to checks_key.
  const ChecksInputs base{4, 1, 2, 0, asked, pending};
  const std::uint64_t key = checks_key(base);
  EXPECT_EQ(checks_key(base), key);
  // Each variant starts again from the base, so a changed key can only come from the one input
  // altered.
  ChecksInputs other = base;
  other.revision = 5;
  EXPECT_NE(checks_key(other), key);
  other = base;
  other.facts_generation = 2;
  EXPECT_NE(checks_key(other), key);
  other = base;
  other.spans_generation = 3;
  EXPECT_NE(checks_key(other), key);
  std::vector<AskedFile> take = asked;
  // Without a span the word "whole" is hashed; here the two ends, 30 and 45, take its place.
  take[0].span = SecondsRange{30, 45};
  other = base;
  other.asked = take;
  EXPECT_NE(checks_key(other), key);
  // The base has no pending edits, so this changes the hashed count as well as what follows it.
  const std::vector<timeline::review::Edit> edit = {timeline::review::Edit{"agent:bot", "Trim", 4, 0}};
  other = base;
  other.pending = edit;
  EXPECT_NE(checks_key(other), key);
}

}  // namespace
}  // namespace corvelin::app::exporting

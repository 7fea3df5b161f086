/*
 * Checks the sentences about a take against their full expected text, along with their levels,
 * their order and the rules for when nothing is said. Most tests are tables whose rows each build
 * fresh input, so rows don't affect one another. The notice tests that depend on history instead
 * feed one Notices object a run of events, because what the end of a take says depends on the
 * stops and returns heard before it. The latency test checks the window, the rounding of the ranks
 * and the order of NaN samples.
 */
#include "app/record/warnings.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::app::record {
namespace {

namespace session = ::corvelin::record::session;
namespace take_event = ::corvelin::record::take_event;
namespace mic_signal = ::corvelin::record::sound::mic_signal;
using ::corvelin::record::Input;
using ::corvelin::record::TakeEnding;
using ::corvelin::record::TakeEvent;

session::Preflight preflight(std::optional<session::PreflightIssue> issue, std::uint64_t available = 0) {
  session::Preflight p;
  p.available = available;
  p.minimum = 2'000'000'000;
  p.bytes_per_second = 2'000'000;
  p.one_hour = 7'200'000'000;
  p.issue = issue;
  return p;
}

// The row with everything at once fixes the order of the four sources; the other rows test one
// source, or none.
TEST(Warnings, GatheredInOrderWithTheirLevels) {
  using Issue = session::PreflightIssue;
  using List = std::vector<std::pair<Level, std::string>>;
  // Facts with nothing wrong in them: passing them must give the same empty list as passing none
  // at all.
  const std::optional<EncoderFacts> hardware = EncoderFacts{1920, 1080, true};
  const std::optional<MeterFacts> sound = MeterFacts{"Desk mic", mic_signal::Sound{}};
  // An empty {} in a row is an absent fact, not one with default values. In the rows with low
  // space, 6.0 GB at 2,000,000 bytes a second last 3000 s, which is the 50 minutes in their text.
  const struct {
    const char* name;
    std::optional<session::Preflight> preflight;
    std::optional<EncoderFacts> encoder;
    std::optional<MeterFacts> meter;
    std::optional<std::string> note;
    List warnings;
  } cases[] = {
      {"all well", preflight(std::nullopt, 1), hardware, sound, std::nullopt, {}},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
      {"unavailable",
       preflight(Issue::destinationUnavailable),
       {},
       {},
       {},
       {{Level::error, "Recording destination is unavailable. Reconnect the drive or choose another folder."}}},
      {"not writable",
       preflight(Issue::destinationNotWritable),
       {},
       {},
       {},
       {{Level::error, "Recording destination is not writable."}}},
      {"capacity unknown",
       preflight(Issue::capacityUnavailable),
       {},
       {},
       {},
       {{Level::error, "Recording destination capacity could not be checked."}}},
      {"too little",
       preflight(Issue::insufficientCapacity, 1'500'000'000),
       {},
       {},
       {},
       {{Level::error,
         "Recording destination does not have enough available capacity. 1.5 GB free; a take needs at "
         "least 2.0 GB."}}},
      {"low",
       preflight(Issue::lowCapacity, 6'000'000'000),
       {},
       {},
       {},
       {{Level::warning,
         "Recording destination has less than one estimated hour available. 6.0 GB free, about 50 "
         "minutes of recording."}}},
      {"everything at once",
       preflight(Issue::lowCapacity, 6'000'000'000),
       EncoderFacts{6016, 3384, false},
       MeterFacts{"Desk mic", mic_signal::Quiet{2}},
       "The display chosen isn't connected, so the main display is "
       "recorded.",
       {{Level::warning,
         "Recording destination has less than one estimated hour available. 6.0 GB free, about 50 "
         "minutes of recording."},
        {Level::warning,
         "This screen is too large for hardware encoding at full size: recording at 6016 × 3384 goes "
         "to the software encoder, which may drop frames. Choose a smaller display or window."},
        {Level::warning, "No sound from Desk mic: check the mic is plugged in and turned up."},
        {Level::warning, "The display chosen isn't connected, so the main display is recorded."}}},
      {"a silent mic",
       std::nullopt,
       std::nullopt,
       MeterFacts{"USB Mic", mic_signal::Silent{1}},
       std::nullopt,
       {{Level::warning,
         "No sound at all from USB Mic: check it's plugged in and not muted, and that Nimbrello may "
         "use the microphone."}}},
  };
  // The list is compared whole, so an extra warning, a wrong level or a changed order fails as
  // well as a wrong text.
  for (const auto& c : cases) {
    const Warnings w = Warnings::gather(c.preflight, c.encoder, c.meter, c.note);
    EXPECT_EQ(w.list, c.warnings) << c.name;
  }
  // The list holds an Error and then the note's Warning; only the Error's text may come back.
  EXPECT_EQ(Warnings::gather(preflight(Issue::destinationNotWritable), {}, {}, "note").first_error(),
            "Recording destination is not writable.");
  // A note by itself is a Warning, so it must not stop a recording.
  EXPECT_EQ(Warnings::gather(std::nullopt, {}, {}, "note").first_error(), std::nullopt);
}

// The first flag of PortalSharing says whether windows can be shared, the second whether the
// pointer is drawn into the picture. Between them the rows cover a display with and without the
// advice to pick a window, a window with and without the pointer sentence, and no screen, where a
// drawn pointer goes unmentioned.
TEST(Warnings, WhatThePortalCantDoIsSaidForTheScreenChosen) {
  const std::string windows_recorded =
      "The system's screen sharing can't leave this program's windows out of a screen: they will be recorded too.";
  // The longer sentence is the short one with the advice added, so the two expectations can't
  // drift apart.
  const std::string record_a_window = windows_recorded + " Record a window instead to leave them out.";
  const std::string no_pointer =
      "The system's screen sharing draws the pointer into the picture, so no pointer effects or zooms can be made "
      "from this take.";
  const session::ScreenChoice display = session::screen_choice::Display{1};
  const session::ScreenChoice window = session::screen_choice::Window{1};
  const session::ScreenChoice none = session::screen_choice::None{};
  struct Case {
    std::optional<session::PortalSharing> portal;
    session::ScreenChoice screen;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {std::nullopt, display, {}},  // X11 keeps the windows out and reads the pointer itself
      {session::PortalSharing{false, true}, display, {windows_recorded, no_pointer}},
      {session::PortalSharing{true, false}, display, {record_a_window}},
      {session::PortalSharing{true, true}, window, {no_pointer}},  // a window is only itself
      {session::PortalSharing{true, false}, window, {}},
      {session::PortalSharing{false, true}, none, {}},
  };
  // The message gives only the kind of screen choice, which several rows share; the compared lists
  // show which row failed.
  for (const Case& c : cases) EXPECT_EQ(portal_warnings(c.portal, c.screen), c.said) << c.screen.index();
}

// The rows sit on the edges: 59 and 60 s, the full hour that drops its minutes, and singular
// beside plural. A rate of 0 counts as 1, so 7200 bytes last two hours. The largest 64-bit value
// is 5124095576030431 hours and 15 s, so no minutes follow, and it shows that nothing overflows on
// the way.
TEST(Warnings, MinutesTextOfWhatTheBytesHold) {
  const struct {
    std::uint64_t bytes;
    std::uint64_t rate;
    const char* text;
  } cases[] = {
      {59, 1, "0 minutes"},
      {60, 1, "1 minute"},
      {120, 1, "2 minutes"},
      {3600, 1, "1 hour"},
      {3660, 1, "1 hour 1 minute"},
      {7260, 1, "2 hours 1 minute"},
      {7200, 0, "2 hours"},
      {6'000'000'000, 2'000'000, "50 minutes"},
      {std::numeric_limits<std::uint64_t>::max(), 1, "5124095576030431 hours"},
  };
  for (const auto& c : cases) EXPECT_EQ(minutes_text(c.bytes, c.rate), c.text) << c.bytes;
}

TEST(Sentences, TrimmedEndedAndCapitalised) {
  // The no-break spaces in the last row show that trimming goes by Unicode whitespace, not just
  // ASCII. A text that is empty or all blanks still gets its full stop.
  const std::pair<const char*, const char*> sentences[] = {
      {"  Camera disconnected \n", "Camera disconnected."},
      {"Done!", "Done!"},
      {"Really?", "Really?"},
      {"Kept.", "Kept."},
      {"", "."},
      {" \t ", "."},
      {"\u00a0gone\u00a0", "gone."},
  };
  for (const auto& [text, said] : sentences) EXPECT_EQ(sentence(text), said) << text;
  // One letter can become two: "ß" turns into "SS", so the result may have more letters than the
  // text. An empty text stays empty, and a digit has no capital to change to.
  const std::pair<const char*, const char*> capitals[] = {
      {"the microphone", "The microphone"}, {"", ""}, {"éclair", "Éclair"}, {"ßtraße", "SStraße"}, {"1st", "1st"},
  };
  for (const auto& [text, said] : capitals) EXPECT_EQ(capitalised(text), said) << text;
}

// An event with the take time it is heard at; without a time it stands for an event heard when no
// clock was known.
struct Heard {
  std::optional<double> at;
  TakeEvent event;
};

// Feeds the events in order to the caller's object, which keeps both its list and its `gone` for
// later checks. The returned list is a copy that callers may ignore.
std::vector<Notice> hear_all(Notices& notices, const std::vector<Heard>& events) {
  for (const Heard& h : events) notices.hear(h.event, h.at);
  return notices.list;
}

TEST(Notices, EachEventThatMattersBecomesOneNotice) {
  // Takes the reason as a parameter because the wording turns on it: whether it names the input,
  // starts with an acronym or is the exact screen-gone sentence.
  const auto died = [](Input input, std::string reason) { return take_event::InputDied{input, std::move(reason), {}}; };
  // An empty list of notices means that the event must pass in silence. "Mic unplugged" doesn't
  // contain the word "microphone", so it gets the longer wording with the input named in front,
  // while "Camera disconnected" stands alone.
  const struct {
    const char* name;
    TakeEvent event;
    std::vector<Notice> notices;
  } cases[] = {
      {"a reason naming the input",
       died(Input::camera_picture, "Camera disconnected"),
       {{5, "Camera disconnected. The take goes on without it.", Level::warning}}},
      {"a reason in other words",
       died(Input::mic, "Mic unplugged"),
       {{5, "The microphone stopped: mic unplugged. The take goes on without it.", Level::warning}}},
      {"an acronym keeps its capitals",
       died(Input::screen_picture, "  XShm went away!  "),
       {{5, "The screen stopped: XShm went away! The take goes on without it.", Level::warning}}},
      {"a one-letter reason",
       died(Input::mic, "X"),
       {{5, "The microphone stopped: X. The take goes on without it.", Level::warning}}},
      {"an empty reason",
       died(Input::mic, ""),
       {{5, "The microphone stopped: . The take goes on without it.", Level::warning}}},
      {"the system sound without its screen",
       died(Input::system_sound, "The screen's picture has gone, and a screen movie can't be only sound."),
       {{5,
         "The system sound is off for the rest of the take: the screen's picture stopped, and a screen recording "
         "can't be sound alone.",
         Level::warning}}},
      {"back in",
       take_event::InputBackIn{Input::camera_picture},
       {{5, "The camera is back, and back in the take.", Level::warning}}},
      {"stays out",
       take_event::InputStaysOut{Input::system_sound},
       {{5, "The system sound came back, but this recording has gone on without it, so it stays out of this take.",
         Level::warning}}},
      {"a new sitting",
       take_event::NewSitting{"rec-002"},
       {{5,
         "The camera and microphone have both stopped, so the rest of the take goes on as a new recording of the "
         "screen.",
         Level::warning}}},
      {"the disk nearly full",
       take_event::DiskLow{1'200'000'000},
       {{5, "The disk is nearly full (1.2 GB free), so the take stopped itself and kept everything it recorded.",
         Level::error}}},
      {"a writer that failed",
       take_event::WriterFailed{"camera", "The encoder refused the frame..."},
       {{5, "Writing the camera movie failed (The encoder refused the frame); it goes on in a new file.",
         Level::warning}}},
      {"a writer that stuck",
       take_event::WriterStuck{"screen"},
       {{5, "Writing the screen movie got stuck; it goes on in a new file.", Level::warning}}},
      {"a retake too early",
       take_event::Refused{"retake: nothing recorded"},
       {{5, "There's nothing to retake yet.", Level::warning}}},
      {"a marker refused", take_event::Refused{"marker"}, {}},
      {"a warning", take_event::Warning{" The disk is filling up "}, {{5, "The disk is filling up.", Level::warning}}},
      {"every source stopped",
       take_event::Ended{TakeEnding::all_sources_died},
       {{5, "Every source stopped, so the take ended by itself and kept what it had.", Level::error}}},
      {"the disk filled up",
       take_event::Ended{TakeEnding::disk_full},
       {{5, "The disk filled up: the take stopped and kept everything that reads.", Level::error}}},
      {"stopped", take_event::Ended{TakeEnding::stopped}, {}},
      {"stopped for a low disk", take_event::Ended{TakeEnding::disk_low}, {}},
      {"quiet events", take_event::Paused{}, {}},
      {"a dropped frame", take_event::Dropped{Input::camera_picture, 3, {}}, {}},
  };
  // A new object for each row keeps `gone` empty at the start; a shared one would let the inputs
  // stopped in earlier rows add sentences to the rows that end a take.
  for (const auto& c : cases) {
    Notices notices;
    // Heard at 5 s, which is the time every expected notice carries.
    notices.hear(c.event, 5.0);
    EXPECT_EQ(notices.list, c.notices) << c.name;
  }
}

TEST(Notices, InputsThatNeverCameBackAreNamedWhenTheTakeEnds) {
  const auto died = [](Input input) { return take_event::InputDied{input, "gone", {}}; };
  Notices mic;
  // The first notice is the stop itself. A plain stop adds no sentence of its own, so the second
  // is the one about the microphone. The clock drops the fraction: 42.7 s reads 0:42.
  hear_all(mic, {{42.7, died(Input::mic)}, {60, take_event::Ended{TakeEnding::stopped}}});
  ASSERT_EQ(mic.list.size(), 2u);
  EXPECT_EQ(mic.list[1],
            (Notice{std::nullopt, "The microphone never came back: the take has nothing from it after 0:42.",
                    Level::warning}));
  // Ending the take clears the list, so these inputs can't be named again later.
  EXPECT_TRUE(mic.gone.empty());

  Notices screen;
  // The sound stops before the screen on purpose: it must be left out even though the screen's
  // stop was heard after it.
  hear_all(screen, {{3, died(Input::system_sound)},
                    {4, died(Input::screen_picture)},
                    {9, died(Input::camera_picture)},
                    {10, take_event::Ended{TakeEnding::all_sources_died}}});
  std::vector<std::string> ending;
  // Starts at 3 to pass over one notice for each of the three stops. What remains is what the end
  // of the take said, with the missing inputs in the order they stopped.
  for (std::size_t i = 3; i < screen.list.size(); ++i) ending.push_back(screen.list[i].line());
  // Only the first line has a clock in front, since the lines about missing inputs carry no time
  // of their own.
  EXPECT_EQ(ending, (std::vector<std::string>{
                        "0:10  Every source stopped, so the take ended by itself and kept what it had.",
                        "The screen never came back: the take has nothing from it after 0:04.",
                        "The camera never came back: the take has nothing from it after 0:09.",
                    }))
      << "the system sound goes with the screen";

  Notices back;
  // The camera stops twice and returns once. Each stop replaces the pair before it, so that one
  // return clears the camera altogether.
  hear_all(back, {{1, died(Input::camera_picture)},
                  {2, died(Input::camera_picture)},
                  {3, take_event::InputBackIn{Input::camera_picture}},
                  {std::nullopt, died(Input::mic)},
                  {5, take_event::Ended{TakeEnding::stopped}}});
  // The microphone stopped without a take time, so the sentence leaves out from when the take
  // lacks it.
  EXPECT_EQ(back.list.back().text, "The microphone never came back.") << "heard without a take time";
  // Two stops and a return of the camera, the stop of the microphone and its line at the end make
  // five.
  EXPECT_EQ(back.list.size(), 5u) << "the camera came back, so only the microphone is named";
}

TEST(Notices, ALineHasTheTakeTimeWhenItHasOne) {
  // 65.9 s is 1:05 with the fraction dropped, followed by two spaces.
  EXPECT_EQ((Notice{65.9, "The camera is back, and back in the take.", Level::warning}.line()),
            "1:05  The camera is back, and back in the take.");
  EXPECT_EQ((Notice{std::nullopt, "The microphone never came back.", Level::warning}.line()),
            "The microphone never came back.");
}

// Exact comparison of doubles works here because the summary returns samples as they were noted,
// without averaging two neighbours.
TEST(Latency, KeepsTheNewestSamplesAndSumsThemUp) {
  Latency empty;
  EXPECT_EQ(empty.summary(), std::nullopt);

  Latency two;
  two.note(0.010);
  two.note(0.030);
  // Both ranks land on index 1: 1 × 0.5 rounds up from the half, and 1 × 0.95 rounds to 1.
  EXPECT_EQ(two.summary(), (std::pair{0.030, 0.030})) << "with two samples the median is the larger";

  Latency many;
  // Makes 2001 samples, one more than the window keeps, so exactly one is dropped.
  for (int i = 0; i <= 2000; ++i) many.note(i / 1000.0);  // 0 ms to 2000 ms
  // The count still includes the dropped sample.
  EXPECT_EQ(many.count, 2001u);
  EXPECT_EQ(many.samples.size(), 2000u);
  EXPECT_EQ(many.samples.front(), 0.001) << "the oldest sample went";
  const auto summary = many.summary();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->first, 1.001);   // index round(1999 × 0.5) = 1000 of 1 ms .. 2000 ms
  EXPECT_EQ(summary->second, 1.900);  // index round(1999 × 0.95) = 1899

  Latency odd;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Sorted, the samples are -NaN, 0.1, 0.2, 0.5, NaN. The median is index 2, which is 0.2, and the
  // 95th percentile is round(4 × 0.95) = 4, the last NaN.
  for (double s : {nan, 0.5, -nan, 0.1, 0.2}) odd.note(s);
  const auto sorted = odd.summary();
  ASSERT_TRUE(sorted);
  EXPECT_EQ(sorted->first, 0.2) << "a NaN without its sign bit sorts last, with it first";
  // Tested with isnan because a NaN doesn't equal even itself, so comparing with `nan` would fail.
  EXPECT_TRUE(std::isnan(sorted->second));
}

}  // namespace
}  // namespace corvelin::app::record

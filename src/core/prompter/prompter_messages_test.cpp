/*
 * Checks the wire format of both message directions. Two tables pair raw lines with the message
 * expected or with none, covering defaults, wrong types and range limits. A third test fixes the
 * exact text of some encoded messages, then sends every kind through encode and decode and expects
 * an equal value back. The last one looks at numbers that are not finite and at the line length
 * limit. The tests share no state and can run in any order.
 */
#include "core/prompter/prompter_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvelin::prompter {
namespace {

using T = ToPrompter;
using F = FromPrompter;

// One row of the table: the raw line, and the message it must give, or nullopt where decode must
// refuse it.
struct ToCase {
  std::string line;
  std::optional<ToPrompter> message;
};

// Walks through the kinds in the variant's order, mostly a valid line first and then its near
// misses. Comparing whole optionals checks acceptance and field values in one step.
TEST(PrompterMessages, DecodeToPrompter) {
  // Some rows show rules that live in the field types: an empty look or overlay object takes the
  // defaults, a frame whose third number is 0 is refused, and so is an overlay in capture mode
  // with nothing else set.
  const ToCase cases[] = {
      {R"({"kind":"play"})", T{T::Play{}}},
      {"  {\"kind\":\"pause\"}\r", T{T::Pause{}}},  // spaces and a carriage return do not matter
      {"", std::nullopt},
      {"   ", std::nullopt},
      {R"({"kind":"Play"})", std::nullopt},  // kinds are case-sensitive
      {R"({"kind":"rewind"})", std::nullopt},
      {R"({"kind":7})", std::nullopt},
      {R"({"play":true})", std::nullopt},
      {R"(["kind","play"])", std::nullopt},
      {R"({"kind":"play"} x)", std::nullopt},
      {R"({"kind":"script","chapters":["One","Two"]})", T{T::Script{{"One", "Two"}, false}}},
      {R"({"kind":"script","chapters":[],"keepPlace":true})", T{T::Script{{}, true}}},
      {R"({"kind":"script","keepPlace":true})", std::nullopt},
      {R"({"kind":"script","chapters":[1]})", std::nullopt},
      // A bad field after a good one: the chapters already read must be freed (the sanitizers' leak check).
      {R"({"kind":"script","chapters":["A long chapter that lives on the heap"],"keepPlace":[]})", std::nullopt},
      {R"({"kind":"speed","pointsPerSecond":42.5,"extra":null})", T{T::Speed{42.5}}},
      {R"({"kind":"speed","pointsPerSecond":null})", std::nullopt},
      {R"({"kind":"seek","progress":0.25})", T{T::Seek{0.25}}},
      {R"({"kind":"seek","progress":1e999})", std::nullopt},  // no finite number
      {R"({"kind":"seek","progress":"0.5"})", std::nullopt},
      {R"({"kind":"chapter","index":3})", T{T::Chapter{3}}},
      {R"({"kind":"chapter","index":-1})", std::nullopt},
      {R"({"kind":"chapter","index":1.5})", std::nullopt},
      {R"({"kind":"chapter","index":99999999999999999999})", std::nullopt},
      {R"({"kind":"look","look":{}})", T{T::Look{PrompterLook::defaults(), true}}},
      {R"({"kind":"look","look":{},"countdown":false})", T{T::Look{PrompterLook::defaults(), false}}},
      {R"({"kind":"look","look":{"textWidth":"wide"}})", std::nullopt},
      {R"({"kind":"look"})", std::nullopt},
      {R"({"kind":"look","look":{},"countdown":"yes"})", std::nullopt},
      {R"({"kind":"colours"})", T{T::Colours{std::nullopt}}},
      {R"({"kind":"colours","colours":null})", T{T::Colours{std::nullopt}}},
      {R"({"kind":"colours","colours":{"background":"000000","text":"ffffff","accent":"#ff0000"}})",
       T{T::Colours{PrompterColours{"000000", "ffffff", "#ff0000", std::nullopt, {}}}}},
      {R"({"kind":"colours","colours":{"background":"000","text":"ffffff","accent":"ff0000"}})", std::nullopt},
      {R"({"kind":"overlay","overlay":{}})", T{T::Overlay{OverlaySettings::defaults()}}},
      {R"({"kind":"overlay"})", std::nullopt},
      {R"({"kind":"overlay","overlay":{"mode":"capture"}})", std::nullopt},
      {R"({"kind":"place","mode":"external","frame":[0,0,1920,1080]})",
       T{T::Place{PlaceMode::external, Frame{0, 0, 1920, 1080}}}},
      {R"({"kind":"place","mode":"full","frame":[0,0,1920,1080]})", std::nullopt},
      {R"({"kind":"place","mode":"floating","frame":[0,0,0,1080]})", std::nullopt},
      {R"({"kind":"place","mode":"floating"})", std::nullopt},
      {R"({"kind":"elapsed","seconds":12})", T{T::Elapsed{12}}},
      {R"({"kind":"show"})", T{T::Show{}}},
      {R"({"kind":"voice","on":true,"state":"tracking"})", T{T::Voice{true, VoiceSyncState::tracking, 0, true}}},
      {R"({"kind":"voice","on":false,"state":"error","confidence":0.75,"highlight":false})",
       T{T::Voice{false, VoiceSyncState::error, 0.75, false}}},
      {R"({"kind":"voice","on":true,"state":"Tracking"})", std::nullopt},
      {R"({"kind":"voice","state":"tracking"})", std::nullopt},
      {R"({"kind":"voice","on":true,"state":"lost","confidence":"high"})", std::nullopt},
      {R"({"kind":"voiceTarget"})", T{T::VoiceTarget{}}},
      {R"({"kind":"voiceTarget","target":12,"spoken":-1})", T{T::VoiceTarget{12, -1}}},
      {R"({"kind":"voiceTarget","target":1.5})", std::nullopt},
      {R"({"kind":"manual","direction":"up"})", T{T::Manual{ManualScroll::up}}},
      {R"({"kind":"manual"})", T{T::Manual{std::nullopt}}},
      {R"({"kind":"manual","direction":"left"})", std::nullopt},
      {R"({"kind":"reset"})", T{T::Reset{}}},
      {R"({"kind":"quit"})", T{T::Quit{}}},
  };
  // EXPECT_EQ carries on after a failure, and the streamed line tells which row broke.
  for (const auto& c : cases) EXPECT_EQ(ToPrompter::decode(c.line), c.message) << c.line;
}

// The same pairing for the helper's reports.
struct FromCase {
  std::string line;
  std::optional<FromPrompter> report;
};

// Rows that leave out progress or isPlaying show which state fields are required, and the pid rows
// sit on both sides of the 32-bit limit: 4294967295 passes, 4294967296 does not.
TEST(PrompterMessages, DecodeFromPrompter) {
  // Sets just the two required fields; the rest keep the struct's defaults, so the short state
  // line proves that the reader's fallbacks agree with them.
  PrompterState minimal;
  minimal.progress = 0.5;
  minimal.is_playing = true;
  // Every field but is_playing gets a value other than its default, so a key that was skipped or
  // crossed with another in read_state would show up as a difference.
  PrompterState full;
  full.progress = 1;
  full.chapter = 2;
  full.wpm = 150.5;
  full.shown = true;
  // The largest unsigned 64-bit value. A detour through double would round it, since doubles hold
  // consecutive integers only up to 2^53.
  full.applied = 18446744073709551615u;
  full.elapsed = 3;
  full.remaining = 4;
  full.countdown = 3;
  full.chapters = 5;
  full.position_revision = 9;
  full.word = 10;
  full.words = 400;
  // A negative offset is a valid reading, unlike a negative count.
  full.offset = -2;
  full.content_height = 5000;
  full.viewport_height = 700;
  full.look = "font=48.0";

  const FromCase cases[] = {
      {R"({"kind":"hello","pid":4242})", F{F::Hello{4242, std::nullopt, false, std::nullopt}}},
      {R"({"kind":"hello","pid":4294967295,"window":77,"excludedBySelf":true,"video":"svc.4242"})",
       F{F::Hello{4294967295u, 77, true, "svc.4242"}}},
      {R"({"kind":"hello","pid":4294967296})", std::nullopt},
      {R"({"kind":"hello","pid":-1})", std::nullopt},
      {R"({"kind":"hello"})", std::nullopt},
      {R"({"kind":"window","id":12})", F{F::Window{12}}},
      {R"({"kind":"window"})", std::nullopt},
      {R"({"kind":"state","progress":0.5,"isPlaying":true})", F{F::State{minimal}}},
      {R"({"kind":"state","progress":0.5})", std::nullopt},
      {R"({"kind":"state","isPlaying":true})", std::nullopt},
      {R"({"kind":"state","progress":0.5,"isPlaying":true,"applied":-1})", std::nullopt},
      {R"({"kind":"state","progress":0.5,"isPlaying":true,"chapters":-1})", std::nullopt},
      {R"({"applied":18446744073709551615,"chapter":2,"chapters":5,"contentHeight":5000,"countdown":3,)"
       R"("elapsed":3,"isPlaying":false,"kind":"state","look":"font=48.0","offset":-2,"positionRevision":9,)"
       R"("progress":1,"remaining":4,"shown":true,"viewportHeight":700,"word":10,"words":400,"wpm":150.5})",
       F{F::State{full}}},
      {R"({"kind":"moved","frame":[10,20,300,400]})", F{F::Moved{Frame{10, 20, 300, 400}}}},
      {R"({"kind":"moved","frame":[10,20,300]})", std::nullopt},
      {R"({"kind":"closed"})", F{F::Closed{}}},
      {R"({"kind":"play"})", std::nullopt},  // a message of the other direction
  };
  for (const auto& c : cases) EXPECT_EQ(FromPrompter::decode(c.line), c.report) << c.line;
}

// Exact text comes first because a round trip alone would miss a key misspelt the same way in
// writer and reader.
TEST(PrompterMessages, WireTextAndRoundTrip) {
  // Keys come out in alphabetical order, not in the order they were put, so kind lands after
  // index. The extra parentheses keep commas inside braces from splitting the macro's arguments.
  EXPECT_EQ((T{T::Chapter{3}}.encode()), R"({"index":3,"kind":"chapter"})");
  EXPECT_EQ((T{T::Voice{true, VoiceSyncState::holding, 0.5, true}}.encode()),
            R"({"confidence":0.5,"highlight":true,"kind":"voice","on":true,"state":"holding"})");
  EXPECT_EQ((T{T::Play{}}.encode()), R"({"kind":"play"})");
  // No colours means no key at all, not a null.
  EXPECT_EQ((T{T::Colours{}}.encode()), R"({"kind":"colours"})");
  EXPECT_EQ((T{T::Script{{"A"}, false}}.encode()), R"({"chapters":["A"],"keepPlace":false,"kind":"script"})");
  // The empty window and video vanish, but excludedBySelf is written even when false.
  EXPECT_EQ((F{F::Hello{7, std::nullopt, false, std::nullopt}}.encode()),
            R"({"excludedBySelf":false,"kind":"hello","pid":7})");

  // Capture mode is given a camera here, because the decode table expects capture on its own to be
  // refused.
  OverlaySettings overlay;
  overlay.mode = OverlayMode::capture;
  overlay.cameraDeviceID = "cam";
  PrompterLook look;
  look.mirror = true;
  // One message for each of the 17 kinds; a new kind should be added here too. 0.1 has no exact
  // binary form, so getting an equal value back needs enough digits in the text.
  const std::vector<ToPrompter> to = {
      T{T::Script{{"One", "Two \"quoted\"\n"}, true}},
      T{T::Play{}},
      T{T::Pause{}},
      T{T::Speed{33.25}},
      T{T::Seek{0.1}},
      T{T::Chapter{18446744073709551615u}},
      T{T::Look{look, false}},
      T{T::Colours{PrompterColours{"000000", "ffffff", "ff0000", "Inter", {"/a.ttf"}}}},
      T{T::Overlay{overlay}},
      T{T::Place{PlaceMode::floating, Frame{-20, 5000, 1, 1}}},
      T{T::Elapsed{61.5}},
      T{T::Show{}},
      T{T::Voice{true, VoiceSyncState::listening, 0.25, false}},
      T{T::VoiceTarget{5, std::nullopt}},
      T{T::Manual{ManualScroll::down}},
      T{T::Reset{}},
      T{T::Quit{}},
  };
  for (const auto& message : to) {
    const std::string line = message.encode();
    // The first script holds a real line feed inside its text. It has to leave as an escape, since
    // a raw one would cut the message in two on the stream.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // An empty optional never equals a message, so a refused line fails here as well.
    EXPECT_EQ(ToPrompter::decode(line), message) << line;
  }

  // Leaves chapter and countdown empty while word and look are set, so absent and present
  // optionals travel in the same report.
  PrompterState state;
  state.progress = 0.75;
  state.applied = 18446744073709551615u;
  state.word = 4;
  state.look = look_digest(look, true);
  // All five reports, with the largest pid and a negative window id among them.
  const std::vector<FromPrompter> from = {
      F{F::Hello{4294967295u, 12, true, "video"}}, F{F::Window{-3}}, F{F::State{state}},
      F{F::Moved{Frame{1.5, 2.5, 640, 480}}},      F{F::Closed{}},
  };
  for (const auto& report : from) EXPECT_EQ(FromPrompter::decode(report.encode()), report) << report.encode();
}

// Covers values that encode can write but decode must refuse, and the exact edge of the length
// limit.
TEST(PrompterMessages, NonFiniteNumbersAndLongLines) {
  // A number that is not finite is written as null, which the reader refuses where a finite one is required.
  const std::string seek = T{T::Seek{std::numeric_limits<double>::quiet_NaN()}}.encode();
  EXPECT_EQ(seek, R"({"kind":"seek","progress":null})");
  EXPECT_EQ(ToPrompter::decode(seek), std::nullopt);

  // The text up to the opening quote of a chapter, 30 bytes; end closes it with 3 more.
  const std::string chapter = std::string(R"({"kind":"script","chapters":[")");
  const std::string end = R"("]})";
  // Padding fills what the 33 bytes around it leave, 1048543 letters, so the line is exactly as
  // long as allowed.
  const std::string fits = chapter + std::string(kMaxLineBytes - chapter.size() - end.size(), 'a') + end;
  // Stops the test if that sum is off, since the check below would then no longer sit on the
  // limit.
  ASSERT_EQ(fits.size(), kMaxLineBytes);
  EXPECT_TRUE(ToPrompter::decode(fits));
  EXPECT_EQ(ToPrompter::decode(chapter + std::string(kMaxLineBytes, 'a') + end), std::nullopt);
  // Ill-formed UTF-8 inside a string is refused by the parser.
  EXPECT_EQ(ToPrompter::decode("{\"kind\":\"script\",\"chapters\":[\"\xFF\"]}"), std::nullopt);
}

}  // namespace
}  // namespace corvelin::prompter

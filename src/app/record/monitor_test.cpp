/*
 * Pins down the exact words that chain_words, KitChain::of and RoomMonitor give for hand-built
 * chains and monitor states. The builders step, eq and report make the inputs, and tables pair
 * them with the expected text, so a change of wording in the room has to be matched here. No
 * device is opened: a RoomMonitor is filled field by field, and its texts follow from those
 * fields, the kit and whether a mic is open.
 */
#include "app/record/monitor.h"

#include <gtest/gtest.h>

#include <limits>

#include "api/kits/kit_version.h"

namespace corvelin::app::record {
namespace {

using ::corvelin::record::feedback::MonitorMode;
using ::corvelin::record::feedback::MonitorReport;
using Lines = std::vector<std::string>;

// Without a strength the step is automatic, which is not the same as an amount: automatic denoise
// reads "auto (gentle here)", while an amount of 0 drops the step from the words.
VoiceStep step(VoiceStepKind kind, VoiceStrength strength = VoiceStrength::automatic(), bool enabled = true) {
  return VoiceStep{kind, enabled, strength, {}};
}

// With no preset the "preset" key is left out of the params altogether, and such an EQ is expected
// to add no words even at amount 1.
VoiceStep eq(std::optional<std::string> preset) {
  VoiceStep s = step(VoiceStepKind::eq, VoiceStrength::amount(1));
  if (preset) s.params["preset"] = ParamValue::string(*preset);
  return s;
}

// The steps are listed out of order on purpose: EQ, de-ess, Auphonic must come out as Auphonic,
// De-ess, EQ. De-reverb and loudness never show. In the last case the disabled de-ess comes first
// and also hides the automatic one after it, which would show if it stood alone.
TEST(MonitorChain, TheStepsThatRunLiveInWords) {
  // A strength that is not a number must read as automatic and not reach the text as a percentage.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<VoiceStep> steps;
    const char* words;
  } cases[] = {
      {{step(VoiceStepKind::denoise, VoiceStrength::amount(0.25))}, "Denoise 25%"},
      {{step(VoiceStepKind::denoise, VoiceStrength::amount(0.5))}, "Denoise gentle"},
      {{step(VoiceStepKind::denoise, VoiceStrength::amount(0))}, ""},
      {{step(VoiceStepKind::denoise, VoiceStrength::amount(1))}, "Denoise full"},
      {{step(VoiceStepKind::denoise)}, "Denoise auto (gentle here)"},
      {{step(VoiceStepKind::denoise, VoiceStrength::amount(nan))}, "Denoise auto (gentle here)"},
      {{eq("thinMicFix"), step(VoiceStepKind::deEss, VoiceStrength::amount(0.5)), step(VoiceStepKind::auphonic)},
       "Auphonic · De-ess · EQ thin-mic fix"},
      {{eq("warm"), step(VoiceStepKind::leveler, VoiceStrength::amount(0.5))}, "Leveler · EQ warm"},
      {{eq(std::nullopt), eq("")}, ""},
      {{step(VoiceStepKind::deReverb), step(VoiceStepKind::loudness, VoiceStrength::amount(1))}, ""},
      {{step(VoiceStepKind::deEss, VoiceStrength::amount(0.5), false), step(VoiceStepKind::deEss)}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(chain_words(VoiceChain{c.steps}), c.words) << c.words;
}

TEST(MonitorChain, AKitChainOnlyWhenItChangesTheSound) {
  KitVersion version;
  version.manifest.name = "Acme";
  EXPECT_EQ(KitChain::of(version), std::nullopt) << "no chain";
  // Here the setting is present but holds no chain, unlike the untouched setting above; both must
  // give none.
  version.settings.voiceChain = std::optional<VoiceChain>{};
  EXPECT_EQ(KitChain::of(version), std::nullopt) << "a chain of null";
  // Loudness doesn't count as a change to the monitored sound, even at full amount.
  version.settings.voiceChain = VoiceChain{{step(VoiceStepKind::loudness, VoiceStrength::amount(1))}};
  EXPECT_EQ(KitChain::of(version), std::nullopt) << "loudness alone";
  // Leveler is put before denoise, so finding denoise at the front below shows that KitChain::of
  // reorders the steps and doesn't just copy them.
  version.settings.voiceChain =
      VoiceChain{{step(VoiceStepKind::leveler, VoiceStrength::amount(0.5)), step(VoiceStepKind::denoise)}};
  const auto chain = KitChain::of(version);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->name, "Acme");
  EXPECT_EQ(chain->chain.steps.front().type, VoiceStepKind::denoise) << "normalised";
}

MonitorReport report(MonitorMode mode, std::optional<double> median = std::nullopt) {
  MonitorReport r;
  r.output = "Headphones";
  r.mode = mode;
  if (median) r.delay = std::pair{*median, *median + 4};
  return r;
}

TEST(MonitorLines, WhatTheSpeakerHears) {
  // These kits are built directly and skip KitChain::of, so their steps stay in the order written
  // here.
  const KitChain voice{"Acme", VoiceChain{{step(VoiceStepKind::deReverb), step(VoiceStepKind::denoise),
                                           step(VoiceStepKind::leveler, VoiceStrength::amount(0.5))}}};
  const KitChain reverb_only{
      "Acme", VoiceChain{{step(VoiceStepKind::deReverb), step(VoiceStepKind::loudness, VoiceStrength::amount(1))}}};
  const KitChain resynth{"Acme", VoiceChain{{step(VoiceStepKind::auphonic), step(VoiceStepKind::deEss)}}};
  // Each case starts from a monitor that is on and plays to headphones, and states only what
  // differs. The change runs last, so it can also undo those defaults, as the "off" case does.
  const auto monitor = [](auto change) {
    RoomMonitor m;
    m.on = true;
    m.output = "Headphones";
    change(m);
    return m;
  };
  const auto nothing = [](RoomMonitor&) {};
  const struct {
    const char* name;
    RoomMonitor monitor;
    std::optional<KitChain> kit;
    bool mic_open;
    Lines lines;
  } cases[] = {
      {"off", monitor([](RoomMonitor& m) { m.on = false; }), voice, true, {}},
      {"off on the speakers",
       monitor([](RoomMonitor& m) {
         m.on = false;
         m.speakers = true;
       }),
       voice,
       true,
       {"Your computer's speakers are the output: use headphones to hear yourself."}},
      {"on the speakers, nothing else shows",
       monitor([](RoomMonitor& m) {
         // Three reasons for silence hold at once here: the speakers, the error and the closed
         // mic. Only the speakers line may show, so it has to be decided before the other two.
         m.speakers = true;
         m.output = "Built-in Speakers";
         m.error = "no device";
       }),
       voice,
       false,
       {"Built-in Speakers is the output: the mic would hear itself. Plug in headphones, or turn it on anyway."}},
      {"no mic", monitor(nothing), voice, false, {"No mic is open to hear."}},
      {"an error",
       monitor([](RoomMonitor& m) { m.error = "the output is busy"; }),
       voice,
       true,
       {"It couldn't start: the output is busy"}},
      {"before the first report",
       monitor(nothing),
       voice,
       true,
       {"Acme's voice: Denoise auto (gentle here) · Leveler",
        "De-reverb isn't on the monitor: it needs the whole take, so the edit adds it."}},
      {"only what never runs live",
       monitor(nothing),
       reverb_only,
       true,
       {"Acme's voice: ", "De-reverb isn't on the monitor: it needs the whole take, so the edit adds it."}},
      {"resynthesis",
       monitor([](RoomMonitor& m) { m.report = report(MonitorMode::chain, 11.6); }),
       resynth,
       true,
       {"Acme's voice: Auphonic · De-ess",
        "Auphonic cleans the voice in the edit, so you hear the chain without it here.",
        "12 ms from the mic to your ears"}},
      {"loading",
       monitor([](RoomMonitor& m) { m.report = report(MonitorMode::loading); }),
       voice,
       true,
       {"Loading Acme's voice (the raw mic meanwhile)…",
        "De-reverb isn't on the monitor: it needs the whole take, so the edit adds it."}},
      {"loading without a kit",
       monitor([](RoomMonitor& m) { m.report = report(MonitorMode::loading); }),
       std::nullopt,
       true,
       {"Loading the chain (the raw mic meanwhile)…"}},
      {"before held",
       monitor([](RoomMonitor& m) {
         // Holding the before control replaces only the chain line; the de-reverb line, the
         // monitor's note and the delay stay, in that order. 9.4 rounds down to "9 ms".
         m.report = report(MonitorMode::chain, 9.4);
         m.before = true;
         m.note = "Denoise is loading.";
       }),
       voice,
       true,
       {"Before: the raw mic. Let go for the chain.",
        "De-reverb isn't on the monitor: it needs the whole take, so the edit adds it.", "Denoise is loading.",
        "9 ms from the mic to your ears"}},
      {"fell back",
       monitor([](RoomMonitor& m) {
         m.report = report(MonitorMode::fell_back);
         m.through_chain = false;
       }),
       voice,
       true,
       {}},
      {"chain off",
       monitor([](RoomMonitor& m) { m.through_chain = false; }),
       voice,
       true,
       {"Raw mic (Acme's voice is off on the monitor)"}},
      {"denoise off",
       monitor([](RoomMonitor& m) {
         // This kit has no denoise step, so switching denoise off adds no remark to the chain
         // line; the check on chain_line after the table shows the remark when there is one.
         m.denoise = false;
         m.report = report(MonitorMode::raw);
       }),
       resynth,
       true,
       {"Acme's voice: Auphonic · De-ess",
        "Auphonic cleans the voice in the edit, so you hear the chain without it here."}},
      {"no kit chain", monitor(nothing), std::nullopt, true, {"Raw mic (no kit voice chain)"}},
      {"anyway, on the speakers",
       monitor([](RoomMonitor& m) {
         m.speakers = true;
         m.anyway = true;
       }),
       std::nullopt,
       true,
       {"Raw mic (no kit voice chain)", "On through the speakers: keep the volume low."}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.monitor.lines(c.kit, c.mic_open), c.lines) << c.name;

  // This monitor was never turned on, yet chain_line still gives its words: only lines looks at
  // the switch.
  RoomMonitor quiet;
  quiet.denoise = false;
  EXPECT_EQ(quiet.chain_line(voice),
            "Acme's voice: Denoise auto (gentle here) · Leveler (Denoise off on the monitor only)");
}

// The dump is compared as one whole string, so the order and spelling of its fields are part of
// the check. It says "plays false" at first, although the monitor is on with an open mic, because
// the output is the speakers and nobody chose to play anyway.
TEST(MonitorLines, TheDumpLine) {
  const KitChain voice{"Acme", VoiceChain{{step(VoiceStepKind::leveler, VoiceStrength::amount(0.5))}}};
  RoomMonitor m;
  m.on = true;
  m.output = "Built-in Speakers";
  m.speakers = true;
  m.starts = 2;
  EXPECT_EQ(m.describe(voice, true),
            "monitor on true plays false through-chain true denoise true anyway false speakers true output "
            "Some(\"Built-in Speakers\") before false plan chain line \"Acme's voice: Leveler\" starts 2 report [-] "
            "error None");
  m.anyway = true;
  m.through_chain = false;
  m.error = "busy";
  // The speakers flag is still true here, but the dump must say "speakers false" once there is no
  // output. The error set above doesn't turn "plays" to false either.
  m.output.reset();
  // The report's own description is spliced into the expected text, so this test doesn't depend on
  // its wording; a missing report shows as "[-]" above.
  m.report = report(MonitorMode::raw);
  EXPECT_EQ(m.describe(std::nullopt, true),
            "monitor on true plays true through-chain false denoise true anyway true speakers false output None before "
            "false plan raw line \"Raw mic (no kit voice chain)\" starts 2 report [" +
                m.report->describe() + "] error Some(\"busy\")");
}

}  // namespace
}  // namespace corvelin::app::record

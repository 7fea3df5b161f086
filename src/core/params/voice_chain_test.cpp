/*
 * Checks voice chains from JSON to user messages: defaults and round trips, read errors, which
 * steps run, the normal form, validation texts, setting lookups and displayed strengths. The
 * helpers build the inputs: step() makes a step directly, chain_of() reads a text that must be
 * accepted, and read_error() returns the message for one that should be refused. Expected texts
 * are compared whole, so changing a label, a range or a message in the chain code can mean
 * changing the tables here too.
 */
#include "core/params/voice_chain.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using K = VoiceStepKind;

// No amount means auto for whatever kind is given, not the kind's default strength as in JSON.
// That lets the tests build steps that problem() rejects, such as a Leveler at auto.
VoiceStep step(K kind, std::optional<double> amount, std::map<std::string, ParamValue> params = {},
               bool enabled = true) {
  return VoiceStep{kind, enabled, amount ? VoiceStrength::amount(*amount) : VoiceStrength::automatic(),
                   std::move(params)};
}

VoiceChain chain_of(const char* json) { return from_json<VoiceChain>(parse(json).value()).value(); }

std::string read_error(const char* json) {
  auto r = from_json<VoiceChain>(parse(json).value());
  // A text that reads without error gives "ok", so a row that wrongly succeeds fails its
  // comparison with a readable message.
  return r ? "ok" : r.error().to_string();
}

std::vector<K> kinds_of(const VoiceChain& c) {
  std::vector<K> out;
  for (const auto& s : c.steps) out.push_back(s.type);
  return out;
}

TEST(VoiceChain, JsonDefaultsAndRoundTrip) {
  const VoiceChain empty = chain_of("{}");
  EXPECT_TRUE(empty.steps.empty());
  // The result is an optional, so false here means nothing is wrong: an empty chain is valid.
  EXPECT_FALSE(empty.problem());
  EXPECT_FALSE(empty.is_active());
  EXPECT_FALSE(empty.processes());
  EXPECT_EQ(to_compact(to_json(empty)), R"({"steps":[]})");

  const VoiceChain deess = chain_of(R"({"steps":[{"type":"deEss"}]})");
  // Comparing whole steps also checks that enabled came out true and params empty.
  EXPECT_EQ(deess.steps[0], step(K::deEss, 0.5));
  EXPECT_EQ(to_compact(to_json(deess)), R"({"steps":[{"enabled":true,"params":{},"strength":0.5,"type":"deEss"}]})");

  // Each kind's default strength, and nulls read as absent.
  const VoiceChain all =
      chain_of(R"({"steps":[{"type":"auphonic"},{"type":"deReverb","strength":null},{"type":"denoise","enabled":null},)"
               R"({"type":"leveler","params":null},{"type":"eq"},{"type":"loudness"}]})");
  EXPECT_EQ(to_compact(to_json(all)), R"({"steps":[{"enabled":true,"params":{},"strength":1,"type":"auphonic"},)"
                                      R"({"enabled":true,"params":{},"strength":"auto","type":"deReverb"},)"
                                      R"({"enabled":true,"params":{},"strength":"auto","type":"denoise"},)"
                                      R"({"enabled":true,"params":{},"strength":0.5,"type":"leveler"},)"
                                      R"({"enabled":true,"params":{},"strength":1,"type":"eq"},)"
                                      R"({"enabled":true,"params":{},"strength":1,"type":"loudness"}]})");

  // One bad parameter fails the whole chain, even in a disabled step. An array fits none of the
  // parameter cases, and the error path names the step by its index from 0.
  const char* full = R"({"steps":[{"enabled":false,"params":{"preset":"warm","x":[1]},"strength":0.25,"type":"eq"}]})";
  EXPECT_EQ(read_error(full), "steps.[0].params.x: Unsupported parameter value");
  // The text is compact with its keys in alphabetical order, the form the writer gives, so input
  // and output can be compared directly. Leveler has no setting "mode", yet reading keeps it;
  // problem() is what would object.
  const char* kept = R"({"steps":[{"enabled":false,"params":{"gate":7,"mode":"x"},"strength":0.25,"type":"leveler"}]})";
  EXPECT_EQ(to_compact(to_json(chain_of(kept))), kept);
}

TEST(VoiceChain, JsonErrors) {
  // A strength of 2 is refused while reading, unlike an out-of-range setting, which reads and is
  // left to problem(). The row with two EQ steps puts the bad one second, so the path must say
  // [1].
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "expected an object"},
      {R"({"steps":{}})", "steps: expected an array"},
      {R"({"steps":[3]})", "steps.[0]: expected an object"},
      {R"({"steps":[{}]})", "steps.[0].type: no value for key \"type\""},
      {R"({"steps":[{"type":null}]})", "steps.[0].type: null for key \"type\""},
      {R"({"steps":[{"type":"deess"}]})",
       "steps.[0].type: cannot initialize VoiceStepKind from invalid String value deess"},
      {R"({"steps":[{"type":"eq","enabled":1}]})", "steps.[0].enabled: expected a bool"},
      {R"({"steps":[{"type":"eq"},{"type":"eq","strength":"gentle"}]})",
       "steps.[1].strength: a strength is \"auto\" or a number, not \"gentle\""},
      {R"({"steps":[{"type":"eq","strength":2}]})", "steps.[0].strength: a strength is from 0 to 1, not 2"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(read_error(in), out) << in;
}

TEST(VoiceChain, RunningActiveAndBypass) {
  // Auphonic stands last and uses the aligned preset, which shows that the bypass depends neither
  // on the order of the steps nor on the studioVoice preset.
  VoiceChain c{{step(K::denoise, std::nullopt), step(K::deReverb, 0.5),
                step(K::auphonic, 1, {{"preset", ParamValue::string("aligned")}})}};
  for (K k : {K::denoise, K::deReverb}) {
    EXPECT_EQ(c.running(k), nullptr);
    EXPECT_TRUE(c.bypassed(k));
    // Bypassing affects running() but not active(), so a bypassed step can still be found.
    EXPECT_NE(c.active(k), nullptr);
  }
  EXPECT_EQ(c.running(K::auphonic), &c.steps[2]);
  EXPECT_FALSE(c.bypassed(K::auphonic));
  // Disabling Auphonic lifts the bypass at once, since it is worked out on each call and not
  // stored.
  c.steps[2].enabled = false;
  EXPECT_EQ(c.running(K::denoise), &c.steps[0]);
  EXPECT_FALSE(c.bypassed(K::deReverb));
  EXPECT_EQ(c.active(K::auphonic), nullptr);
  EXPECT_EQ(c.step(K::auphonic), &c.steps[2]);

  // Active finds the first enabled step, not the first step.
  VoiceChain twice{{step(K::eq, 1, {}, false), step(K::eq, 0.5)}};
  EXPECT_EQ(twice.step(K::eq), &twice.steps[0]);
  EXPECT_EQ(twice.active(K::eq), &twice.steps[1]);

  // The one enabled step is loudness, which counts for is_active() but not for processes(); the
  // disabled leveler counts for neither.
  VoiceChain loud{{step(K::loudness, 1), step(K::leveler, 0.5, {}, false)}};
  EXPECT_TRUE(loud.is_active());
  EXPECT_FALSE(loud.processes());
}

TEST(VoiceChain, NormalForm) {
  // The first EQ is disabled and the second enabled, so the result shows that the first is kept
  // regardless. Loudness moves from first to last and Auphonic from third to first.
  const VoiceChain c{{step(K::loudness, 1), step(K::eq, 1, {{"preset", ParamValue::string("warm")}}, false),
                      step(K::auphonic, 1), step(K::eq, 0.2)}};
  const VoiceChain n = c.normalized();
  EXPECT_EQ(kinds_of(n), (std::vector<K>{K::auphonic, K::eq, K::loudness}));
  EXPECT_EQ(n.steps[1], c.steps[1]);  // disabled and with its settings, unchanged

  const VoiceChain dup{{step(K::denoise, std::nullopt), step(K::leveler, 0.5), step(K::denoise, 0.5)}};
  EXPECT_EQ(dup.problem(), "a chain has one Denoise step");
  // Denoise already precedes the leveler in the declared order, so dropping the third step is the
  // one change.
  EXPECT_EQ(dup.normalized(), (VoiceChain{{dup.steps[0], dup.steps[1]}}));
}

TEST(VoiceChain, ProblemsInOrder) {
  // An invalid step before a repeated kind is reported first.
  const VoiceChain c{{step(K::leveler, std::nullopt), step(K::eq, 1), step(K::eq, 1)}};
  EXPECT_EQ(c.problem(), "Leveler takes an amount from 0 to 1, not auto");
  // The second EQ is both repeated and has an unknown setting; the repeat is tested first and
  // hides the other problem.
  const VoiceChain d{{step(K::eq, 1), step(K::eq, 1, {{"bad", ParamValue::number(1)}})}};
  EXPECT_EQ(d.problem(), "a chain has one EQ step");
}

TEST(VoiceStep, Problems) {
  using P = std::map<std::string, ParamValue>;
  struct Case {
    VoiceStep step;
    std::optional<std::string> problem;
  };
  const std::string studio_voice =
      "Auphonic's Studio Voice re-synthesises the voice, so it replaces it at full strength; use the aligned preset "
      "to mix it with the original";
  // Several rows sit at the limits: highPass 300 passes and 301 fails, while gate 6 and range 24
  // are both allowed. NaN is refused as out of range, and the text "100" gets the range message as
  // well. With preset "Aligned" the strength 0.8 passes, because the word is not studioVoice, and
  // the preset check then refuses it.
  const Case cases[] = {
      {step(K::auphonic, 1), std::nullopt},
      {step(K::auphonic, 0.8), studio_voice},
      {step(K::auphonic, 0.8, P{{"preset", ParamValue::string("studioVoice")}}), studio_voice},
      {step(K::auphonic, 0.8, P{{"preset", ParamValue::string("aligned")}}), std::nullopt},
      {step(K::auphonic, std::nullopt), "Auphonic takes an amount from 0 to 1, not auto"},
      {step(K::auphonic, 0.8, P{{"preset", ParamValue::string("Aligned")}}),
       "Auphonic's preset is one of studioVoice, aligned, not String(\"Aligned\")"},
      {step(K::auphonic, 1, P{{"mix", ParamValue::number(1)}}), "Auphonic has no setting \"mix\""},
      {step(K::deReverb, std::nullopt), std::nullopt},
      {step(K::deReverb, 0.5, P{{"amount", ParamValue::number(1)}}), "De-reverb has no setting \"amount\""},
      {step(K::denoise, std::nullopt), std::nullopt},
      {step(K::denoise, 0.5, P{{"highPass", ParamValue::number(300)}}), std::nullopt},
      {step(K::denoise, 0.5, P{{"highPass", ParamValue::number(301)}}), "Denoise's highPass is from 0 to 300"},
      {step(K::denoise, 0.5, P{{"highpass", ParamValue::number(100)}}), "Denoise has no setting \"highpass\""},
      {step(K::denoise, 0.5, P{{"highPass", ParamValue::string("100")}}), "Denoise's highPass is from 0 to 300"},
      {step(K::denoise, 0.5, P{{"expanderThreshold", ParamValue::number(-91)}}),
       "Denoise's expanderThreshold is from -90 to -20"},
      {step(K::denoise, 0.5, P{{"expanderRange", ParamValue::number(std::nan(""))}}),
       "Denoise's expanderRange is from 0 to 40"},
      // Settings are checked in key order.
      {step(K::denoise, 0.5, P{{"zzz", ParamValue::number(1)}, {"highPass", ParamValue::number(-1)}}),
       "Denoise's highPass is from 0 to 300"},
      {step(K::deEss, std::nullopt), "De-ess takes an amount from 0 to 1, not auto"},
      {step(K::deEss, 0.5, P{{"frequency", ParamValue::number(2999)}}), "De-ess's frequency is from 3000 to 10000"},
      {step(K::leveler, std::nullopt), "Leveler takes an amount from 0 to 1, not auto"},
      {step(K::leveler, 0.5, P{{"gate", ParamValue::number(6)}, {"range", ParamValue::number(24)}}), std::nullopt},
      {step(K::eq, 1, P{{"preset", ParamValue::string("thinMicFix")}}), std::nullopt},
      {step(K::eq, 1, P{{"preset", ParamValue::string("Warm")}}),
       "the EQ's preset is one of clear, warm, broadcast, thinMicFix, not String(\"Warm\")"},
      {step(K::eq, 1, P{{"preset", ParamValue::number(3)}}),
       "the EQ's preset is one of clear, warm, broadcast, thinMicFix, not Number(3.0)"},
      {step(K::eq, 1, P{{"preset", ParamValue::boolean(true)}}),
       "the EQ's preset is one of clear, warm, broadcast, thinMicFix, not Bool(true)"},
      {step(K::eq, 1, P{{"tilt", ParamValue::number(1)}}), "EQ has no setting \"tilt\""},
      {step(K::loudness, 1, P{{"target", ParamValue::number(-4)}}), "Loudness's target is from -40 to -5"},
      {step(K::loudness, 1, P{{"a\"b", ParamValue::number(-4)}}), "Loudness has no setting \"a\\\"b\""},
  };
  // The step's JSON goes with a failure, as the rows have no names.
  for (const Case& c : cases) EXPECT_EQ(c.step.problem(), c.problem) << to_compact(to_json(c.step));
}

TEST(VoiceStep, Settings) {
  const VoiceStep leveler = step(K::leveler, 0.5);
  EXPECT_EQ(leveler.number("gate"), 20);
  // This setting belongs to Denoise, so for a Leveler there is no default to use and the result is
  // 0.
  EXPECT_EQ(leveler.number("highPass"), 0);
  const VoiceStep denoise = step(K::denoise, std::nullopt,
                                 {{"highPass", ParamValue::string("120")}, {"expanderRange", ParamValue::number(3)}});
  EXPECT_EQ(denoise.number("highPass"), 80);  // text where a number is asked: the default
  EXPECT_EQ(denoise.number("expanderRange"), 3);
  EXPECT_EQ(step(K::auphonic, 1).text("preset"), "studioVoice");
  EXPECT_EQ(step(K::eq, 1).text("preset"), "clear");
  // A number stored as the preset is passed over by text(), though problem() would report it.
  EXPECT_EQ(step(K::eq, 1, {{"preset", ParamValue::number(2)}}).text("preset"), "clear");
  EXPECT_EQ(step(K::eq, 1, {{"preset", ParamValue::string("warm")}}).text("preset"), "warm");
  // Auphonic and EQ are the kinds with a default preset, so Loudness gives an empty text.
  EXPECT_EQ(step(K::loudness, 1).text("preset"), "");
  EXPECT_EQ(step(K::loudness, 1).number("target"), -20);
}

TEST(VoiceStep, DescribeStrength) {
  const auto aligned = std::map<std::string, ParamValue>{{"preset", ParamValue::string("aligned")}};
  // Describing does not validate: Auphonic at 0.4 without a preset and Loudness at auto both get a
  // text, though problem() rejects them. The two Denoise rows with an amount fit a cap of 24 dB
  // times the amount: 0.5 gives 12 and 0.25 gives 6.
  const std::pair<VoiceStep, const char*> cases[] = {
      {step(K::auphonic, 1), "studioVoice (replaces)"},
      {step(K::auphonic, 0.4), "studioVoice (replaces)"},
      {step(K::auphonic, 0.4, aligned), "aligned 0.4"},
      {step(K::auphonic, std::nullopt, aligned), "auto"},
      {step(K::deReverb, 0.5), "gentle (half)"},
      {step(K::deReverb, 1), "full"},
      {step(K::deReverb, 0.3), "0.3"},
      {step(K::deReverb, std::nullopt), "auto"},
      {step(K::denoise, 0.5), "gentle (12 dB cap)"},
      {step(K::denoise, 0.25), "0.25 (6.0 dB cap)"},
      {step(K::denoise, std::nullopt), "auto"},
      {step(K::leveler, 0.5), "0.5"},
      {step(K::eq, 1), "1"},
      {step(K::loudness, std::nullopt), "auto"},
  };
  for (const auto& [s, text] : cases) EXPECT_EQ(s.describe_strength(), text) << text;
}

TEST(VoiceChain, DenoiseMaker) {
  EXPECT_EQ(to_compact(to_json(VoiceChain::denoise(std::nullopt))),
            R"({"steps":[{"enabled":true,"params":{},"strength":"auto","type":"denoise"}]})");
  // The value -50 is inside the allowed -90 to -20, which is why the last check finds no problem.
  EXPECT_EQ(to_compact(to_json(VoiceChain::denoise(-50))),
            R"({"steps":[{"enabled":true,"params":{"expanderThreshold":-50},"strength":"auto","type":"denoise"}]})");
  EXPECT_FALSE(VoiceChain::denoise(-50).problem());
}

TEST(VoiceStepKind, WordsAndLabels) {
  EXPECT_EQ(voice_step_kind_from_raw("deReverb"), K::deReverb);
  // Words match by exact case, so one wrong letter case gives none instead of a near match.
  EXPECT_EQ(voice_step_kind_from_raw("dereverb"), std::nullopt);
  // Labels are separate from the JSON words: the word is deEss, the label De-ess.
  EXPECT_EQ(voice_step_kind_label(K::deEss), "De-ess");
  EXPECT_EQ(voice_step_kind_label(K::eq), "EQ");
}

}  // namespace
}  // namespace corvelin

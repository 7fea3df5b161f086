#include "media/speech/parakeet/runner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/testing/graph_builder.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/sound/decode/audio_reader.h"
#include "media/speech/parakeet/testing/stand_in_model.h"
#include "media/speech/parakeet_models.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using onnx::Dimension;
using onnx::ElementType;
using onnx::fixed;
using onnx::symbolic;
using testing_support::JointChoice;
using testing_support::ScratchFolder;
using testing_support::StandInModel;
using testing_support::talking_model;

// One second: faint noise, loud noise from 0.20 s to 0.60 s, faint noise. The encoder keeps every eighth feature
// frame (80 ms apart), so its frames 3 to 7 are loud and the rest quiet.
std::vector<float> burst_of_noise() {
  // The generator is seeded with a constant and wraps as unsigned arithmetic does, so each run
  // gets the same samples. The upper 24 bits fit a float exactly and give noise from -0.5 up to,
  // but not including, 0.5. That makes the loud part reach about 0.3 and the faint part 0.001.
  std::vector<float> samples(16000);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const float noise = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    // Samples 3200 to 9599. Encoder frame 3 is centred on sample 3 * 8 * 160 = 3840 and frame 7 on
    // 8960, while frames 2 and 8, on 2560 and 10240, have their whole windows outside the burst.
    const bool loud = i >= 3200 && i < 9600;
    samples[i] = noise * (loud ? 0.6f : 0.002f);
  }
  return samples;
}

// Gives each test a loaded runtime and a scratch folder of its own. A runtime that doesn't load
// fails SetUp, and GoogleTest then skips the test's body.
class ParakeetRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = onnx::loaded_runtime();
    ASSERT_TRUE(runtime_);
  }
  // One thread within and one between operators, on the runtime shared by the sessions.
  ParakeetConfig config() const { return {1, 1, runtime_}; }

  std::shared_ptr<const onnx::OnnxRuntime> runtime_;
  ScratchFolder scratch_{"parakeet-runner"};
};

TEST_F(ParakeetRunnerTest, TranscribesTheStandInIntoTimedTokens) {
  // Each variant changes a fresh copy of the talking model, and all must give the same tokens:
  // number format, durations left out of the config and a blank left out of the vocabulary may not
  // alter the result.
  struct Variant {
    const char* what;
    std::function<void(StandInModel&)> change;
  };
  const Variant variants[] = {
      {"float graphs", [](StandInModel&) {}},
      {"int8 graphs", [](StandInModel& m) { m.int8 = true; }},
      {"a config without durations", [](StandInModel& m) { m.config_states_durations = false; }},
      {"a vocabulary without its blank", [](StandInModel& m) { m.tokens.pop_back(); }},
  };
  // At 0.08 s a frame, 0.24, 0.40 and 0.48 are frames 3, 5 and 6. The first two tokens share both
  // times because both came out at frame 3 before decoding moved on to frame 5. The comparison is
  // exact, floats included.
  const std::vector<TimedToken> expected = {
      {"\u2581he", 0.24f, 0.40f}, {"llo", 0.24f, 0.40f}, {"\u2581world", 0.40f, 0.48f}};
  for (const Variant& variant : variants) {
    StandInModel model = talking_model();
    variant.change(model);
    const fs::path folder = scratch_ / variant.what;
    testing_support::write_stand_in_model(folder, model);
    auto runner = ParakeetRunner::load(folder, config());
    ASSERT_TRUE(runner) << variant.what << ": " << runner.error();
    EXPECT_DOUBLE_EQ(runner->frame_seconds(), 0.08);

    auto tokens = runner->transcribe(burst_of_noise(), 16000, 1);
    ASSERT_TRUE(tokens) << variant.what << ": " << tokens.error();
    EXPECT_EQ(*tokens, expected) << variant.what;
    // The runner keeps nothing of a call but memory: the same sound gives the same tokens again.
    EXPECT_EQ(runner->transcribe(burst_of_noise(), 16000, 1), *tokens) << variant.what;
  }
}

TEST_F(ParakeetRunnerTest, TakesOnly16kHzMonoAndCopesWithSamplesThatAreNoNumbers) {
  testing_support::write_stand_in_model(scratch_.path(), talking_model());
  auto runner = ParakeetRunner::load(scratch_.path(), config());
  ASSERT_TRUE(runner) << runner.error();
  const std::vector<float> sound = burst_of_noise();
  // The whole message is compared, including the singular "1 channel" and the plural for 0.
  const std::tuple<std::uint32_t, std::uint32_t, std::string> refused[] = {
      {8000, 1, "Parakeet takes 16000 Hz sound with 1 channel, not 8000 Hz with 1 channel"},
      {16000, 2, "Parakeet takes 16000 Hz sound with 1 channel, not 16000 Hz with 2 channels"},
      {48000, 0, "Parakeet takes 16000 Hz sound with 1 channel, not 48000 Hz with 0 channels"},
  };
  for (const auto& [rate, channels, message] : refused) {
    auto tokens = runner->transcribe(sound, rate, channels);
    ASSERT_FALSE(tokens) << rate << " " << channels;
    EXPECT_EQ(tokens.error(), message);
  }
  // No samples are a success with an empty list, not an error.
  EXPECT_EQ(runner->transcribe({}, 16000, 1), std::vector<TimedToken>{});

  // A few bad samples count as silence where they are.
  std::vector<float> spoiled = sound;
  // The positions cover the faint start, the burst and the faint end. Sample 5000 lies in the
  // window of encoder frame 4, centred on 5120, and one silent sample there must not stop the
  // frame from counting as loud.
  spoiled[100] = std::numeric_limits<float>::infinity();
  spoiled[5000] = std::numeric_limits<float>::quiet_NaN();
  spoiled[12000] = -std::numeric_limits<float>::infinity();
  EXPECT_EQ(runner->transcribe(spoiled, 16000, 1), runner->transcribe(sound, 16000, 1));
  // Nothing but bad samples: silence throughout, so no frame is loud.
  auto none = runner->transcribe(std::vector<float>(4000, std::numeric_limits<float>::quiet_NaN()), 16000, 1);
  // The call must succeed and find nothing, rather than fail or pass NaN on to the graphs.
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
}

TEST_F(ParakeetRunnerTest, MissingOrBadFilesFailTheLoadNamingThem) {
  // A load that succeeds gives "loaded", so it shows up as a mismatch against the expected text
  // instead of an error being read from a success.
  auto load_error = [&](const fs::path& folder) {
    auto runner = ParakeetRunner::load(folder, config());
    return runner ? std::string("loaded") : runner.error();
  };
  const fs::path nowhere = scratch_ / "nowhere";
  // All four files are missing here; the encoder is named because load looks for it first.
  EXPECT_EQ(load_error(nowhere), "the model folder " + nowhere.string() + " has no encoder-model.int8.onnx");
  for (const char* name : {ParakeetRunner::kEncoderFile, ParakeetRunner::kJointFile, ParakeetRunner::kVocabularyFile,
                           ParakeetRunner::kConfigFile}) {
    const fs::path folder = scratch_ / (std::string("without ") + name);
    testing_support::write_stand_in_model(folder, talking_model());
    fs::remove(folder / name);
    // The name now exists, so a plain existence check would let it through.
    fs::create_directory(folder / name);  // a folder in a file's place is no file either
    EXPECT_EQ(load_error(folder), "the model folder " + folder.string() + " has no " + name);
  }

  struct Bad {
    const char* file;
    std::string bytes;
    std::string error;  // how the error starts
  };
  // The second config.json is well formed and fails later than the first: its 80 bands disagree
  // with the encoder graph's 128. The empty joint file passes the presence check and fails when
  // the session is made.
  const Bad bad[] = {
      {"vocab.txt", "\n", "line 1 of vocab.txt isn't a token, a space and its id"},
      {"config.json", "features: 128", "config.json isn't JSON: "},
      {"config.json", R"({"features_size": 80})",
       "encoder-model.int8.onnx's input \"audio_signal\" is [batch, 128, frames], where the runner needs [1, 80, T]"},
      {"encoder-model.int8.onnx", "not a model", "encoder-model.int8.onnx didn't load: "},
      {"decoder_joint-model.int8.onnx", "", "decoder_joint-model.int8.onnx didn't load: "},
  };
  for (const Bad& b : bad) {
    const fs::path folder = scratch_ / (std::string("bad ") + b.file);
    // config.json occurs twice and both cases use the same folder name, so the earlier one's files
    // are cleared first.
    fs::remove_all(folder);
    testing_support::write_stand_in_model(folder, talking_model());
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before load reads them.
    std::ofstream(folder / b.file, std::ios::binary | std::ios::trunc) << b.bytes;
    const std::string message = load_error(folder);
    // Just the start is compared, since some messages go on with text from the JSON reader or the
    // runtime.
    EXPECT_EQ(message.substr(0, b.error.size()), b.error) << b.file << ": " << message;
  }
}

// Graphs of only a contract: each output is a constant of its declared type, sized 1 where the size is open.
struct ContractTensorSpec {
  std::string name;
  ElementType type;
  std::vector<Dimension> shape;
};
// A graph described by its inputs and outputs alone, easy to alter before it is written. The
// inputs are declared but feed no node, so such a graph serves for testing load, not
// transcription.
struct GraphSpec {
  std::vector<ContractTensorSpec> inputs, outputs;
  std::string bytes() const {
    onnx::GraphBuilder graph;
    for (const auto& input : inputs) graph.input(input.name, input.type, input.shape);
    for (const auto& output : outputs) {
      // A constant needs real sizes, so an open dimension becomes 1: [batch, 4, encoded] gives {1,
      // 4, 1} and 4 zeros.
      std::vector<std::int64_t> sizes;
      std::size_t count = 1;
      for (const Dimension& d : output.shape) {
        sizes.push_back(d.size >= 0 ? d.size : 1);
        count *= static_cast<std::size_t>(sizes.back());
      }
      // Anything but int64 gets float values, so a spec's outputs have to be int64 or float32.
      onnx::NamedTensor value = output.type == ElementType::int64
                                    ? onnx::NamedTensor::of(output.name, sizes, std::vector<std::int64_t>(count))
                                    : onnx::NamedTensor::of(output.name, sizes, std::vector<float>(count));
      graph.node("Constant", {}, {output.name}, {{"value", value}});
      graph.output(output.name, output.type, output.shape);
    }
    return graph.bytes();
  }
  // Gives a pointer into the lists for changing a tensor in place, or null for an unknown name.
  // Inputs are searched before outputs. Adding or removing tensors can leave the pointer dangling,
  // so use it at once.
  ContractTensorSpec* find(const std::string& name) {
    for (auto* list : {&inputs, &outputs}) {
      for (auto& tensor : *list) {
        if (tensor.name == name) return &tensor;
      }
    }
    return nullptr;
  }
  // Drops the name from both lists; an unknown name changes nothing.
  void remove(const std::string& name) {
    for (auto* list : {&inputs, &outputs}) {
      std::erase_if(*list, [&](const ContractTensorSpec& t) { return t.name == name; });
    }
  }
};

GraphSpec encoder_contract() {
  return {{{"audio_signal", ElementType::float32, {symbolic("batch"), fixed(128), symbolic("frames")}},
           {"length", ElementType::int64, {symbolic("batch")}}},
          {{"outputs", ElementType::float32, {symbolic("batch"), fixed(4), symbolic("encoded")}},
           {"encoded_lengths", ElementType::int64, {symbolic("batch")}}}};
}

GraphSpec joint_contract() {
  const std::vector<Dimension> state = {fixed(2), symbolic("batch"), fixed(3)};
  return {{{"encoder_outputs", ElementType::float32, {symbolic("batch"), fixed(4), symbolic("frames")}},
           {"targets", ElementType::int32, {symbolic("batch"), symbolic("targets")}},
           {"target_length", ElementType::int32, {symbolic("batch")}},
           {"input_states_1", ElementType::float32, state},
           {"input_states_2", ElementType::float32, state}},
          {{"outputs", ElementType::float32, {symbolic("batch"), symbolic("frames"), symbolic("targets"), fixed(9)}},
           {"output_states_1", ElementType::float32, state},
           {"output_states_2", ElementType::float32, state}}};
}

TEST_F(ParakeetRunnerTest, GraphsOfAnotherContractFailTheLoadSayingWhatDiffers) {
  // Each change gets both graphs and alters at most one thing, so the message can be pinned to
  // that difference.
  struct Case {
    std::function<void(GraphSpec& encoder, GraphSpec& joint)> change;
    std::string error;  // empty: loads
  };
  // The first case changes nothing and must load; without it, a mistake in the two specs could
  // pass for a refusal. In the last case each graph meets its own contract, and just the
  // comparison of the two widths, 4 and 6, can refuse the pair.
  const Case cases[] = {
      {[](GraphSpec&, GraphSpec&) {}, ""},
      {[](GraphSpec& e, GraphSpec&) { e.find("audio_signal")->type = ElementType::int64; },
       "encoder-model.int8.onnx's input \"audio_signal\" holds int64 elements, not float32"},
      {[](GraphSpec& e, GraphSpec&) { e.find("audio_signal")->shape[1] = fixed(80); },
       "encoder-model.int8.onnx's input \"audio_signal\" is [batch, 80, frames], where the runner needs [1, 128, T]"},
      {[](GraphSpec& e, GraphSpec&) { e.find("audio_signal")->shape.pop_back(); },
       "encoder-model.int8.onnx's input \"audio_signal\" is [batch, 128], where the runner needs [1, 128, T]"},
      {[](GraphSpec& e, GraphSpec&) { e.remove("length"); }, "encoder-model.int8.onnx has no input \"length\""},
      {[](GraphSpec& e, GraphSpec&) {
         // An extra input is refused as well as a missing one, because the runner would have no
         // value to feed it.
         e.inputs.push_back({"cache", ElementType::float32, {fixed(1)}});
       },
       "encoder-model.int8.onnx takes an input \"cache\" the runner has nothing for"},
      {[](GraphSpec& e, GraphSpec&) { e.remove("encoded_lengths"); },
       "encoder-model.int8.onnx has no output \"encoded_lengths\""},
      {[](GraphSpec&, GraphSpec& j) { j.find("targets")->type = ElementType::int64; },
       "decoder_joint-model.int8.onnx's input \"targets\" holds int64 elements, not int32"},
      {[](GraphSpec&, GraphSpec& j) { j.find("encoder_outputs")->shape[0] = fixed(4); },
       "decoder_joint-model.int8.onnx's input \"encoder_outputs\" is [4, 4, frames], where the runner needs [1, D, 1]"},
      {[](GraphSpec&, GraphSpec& j) { j.find("input_states_2")->shape[2] = symbolic("H"); },
       "decoder_joint-model.int8.onnx's input \"input_states_2\" is [2, batch, H], where the runner needs its layers "
       "and H fixed"},
      {[](GraphSpec&, GraphSpec& j) {
         // Both sizes are fixed, as the rules want, but 2^20 * 2^20 is 2^40 values for one state,
         // so the size itself has to be refused.
         j.find("input_states_1")->shape = {fixed(1 << 20), symbolic("batch"), fixed(1 << 20)};
       },
       "decoder_joint-model.int8.onnx's input \"input_states_1\" is [1048576, batch, 1048576], larger than any state "
       "the runner keeps"},
      {[](GraphSpec&, GraphSpec& j) { j.find("outputs")->shape[3] = fixed(12); },
       "decoder_joint-model.int8.onnx's output \"outputs\" is [1, 1, 1, 12], where the runner needs [1, 1, 1, 9]"},
      {[](GraphSpec&, GraphSpec& j) { j.remove("output_states_2"); },
       "decoder_joint-model.int8.onnx has no output \"output_states_2\""},
      {[](GraphSpec&, GraphSpec& j) { j.find("encoder_outputs")->shape[1] = fixed(6); },
       "encoder-model.int8.onnx gives frames of 4 values, but decoder_joint-model.int8.onnx takes frames of 6"},
  };
  for (const Case& c : cases) {
    GraphSpec encoder = encoder_contract(), joint = joint_contract();
    c.change(encoder, joint);
    const fs::path folder = scratch_ / "contract";
    testing_support::write_stand_in_model(folder, talking_model());
    std::ofstream(folder / ParakeetRunner::kEncoderFile, std::ios::binary | std::ios::trunc) << encoder.bytes();
    std::ofstream(folder / ParakeetRunner::kJointFile, std::ios::binary | std::ios::trunc) << joint.bytes();
    auto runner = ParakeetRunner::load(folder, config());
    if (c.error.empty()) {
      EXPECT_TRUE(runner) << runner.error();
    } else {
      ASSERT_FALSE(runner) << c.error;
      // The full text is compared, so a change of wording in the contract checks has to be made
      // here too.
      EXPECT_EQ(runner.error(), c.error);
    }
  }
}

TEST(ParakeetRunnerFilesTest, AreTheFilesTheModelStoreInstalls) {
  std::vector<std::string> stored;
  for (const ParakeetModelFile& file : ParakeetModels::required_files()) stored.push_back(file.name);
  // Vectors compare in order, so the store must list the files in this order as well as under
  // these names.
  EXPECT_EQ(stored, (std::vector<std::string>{ParakeetRunner::kEncoderFile, ParakeetRunner::kJointFile,
                                              ParakeetRunner::kVocabularyFile, ParakeetRunner::kConfigFile}));
}

// Opt-in: CORVELIN_SPEECH_MODELS names a folder holding the real model's files. Then espeak-ng's "hello world",
// read at 16 kHz mono, must give those two words (the model writes capitals and punctuation; they are dropped).
TEST(ParakeetRealModelTest, HearsHelloWorld) {
  const char* folder = std::getenv("CORVELIN_SPEECH_MODELS");
  // An unset or empty variable, or a folder without the encoder, skips the test. With the encoder
  // there but another file missing, load fails and so does the test.
  if (!folder || !*folder || !fs::exists(fs::path(folder) / ParakeetRunner::kEncoderFile)) {
    GTEST_SKIP() << "CORVELIN_SPEECH_MODELS names no folder holding the real Parakeet model's files";
  }
  ScratchFolder scratch("parakeet-real");
  const fs::path wav = scratch / "hello.wav";
  // The quotes keep a path with spaces as one argument to the shell.
  const std::string command = "espeak-ng -w '" + wav.string() + "' 'hello world'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "espeak-ng (Debian's espeak-ng) is needed to speak the test words";
  // Asks the reader for 16 kHz and one channel, the one format transcribe accepts, whatever the
  // synthesiser wrote.
  auto reader = av::audio::AudioReader::open(wav, 16000.0, 1u);
  ASSERT_TRUE(reader) << reader.error().text();
  std::vector<float> samples;
  // Chunks are appended as they come, since transcribe wants the whole sound at once. A result
  // holding false marks the end; an error fails the test.
  while (true) {
    auto more = reader->next(
        [&](std::span<const float> chunk, std::uint64_t, av::audio::MediaTime) -> Result<void, MediaError> {
          samples.insert(samples.end(), chunk.begin(), chunk.end());
          return {};
        });
    ASSERT_TRUE(more) << more.error().text();
    if (!*more) break;
  }

  auto runtime = onnx::loaded_runtime();
  ASSERT_TRUE(runtime);
  auto runner = ParakeetRunner::load(folder, {4, 1, runtime});
  ASSERT_TRUE(runner) << runner.error();
  auto tokens = runner->transcribe(samples, 16000, 1);
  ASSERT_TRUE(tokens) << tokens.error();
  std::string text;
  for (const TimedToken& token : *tokens) {
    // Equal times are allowed: a token may start and end at the same frame.
    EXPECT_LE(token.start, token.end) << token.text;
    text += token.text;
  }
  std::string words;
  const std::string mark = "\u2581";
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, mark.size(), mark) == 0) {
      if (!words.empty()) words += ' ';
      i += mark.size();
    } else {
      // std::isalpha is undefined for negative values, which a plain char can give for bytes
      // outside ASCII.
      const unsigned char c = static_cast<unsigned char>(text[i++]);
      if (std::isalpha(c)) words += static_cast<char>(std::tolower(c));
    }
  }
  EXPECT_EQ(words, "hello world") << text;
}

}  // namespace
}  // namespace corvelin

#include "media/deep_filter/deep_filter_model.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "media/deep_filter/testing/test_model.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/testing/graph_builder.h"
#include "media/onnx/testing/loaded_runtime.h"

namespace corvelin::deep_filter {
namespace {

namespace fs = std::filesystem;
using onnx::ElementType;
using onnx::fixed;
using onnx::GraphBuilder;
using onnx::NamedTensor;
using onnx::symbolic;
using testing_support::ScratchFolder;
using testing_support::TestDeepFilterModel;

constexpr auto kFloat = ElementType::float32;

// Samples of a cosine, not a rising line: the values are repeatable, stay within `scale` and
// differ between neighbours, so swapped or shifted frames show up in a comparison. The first value
// is `scale` itself.
std::vector<float> ramp(std::size_t count, float scale) {
  std::vector<float> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = scale * std::cos(0.91f * static_cast<float>(i));
  return values;
}

std::vector<float> repeated(const std::vector<float>& frame, std::size_t frames) {
  std::vector<float> values;
  for (std::size_t t = 0; t < frames; ++t) values.insert(values.end(), frame.begin(), frame.end());
  return values;
}

// A failed ASSERT leaves only this helper; the calling test goes on. The tolerance allows for
// float rounding that differs between batch sizes.
void expect_near(const std::vector<float>& got, const std::vector<float>& expected, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 1e-5) << what << " at " << i;
}

// Exact comparison is right here because fresh states are filled with literal zeros. An empty
// vector also counts as all zero.
bool all_zero(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; });
}

class DeepFilterModelTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests below can
  // use the runtime without checking it again.
  void SetUp() override { ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load"; }
  ScratchFolder scratch_{"deep-filter"};
};

// A time Pad before a convolution, then a GRU over the convolution: what the rewrite must keep equal whether the
// frames come all at once or a few at a time.
std::string pad_conv_gru() {
  constexpr std::int64_t kHidden = 8;
  // ONNX pads list the starts of the four axes, then the ends, so the 2 at index 2 adds two zero
  // frames before the first one. The kernel of 3 frames then looks only backwards and gives S
  // frames for S. Transpose puts time first, and Reshape folds 4 channels of 32 values into the
  // 128 that the GRU weights expect.
  return GraphBuilder()
      .input("feat_erb", kFloat, {fixed(1), fixed(1), symbolic("S"), fixed(32)})
      .initializer(NamedTensor::of<std::int64_t>("pads", {8}, {0, 0, 2, 0, 0, 0, 0, 0}))
      .initializer(NamedTensor::of("conv_w", {4, 1, 3, 1}, ramp(12, 0.7f)))
      .initializer(NamedTensor::of("conv_b", {4}, ramp(4, 0.1f)))
      .initializer(NamedTensor::of<std::int64_t>("seq_shape", {3}, {-1, 1, 128}))
      .initializer(NamedTensor::of("gru_w", {1, 3 * kHidden, 128}, ramp(3 * kHidden * 128, 0.08f)))
      .initializer(NamedTensor::of("gru_r", {1, 3 * kHidden, kHidden}, ramp(3 * kHidden * kHidden, 0.4f)))
      .initializer(NamedTensor::of("gru_b", {1, 6 * kHidden}, ramp(6 * kHidden, 0.2f)))
      .node("Pad", {"feat_erb", "pads"}, {"padded"})
      .node("Conv", {"padded", "conv_w", "conv_b"}, {"conv"})
      .node("Transpose", {"conv"}, {"by_time"}, {{"perm", std::vector<std::int64_t>{2, 0, 1, 3}}})
      .node("Reshape", {"by_time", "seq_shape"}, {"sequence"})
      .node("GRU", {"sequence", "gru_w", "gru_r", "gru_b"}, {"y", "y_h"}, {{"hidden_size", kHidden}})
      .output("conv", kFloat, {fixed(1), fixed(4), symbolic("S"), fixed(32)})
      .output("y", kFloat, {symbolic("S"), fixed(1), fixed(1), fixed(kHidden)})
      .bytes();
}

// Seven frames don't divide by three, so the batches are 3, 3 and 1 and a short last batch is
// covered as well as single frames.
TEST_F(DeepFilterModelTest, RunInPiecesWithCarriedStatesEqualsTheWholeRun) {
  constexpr std::size_t kFrames = 7;
  const std::string bytes = pad_conv_gru();
  std::ofstream(scratch_ / "graph.onnx", std::ios::binary) << bytes;
  const std::vector<float> features = ramp(kFrames * 32, 1.5f);
  const std::string wanted[] = {"conv", "y"};

  // This session gets the graph as built, without the rewrite, so its results are an independent
  // reference.
  auto whole_session = onnx::Session::from_bytes(onnx::loaded_runtime(), bytes);
  ASSERT_TRUE(whole_session) << whole_session.error();
  const NamedTensor all = NamedTensor::of("feat_erb", {1, 1, std::int64_t{kFrames}, 32}, features);
  auto whole = whole_session->run({&all, 1}, wanted);
  ASSERT_TRUE(whole) << whole.error();
  // Both references point into `whole`, which has to stay alive and unchanged through the loop
  // below.
  const std::vector<float>& whole_conv = *(*whole)[0].values<float>();
  const std::vector<float>& whole_y = *(*whole)[1].values<float>();

  for (std::size_t batch : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(batch);
    // Loaded anew for each batch size so that the states start at zero; a reused model would begin
    // with the memory of the previous pass.
    auto model = Model::load(scratch_ / "graph.onnx", "enc", 1);
    ASSERT_TRUE(model) << model.error().text();
    // One state for the Pad and one for the GRU.
    ASSERT_EQ(model->carried.size(), 2u);
    // conv is [1, 4, S, 32]: each run's frames go back in at their time steps of every channel.
    std::vector<float> conv(whole_conv.size());
    std::vector<float> y;
    for (std::size_t first = 0; first < kFrames; first += batch) {
      const std::size_t count = std::min(batch, kFrames - first);
      const NamedTensor piece =
          NamedTensor::of("feat_erb", {1, 1, static_cast<std::int64_t>(count), 32},
                          std::vector<float>(features.begin() + first * 32, features.begin() + (first + count) * 32));
      auto outputs = model->run({&piece, 1}, wanted);
      ASSERT_TRUE(outputs) << outputs.error().text();
      const std::vector<float>& piece_conv = *(*outputs)[0].values<float>();
      for (std::size_t c = 0; c < 4; ++c) {
        // Channel c starts at c·count·32 in the piece and at c·7·32 in the whole. For c = 1, first
        // = 3 and count = 3, the 96 values at 96 go to (7 + 3)·32 = 320.
        std::copy_n(piece_conv.begin() + c * count * 32, count * 32, conv.begin() + (c * kFrames + first) * 32);
      }
      const std::vector<float>& piece_y = *(*outputs)[1].values<float>();
      // Time is the first axis of "y", so the pieces only need appending.
      y.insert(y.end(), piece_y.begin(), piece_y.end());
    }
    expect_near(conv, whole_conv, "conv");
    expect_near(y, whole_y, "y");
  }
}

TEST_F(DeepFilterModelTest, EachChannelHasItsOwnSessionsAndStates) {
  TestDeepFilterModel stand_in;
  stand_in.gains = ramp(32, 0.5f);
  stand_in.coefficients = ramp(960, 0.25f);
  stand_in.lsnr = -7.5f;
  testing_support::write_test_deep_filter_model(scratch_.path(), stand_in);
  auto net = DeepFilterNet::load_with_threads(scratch_.path(), 2, 1);
  ASSERT_TRUE(net) << net.error().text();
  ASSERT_EQ(net->channels.size(), 2u);

  const auto inputs_of = [](const Model& model) {
    std::vector<std::string> names;
    for (const auto& carried : model.carried) names.push_back(carried.input);
    return names;
  };
  // Gathers the states of all three graphs in a fixed order, so that two channels, or one channel
  // at two moments, can be compared with a single ==.
  const auto states_of = [](const Channels& channel) {
    std::vector<std::vector<float>> states;
    for (const Model* model : {&channel.enc, &channel.erb, &channel.df}) {
      states.insert(states.end(), model->state.begin(), model->state.end());
    }
    return states;
  };
  for (const Channels& channel : net->channels) {
    // The number in a name counts on across kinds within a graph: after pad0 and pad1 the GRU is
    // gru2.
    EXPECT_EQ(inputs_of(channel.enc), (std::vector<std::string>{"enc_pad0_in", "enc_pad1_in", "enc_gru2_in"}));
    EXPECT_EQ(inputs_of(channel.erb), (std::vector<std::string>{"erb_gru0_in"}));
    EXPECT_EQ(inputs_of(channel.df), (std::vector<std::string>{"df_pad0_in", "df_gru1_in"}));
    // States lie in the order of the names above, so index 1 is the buffer of "enc_pad1_in", with
    // 384 floats.
    EXPECT_EQ(channel.enc.state[1].size(), 2u * 2 * 96);
    for (const auto& state : states_of(channel)) EXPECT_TRUE(all_zero(state));
  }

  constexpr std::size_t kFrames = 3;
  const std::vector<float> erb = ramp(kFrames * 32, 1), spec = ramp(2 * kFrames * 96, 2);
  auto first = net->run(0, kFrames, erb, spec);
  ASSERT_TRUE(first) << first.error().text();
  expect_near(first->mask, repeated(stand_in.gains, kFrames), "mask");
  expect_near(first->coefs, repeated(stand_in.coefficients, kFrames), "coefs");
  expect_near(first->lsnr, std::vector<float>(kFrames, -7.5f), "lsnr");

  // Channel 0 moved on; channel 1 did not, until it is given the same frames.
  const auto moved = states_of(net->channels[0]);
  // Every single state has to change, which shows that each one is really written back after a
  // run.
  for (const auto& state : moved) EXPECT_FALSE(all_zero(state));
  for (const auto& state : states_of(net->channels[1])) EXPECT_TRUE(all_zero(state));
  // The same frames from the same zero start must give equal states, and channel 0 must stay as it
  // was while channel 1 runs.
  ASSERT_TRUE(net->run(1, kFrames, erb, spec));
  EXPECT_EQ(states_of(net->channels[1]), moved);
  EXPECT_EQ(states_of(net->channels[0]), moved);

  // Index 2 is one past the end of two channels; the check comes before any graph runs.
  auto no_channel = net->run(2, kFrames, erb, spec);
  ASSERT_FALSE(no_channel);
  EXPECT_EQ(no_channel.error().text(), "DeepFilterNet through ONNX Runtime failed: there is no channel 2 among 2");
}

TEST_F(DeepFilterModelTest, OutputsOfOtherSizesFailTheBatchWithTheirCounts) {
  TestDeepFilterModel stand_in;
  // With 16 bands in place of 32, three frames give 48 gains where 96 are needed, while the
  // coefficients (3·960 = 2880) and the ratios stay right. The message lists all three counts.
  stand_in.mask_bands = 16;
  testing_support::write_test_deep_filter_model(scratch_.path(), stand_in);
  auto net = DeepFilterNet::load_with_threads(scratch_.path(), 1, 1);
  ASSERT_TRUE(net) << net.error().text();
  auto run = net->run(0, 3, ramp(3 * 32, 1), ramp(2 * 3 * 96, 1));
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), MediaError::failed("DeepFilterNet through ONNX Runtime failed: unexpected output sizes for "
                                            "3 frames: mask 48, coefs 2880, lsnr 3"));
  // Features of another size than the frames say are the runtime layer's refusal, not a crash.
  auto short_features = net->run(0, 3, ramp(2 * 32, 1), ramp(2 * 3 * 96, 1));
  // Only the start of the text is compared, because the rest is worded by the layer below.
  ASSERT_FALSE(short_features);
  EXPECT_TRUE(short_features.error().text().starts_with("DeepFilterNet through ONNX Runtime failed: "));
}

TEST_F(DeepFilterModelTest, AGraphThatDoesNotLoadEndsLoading) {
  testing_support::write_test_deep_filter_model(scratch_.path());
  // A valid encoder, needed so that half of its bytes can serve as a broken file.
  const std::string enc = testing_support::test_encoder({});
  struct Case {
    const char* file;
    std::string bytes;  // none: the file is removed
    std::string start;
  };
  const std::string runtime_failed = "DeepFilterNet through ONNX Runtime failed: ";
  // Each case stops at a different stage of `Model::load`: reading the file, rewriting it, and
  // making the session. The cut file fails in the rewrite, whose message lacks the runtime's
  // opening words. The unknown operator can be parsed but not loaded, and only the opening words
  // are expected there.
  const Case cases[] = {
      {"enc.onnx", {}, runtime_failed + (scratch_ / "enc.onnx").native() + ": No such file or directory"},
      {"erb_dec.onnx", enc.substr(0, enc.size() / 2),
       "Rewriting DeepFilterNet's model failed: the bytes aren't an ONNX model that Protocol Buffers can read"},
      {"df_dec.onnx", GraphBuilder().node("NoSuchOperator", {"a"}, {"b"}).output("b", kFloat, {}).bytes(),
       runtime_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Restores the file that the case before removed or overwrote; otherwise the missing encoder
    // would fail every later case first.
    testing_support::write_test_deep_filter_model(scratch_.path());
    if (c.bytes.empty()) {
      fs::remove(scratch_ / c.file);
    } else {
      std::ofstream(scratch_ / c.file, std::ios::binary | std::ios::trunc) << c.bytes;
    }
    auto net = DeepFilterNet::load_with_threads(scratch_.path(), 2, 1);
    ASSERT_FALSE(net);
    EXPECT_TRUE(std::holds_alternative<MediaError::Failed>(net.error().value));
    EXPECT_TRUE(net.error().text().starts_with(c.start)) << net.error().text();
  }
}

// Neither happens with the rewritten graphs; a model put together by hand shows both.
TEST_F(DeepFilterModelTest, ARunRefusesOutputsItCannotUse) {
  // Joining the input to itself along the last axis turns 2 values into 4, so the output can't fit
  // the state it is meant to replace.
  const std::string bytes = GraphBuilder()
                                .input("s_in", kFloat, {fixed(1), fixed(1), fixed(2)})
                                .node("Concat", {"s_in", "s_in"}, {"s_out"}, {{"axis", std::int64_t{2}}})
                                .output("s_out", kFloat, {fixed(1), fixed(1), fixed(4)})
                                .bytes();
  auto session = onnx::Session::from_bytes(onnx::loaded_runtime(), bytes);
  ASSERT_TRUE(session) << session.error();
  // Built without `load`, so the test itself must keep the rule that a state is as long as its
  // shape says: 1·1·2 = 2 values.
  Model model{std::move(*session), {{"s_in", "s_out", {1, 1, 2}}}, {{1.0f, 2.0f}}};

  // With nothing wanted, the carried output is the first one returned, and its 4 values meet a
  // state of 2.
  auto too_long = model.run({}, {});
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().text(),
            "DeepFilterNet through ONNX Runtime failed: carried state s_out has 4 values, not 2");
  // The old values are still there: a refused run must not leave a state half replaced.
  EXPECT_EQ(model.state.front(), (std::vector<float>{1.0f, 2.0f}));

  const std::string missing[] = {"lsnr"};
  auto not_there = model.run({}, missing);
  ASSERT_FALSE(not_there);
  EXPECT_EQ(not_there.error().text(), "DeepFilterNet through ONNX Runtime failed: the model has no output named lsnr");
}

// Each step spoils the folder that won the step before, so the next candidate comes to light. The
// expectations depend on this order and can't be rearranged freely.
TEST(DeepFilterModelFolder, TheProgramsOwnCopyWinsThenTheVariable) {
  ScratchFolder scratch("deep-filter-folder");
  // The executable sits in "bin" so that "../share" leads to the shared folder in the scratch
  // folder. The file itself isn't created, since the search uses only its path.
  const fs::path bin = scratch / "bin";
  const fs::path executable = bin / "corvelin-app";
  const fs::path shared = scratch / "share/corvelin/DeepFilterNet3";
  const fs::path beside = bin / "DeepFilterNet3";
  const fs::path person = scratch / "mine";
  const fs::path incomplete = scratch / "incomplete";
  for (const fs::path& folder : {shared, beside, person, incomplete}) {
    testing_support::write_test_deep_filter_model(folder);
  }
  fs::remove(incomplete / "config.ini");
  const std::string person_text = person.native(), incomplete_text = incomplete.native();

  EXPECT_EQ(DeepFilterModel::folder_for(executable, person_text), shared) << "standardised, without the ..";
  fs::remove(shared / "config.ini");
  EXPECT_EQ(DeepFilterModel::folder_for(executable, person_text), beside) << "the shared copy lacks config.ini";
  fs::remove(beside / "df_dec.onnx");
  EXPECT_EQ(DeepFilterModel::folder_for(executable, person_text), person);
  // Without an executable path the search goes straight to the variable, as it does when the link
  // to the running program can't be read.
  EXPECT_EQ(DeepFilterModel::folder_for(std::nullopt, person_text), person);
  EXPECT_EQ(DeepFilterModel::folder_for(fs::path("corvelin-app"), person_text), person) << "no parent folder";
  EXPECT_EQ(DeepFilterModel::folder_for(executable, incomplete_text), std::nullopt) << "config.ini is required";
  EXPECT_EQ(DeepFilterModel::folder_for(executable, ""), std::nullopt) << "empty counts as unset";
  EXPECT_EQ(DeepFilterModel::folder_for(executable, std::nullopt), std::nullopt);
}

// The lookup is made once per process, so each case runs in a process of its own.
void child_bundled(const char* variable, std::size_t channels, std::uint32_t threads, const std::string& expected) {
  if (variable) {
    ::setenv(kModelVariable, variable, 1);
  } else {
    ::unsetenv(kModelVariable);
  }
  if (!onnx::loaded_runtime()) std::exit(2);
  auto net = threads > 0 ? DeepFilterNet::bundled_with_threads(channels, threads) : DeepFilterNet::bundled(channels);
  const std::string got = net ? fmt::format("{} channels", net->channels.size()) : net.error().text();
  std::fprintf(stderr, "%s\n", got == expected ? "as expected" : got.c_str());
  // Files appearing later change nothing.
  if (variable && DeepFilterModel::folder() != fs::path(variable)) std::exit(3);
  std::exit(0);
}

TEST(DeepFilterModelDeathTest, TheBundledModelIsLookedUpOncePerProcess) {
  // In this style GoogleTest starts the test program afresh for each child, so no child inherits a
  // lookup that has already been made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchFolder scratch("deep-filter-bundled");
  testing_support::write_test_deep_filter_model(scratch.path());
  const std::string folder = scratch.path().native();
  // The lookup prints its own line to standard error as well; the pattern only has to occur
  // somewhere in the output.
  EXPECT_EXIT(child_bundled(folder.c_str(), 0, 0, "1 channels"), ::testing::ExitedWithCode(0), "as expected")
      << "bundled(0) loads one channel";
  EXPECT_EXIT(child_bundled(folder.c_str(), 2, 0, "2 channels"), ::testing::ExitedWithCode(0), "as expected");
  // bundled_with_threads(0, 0) is told apart from bundled by a thread count of 0 meaning "use one".
  EXPECT_EXIT(
      {
        ::setenv(kModelVariable, folder.c_str(), 1);
        if (!onnx::loaded_runtime()) std::exit(2);
        auto net = DeepFilterNet::bundled_with_threads(0, 0);
        std::fprintf(stderr, "%s\n", net && net->channels.size() == 1 ? "as expected" : "not one channel");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "as expected")
      << "bundled_with_threads(0, 0)";
  // A null variable is unset in the child. Folders beside the executable are searched before the
  // variable, so this case, like those above, needs a test program with no complete model folder
  // next to it.
  EXPECT_EXIT(child_bundled(nullptr, 1, 0,
                            "DeepFilterNet 3's model isn't on this computer. Put its files (enc.onnx, "
                            "erb_dec.onnx, df_dec.onnx and config.ini) in share/corvelin/DeepFilterNet3 beside "
                            "Nimbrello's bin folder, or in a folder that CORVELIN_DEEPFILTER names, and start "
                            "Nimbrello again."),
              ::testing::ExitedWithCode(0), "as expected");
}

}  // namespace
}  // namespace corvelin::deep_filter

#pragma once
// A stand-in for DeepFilterNet 3's model folder, for tests and benchmarks: encoder, ERB-decoder and deep-filter
// decoder graphs with the real graphs' input and output names and shapes, and the parts the streaming rewrite
// changes: time-axis Pads on "feat_erb", "feat_spec" and "c0" before convolutions, and a GRU in each graph.
//
// What comes out is set by the test: the ERB gains and the filter coefficients are the same for every frame, and
// so is the local SNR. The encoder's other outputs are convolutions over the padded features, so the carried
// buffers and hidden states change with what is fed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvelin::testing_support {

struct TestDeepFilterModel {
  std::vector<float> gains = std::vector<float>(32, 0.5f);          // the mask of every frame, per ERB band
  std::vector<float> coefficients = std::vector<float>(960, 0.0f);  // every frame's coefs, bin·10 + tap·2 + part
  float lsnr = 12;                                                  // dB, every frame
  std::int64_t mask_bands = 32;  // fewer makes an ERB decoder whose output has the wrong size
  std::int64_t hidden = 16;      // H of each graph's GRU
};

std::string test_encoder(const TestDeepFilterModel& model);
std::string test_erb_decoder(const TestDeepFilterModel& model);
std::string test_df_decoder(const TestDeepFilterModel& model);

// "enc.onnx", "erb_dec.onnx", "df_dec.onnx" and "config.ini" in `folder` (made when missing).
void write_test_deep_filter_model(const std::filesystem::path& folder, const TestDeepFilterModel& model = {});

// Makes `model` the process's denoiser model: its graphs in a folder of the process's own, which the model
// variable names from the first call on and which is removed when the process ends. The process looks its model
// folder up once, so a later call rewrites the graphs in that same folder.
void use_test_deep_filter_model(const TestDeepFilterModel& model = {});

}  // namespace corvelin::testing_support

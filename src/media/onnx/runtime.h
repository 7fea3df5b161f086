#pragma once
// ONNX Runtime, found and loaded once per process at run time (nothing links against it), with the one runtime
// environment that every model of the process shares. The outcome of the one attempt, success or failure, is
// kept: every later caller gets the same answer and nothing retries.
//
// Where the library is looked for, first match wins:
//   1. the executable's folder joined with "../lib/corvelin/libonnxruntime.so", when that is a regular file
//      (the copy installed with the program, and the build tree's lib/corvelin for the benchmarks);
//   2. CORVELIN_ONNXRUNTIME_LIBRARY when set to non-empty UTF-8 text, taken as given without any check.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "media/io/facts/media_error.h"

// The runtime's C types, declared as its C API header does.
struct OrtApi;
struct OrtEnv;

namespace corvelin::onnx {

// The loaded runtime: its function table (of the API version the build compiled against) and the shared
// environment. Neither is ever released; the library stays loaded until the process ends.
struct OnnxRuntime {
  const OrtApi* api = nullptr;
  OrtEnv* env = nullptr;
  std::filesystem::path library;
};

// The variable that names the library file when the program's own copy is missing.
inline constexpr const char* kLibraryVariable = "CORVELIN_ONNXRUNTIME_LIBRARY";

// The runtime, loaded on the first call (thread-safe, once); NotApplicable when no library is found, Failed
// when it does not load or its environment cannot be made.
Result<std::shared_ptr<const OnnxRuntime>, MediaError> onnx_runtime();

// The library to load for this process: its executable (from /proc/self/exe) and the variable.
std::optional<std::filesystem::path> onnx_runtime_library();
// The search itself, for an executable path and a variable value (none when missing or not text).
std::optional<std::filesystem::path> onnx_runtime_library_for(const std::optional<std::filesystem::path>& executable,
                                                              const std::optional<std::string_view>& variable);

}  // namespace corvelin::onnx

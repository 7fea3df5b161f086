/*
 * Finds the ONNX Runtime library, opens it with the dynamic loader and makes the environment for
 * the process. The first call to onnx_runtime runs load, which asks onnx_runtime_library for a
 * path, fetches the function table through OrtGetApiBase and creates the environment with log_line
 * as its logger. A step that fails ends the load with a MediaError, and the result, good or bad,
 * stays in a static for later calls.
 */
#include "media/onnx/runtime.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <onnxruntime_c_api.h>

#include "core/files/suite_names.h"
#include "core/json/utf8.h"

namespace corvelin::onnx {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBundleCandidate = "../lib/corvelin/libonnxruntime.so";
constexpr std::string_view kMissing =
    "Parakeet transcripts need ONNX Runtime, which is missing from this copy of Nimbrello "
    "(lib/corvelin/libonnxruntime.so): install Nimbrello again";

MediaError did_not_load(const fs::path& library, std::string_view reason) {
  return MediaError::failed(fmt::format("ONNX Runtime at {} didn't load: {}", library.native(), reason));
}

std::string_view severity_word(OrtLoggingLevel severity) {
  switch (severity) {
    case ORT_LOGGING_LEVEL_VERBOSE: return "verbose";
    case ORT_LOGGING_LEVEL_INFO: return "info";
    case ORT_LOGGING_LEVEL_WARNING: return "warning";
    case ORT_LOGGING_LEVEL_ERROR: return "error";
    case ORT_LOGGING_LEVEL_FATAL: return "fatal";
  }
  return "message";
}

// The runtime's own log, one line each on standard error beside the rest of the media diagnostics.
void ORT_API_CALL log_line(void*, OrtLoggingLevel severity, const char*, const char*, const char*,
                           const char* message) {
  fmt::print(stderr, "corvelin-media: ONNX Runtime {}: {}\n", severity_word(severity), message ? message : "");
}

// The loader's own sentence for the last failure.
std::string loader_message() {
  // dlerror forgets its message once read, so it is called a single time and the text copied.
  const char* text = ::dlerror();
  return text ? std::string(text) : std::string("the dynamic loader gave no reason");
}

Result<std::shared_ptr<const OnnxRuntime>, MediaError> load() {
  const std::optional<fs::path> library = onnx_runtime_library();
  if (!library) return unexpected(MediaError::not_applicable(std::string(kMissing)));

  // Never closed: sessions made from it live as long as the process.
  void* handle = ::dlopen(library->c_str(), RTLD_NOW | RTLD_LOCAL);
  // A path from the variable comes here unchecked, so a missing file shows up as the loader's
  // message.
  if (!handle) return unexpected(did_not_load(*library, loader_message()));
  ::dlerror();
  auto* get_api_base = reinterpret_cast<const OrtApiBase* (*)()>(::dlsym(handle, "OrtGetApiBase"));
  // The dlerror call before dlsym dropped any older message, so this one is about the symbol.
  if (!get_api_base) return unexpected(did_not_load(*library, loader_message()));
  const OrtApiBase* base = get_api_base();
  const OrtApi* api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
  // GetApi gives null when the library is older than the headers of this build; the version in the
  // error tells which one was found.
  if (!api) {
    const char* version = base && base->GetVersionString ? base->GetVersionString() : nullptr;
    return unexpected(
        did_not_load(*library, fmt::format("it offers no C API version {} (it is ONNX Runtime {})", ORT_API_VERSION,
                                           version ? version : "of an unknown version")));
  }

  OrtEnv* env = nullptr;
  if (OrtStatus* status =
          api->CreateEnvWithCustomLogger(&log_line, nullptr, ORT_LOGGING_LEVEL_WARNING, "nimbrello", &env)) {
    // The text belongs to the status, so it is copied before the release.
    std::string message = api->GetErrorMessage(status);
    api->ReleaseStatus(status);
    return unexpected(did_not_load(*library, message));
  }
  fmt::print(stderr, "corvelin-media: ONNX Runtime loaded from {}\n", library->native());
  return std::make_shared<const OnnxRuntime>(OnnxRuntime{api, env, *library});
}

}  // namespace

Result<std::shared_ptr<const OnnxRuntime>, MediaError> onnx_runtime() {
  // Made once, by the first caller, and never destroyed: the environment outlives every static of the process.
  static const auto* const result = new Result<std::shared_ptr<const OnnxRuntime>, MediaError>(load());
  return *result;
}

std::optional<fs::path> onnx_runtime_library() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  std::optional<std::string_view> variable = environment_value(kLibraryVariable);
  if (variable && !utf8::is_valid(*variable)) variable.reset();
  // An unreadable link is no failure: the search goes on with the variable alone.
  return onnx_runtime_library_for(error ? std::nullopt : std::optional(std::move(executable)), variable);
}

std::optional<fs::path> onnx_runtime_library_for(const std::optional<fs::path>& executable,
                                                 const std::optional<std::string_view>& variable) {
  if (executable && executable->has_parent_path()) {
    // The parts are joined without normalising: /opt/x/bin/app gives
    // /opt/x/bin/../lib/corvelin/libonnxruntime.so.
    fs::path candidate = executable->parent_path() / kBundleCandidate;
    std::error_code error;
    // The overload with an error code doesn't throw; a missing file or a folder gives false, and
    // the variable gets its turn.
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  if (variable && !variable->empty()) return fs::path(*variable);
  return std::nullopt;
}

}  // namespace corvelin::onnx

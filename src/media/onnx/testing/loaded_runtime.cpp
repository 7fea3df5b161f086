/*
 * Points the library variable at the build tree's shared object, loads ONNX Runtime through it and
 * runs a one-node model before handing the runtime out. The variable must be set before
 * onnx_runtime() is called. The function-local static in loaded_runtime() runs that sequence once,
 * even with several threads calling, and keeps its result, null included.
 */
#include "media/onnx/testing/loaded_runtime.h"

#include <stdlib.h>

#include "core/testing/checkout.h"
#include "media/onnx/session.h"
#include "media/onnx/testing/graph_builder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define CORVELIN_LEAK_CHECKS 1
#endif
#endif

namespace corvelin::onnx {

namespace {

std::shared_ptr<const OnnxRuntime> load_and_warm_up() {
#ifdef CORVELIN_LEAK_CHECKS
  // Lives to the end of the function, so it covers this thread's allocations in the load, the
  // session and the run.
  __lsan::ScopedDisabler leak_checks_off;
#endif
  ::setenv(kLibraryVariable, build_library().c_str(), 1);
  auto runtime = onnx_runtime();
  if (!runtime) return nullptr;
  const std::vector<Dimension> shape = {fixed(1)};
  auto session = Session::from_bytes(*runtime, GraphBuilder()
                                                   .input("x", ElementType::float32, shape)
                                                   .node("Neg", {"x"}, {"y"})
                                                   .output("y", ElementType::float32, shape)
                                                   .bytes());
  // A session that can't be made only skips the warm-up; the runtime is still returned.
  if (session) {
    const NamedTensor x = NamedTensor::of<float>("x", {1}, {1});
    const std::string wanted[] = {"y"};
    (void)session->run({&x, 1}, wanted);
  }
  return *runtime;
}

}  // namespace

std::filesystem::path build_library() { return checkout::build() / "lib/corvelin/libonnxruntime.so"; }

std::shared_ptr<const OnnxRuntime> loaded_runtime() {
  static const std::shared_ptr<const OnnxRuntime> runtime = load_and_warm_up();
  return runtime;
}

}  // namespace corvelin::onnx

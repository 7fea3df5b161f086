#pragma once
// The build tree's ONNX Runtime for the tests of this process: the variable names it before the process's one load.

#include <filesystem>
#include <memory>

#include "media/onnx/runtime.h"

namespace corvelin::onnx {

// The build's copy of the runtime, which the tests load by naming it (their programs sit beside lib/, not below
// it, so the search an installed program makes would not find it).
std::filesystem::path build_library();

// The runtime, or null when it did not load (the test then fails on it). The first call also makes and runs one
// small session: the runtime keeps a few bytes from its first session for the life of the process, unreachable,
// and under the leak checker that allocation is made with leak checks off, so every later one still counts.
std::shared_ptr<const OnnxRuntime> loaded_runtime();

}  // namespace corvelin::onnx

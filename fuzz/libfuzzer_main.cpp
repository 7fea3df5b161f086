// libFuzzer's entry points for the program that holds every fuzz target (corvelin_fuzz): the target is named
// by CORVELIN_FUZZ_TARGET (its source's name without "_fuzz"), and every input goes to that target's body.
// The variable, not a flag, names it: libFuzzer passes the environment on to the processes it starts itself
// (-fork, -jobs, -minimize_crash), and warns of flags it does not know.
//
//   CORVELIN_FUZZ_TARGET=<target> corvelin_fuzz [libFuzzer's flags] [corpus folder]...

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "replay/fuzz_registry.h"

namespace {

FuzzBody body = nullptr;

}  // namespace

// Faces some targets add to fontconfig's process-wide configuration stay there, out of the leak checker's sight,
// until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("CORVELIN_FUZZ_TARGET");
  if (!name || !*name) {
    std::fprintf(stderr,
                 "corvelin_fuzz: set CORVELIN_FUZZ_TARGET to the target to fuzz (a name of fuzz/*_fuzz.cpp "
                 "without \"_fuzz\")\n");
    std::exit(2);
  }
  body = corvelin_fuzz_find(name);
  if (!body) {
    std::fprintf(stderr, "corvelin_fuzz: no target \"%s\"\n", name);
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return body(data, size); }

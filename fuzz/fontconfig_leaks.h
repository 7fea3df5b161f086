#pragma once

// Faces added to fontconfig's process-wide configuration stay there, out of the leak checker's sight, until the
// process ends. Include from exactly one source of a fuzz target that registers faces.
#ifndef CORVELIN_FUZZ_REPLAY  // the replay program links every target, and its tests have their own suppressions
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }
#endif

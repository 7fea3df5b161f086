#pragma once
// The fuzz bodies linked into the fuzz program or the replay program, found by target name (the table is written
// by the configure).

#include <cstddef>
#include <cstdint>

using FuzzBody = int (*)(const std::uint8_t* data, std::size_t size);

// The body of the target named `name` (its source's name without "_fuzz"), or null.
FuzzBody corvelin_fuzz_find(const char* name);

#include "core/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvelin::process_memory {

void limit_arenas(int arenas) {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, arenas);
  // Left to itself glibc raises both sizes as large blocks are freed, up to 32 MB mapped on their own and 64 MB
  // kept at an arena's end, and trimming never reaches the end of an arena other than the first: a batch of
  // exports, each freeing 700 MB of encoders and pictures, kept 30-60 MB more resident after each one, and the
  // seventh export's peak passed 1.1 GB. Setting them fixes both; the mapped size still takes picture planes from
  // the arenas.
  mallopt(M_MMAP_THRESHOLD, kMappedAbove);
  mallopt(M_TRIM_THRESHOLD, kKeptAtEnd);
#else
  (void)arenas;
#endif
}

void give_back() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace corvelin::process_memory

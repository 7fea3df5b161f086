#include "core/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvelin::process_memory {

void limit_arenas(int arenas) {
#if defined(__GLIBC__)
  // Only this option is set: the others would also fix the size above which blocks are mapped on their own,
  // which glibc otherwise raises to keep reusing picture-sized blocks instead of faulting new pages in.
  mallopt(M_ARENA_MAX, arenas);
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

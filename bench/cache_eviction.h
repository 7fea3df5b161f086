#pragma once
// Benchmarks that compare sizes run each pass with cold caches: a small fixture left in the processor
// cache by its untimed set-up and a large one out of it would measure the cache instead of the code.

namespace corvelin::bench {

// Reads and writes a buffer larger than the processor caches, so what was cached is gone.
void evict_caches();

}  // namespace corvelin::bench

#pragma once
// The allocator's hold on memory the program has freed. glibc gives every thread that allocates under
// contention an arena of its own (up to eight a core) and keeps what is freed in each for reuse; a session
// whose frames, checks and exports run on many threads thus keeps the peak of every arena resident long after
// the pictures are gone. The programs cap the arenas when they start, and the idle trimmer hands free pages
// back while work goes on and shortly after. Elsewhere than glibc both do nothing.

namespace corvelin::process_memory {

// The most arenas the program's threads share: enough that drawing threads rarely wait for one another.
inline constexpr int kArenas = 8;

// Caps the allocator's arenas; called first thing in a program, before it starts threads.
void limit_arenas(int arenas = kArenas);

// Returns the free pages of every arena to the system (they stay the program's to allocate again).
void give_back();

}  // namespace corvelin::process_memory

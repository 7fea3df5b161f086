#pragma once
// The allocator's hold on memory the program has freed. glibc gives every thread that allocates under
// contention an arena of its own (up to eight a core) and keeps what is freed in each for reuse; a session
// whose frames, checks and exports run on many threads thus keeps the peak of every arena resident long after
// the pictures are gone. The programs cap the arenas and what each keeps at its end when they start, and the
// idle trimmer hands free pages back while work goes on and shortly after. Elsewhere than glibc both do nothing.

namespace corvelin::process_memory {

// The most arenas the program's threads share: enough that drawing threads rarely wait for one another.
inline constexpr int kArenas = 8;

// Blocks up to this size come from the arenas, where a picture's planes up to 1080p (and a 2160p picture's
// chroma) are reused frame after frame; larger ones are mapped on their own and go back to the system when freed.
inline constexpr int kMappedAbove = 8 << 20;
// The free memory at an arena's end that a free leaves it; the rest goes back to the system.
inline constexpr int kKeptAtEnd = 16 << 20;

// Caps the allocator's arenas and the free memory each keeps; called first thing in a program, before it starts
// threads.
void limit_arenas(int arenas = kArenas);

// Returns the free pages inside every arena to the system (they stay the program's to allocate again); the free
// end of an arena other than the first is left to the cap on what a free keeps.
void give_back();

}  // namespace corvelin::process_memory

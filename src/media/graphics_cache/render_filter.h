#pragma once
// The system calls a confined render may not make: those with which it could take memory or disk where the
// render's watch can't see it, or lock the watch out of what it wrote. The sandbox loads the filter just before
// it runs the renderer (bubblewrap's --seccomp), so it binds every process of the render and nothing of ours.
//
// - A mode or a creation mask that takes the owner's read or search right from a folder is ignored (the folder
//   keeps its mode; the call seems to succeed, so a program that sets modes as a matter of course goes on) or,
//   for a new folder, refused; access lists, which could do the same, can't be set at all. Otherwise, run as a
//   person, a render could hide a tree on disk from the watch that measures it, and from the removal after.
// - System V shared memory segments and datagram sockets of its own are refused: no process shows what they
//   hold (segments detached, datagrams queued by senders that have closed).
// - io_uring is refused, since its operations would pass by the filter.

#include <string>

#include "core/files/file_descriptor.h"
#include "core/result.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

// The compiled filter in a memory file, read from its start, as bubblewrap reads it: "the render's system call
// filter can't be made: {why}".
Result<FileDescriptor, std::string> render_filter();

}  // namespace corvelin::graphics_cache::hyperframes_graphic

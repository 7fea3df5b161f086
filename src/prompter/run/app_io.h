#pragma once
// The helper's two streams to the application. Messages arrive as lines on standard input, read on the thread
// "corvelin-prompter stdin", which decodes each and passes it on a channel to whoever drives the model (the
// window's tick or the headless run); the end of the input means the application has gone. Reports go out
// one line at a time on standard output.

#include <memory>

#include "core/prompter/prompter_messages.h"
#include "core/unbounded_channel.h"

namespace corvelin::prompter {

// One item of the input channel: a decoded message, or the end of the input (no message).
struct Inbound {
  std::unique_ptr<ToPrompter> message;

  bool ended() const { return message == nullptr; }
};

using InboundReceiver = ChannelReceiver<Inbound>;

// Starts the reader thread on `fd` (standard input in the program) and returns the channel's receiving end at
// once. Lines that do not decode are skipped; the end of the input, a read error or a line that is not UTF-8
// sends the end marker and ends the thread, and so does a receiver that has gone. When the thread cannot start,
// the channel is closed at once, which the owner takes for the application having gone.
InboundReceiver read_from_app(int fd);

// Writes the report and a line feed to standard output under one process-wide lock, so lines from different
// threads stay whole. A failed write is ignored: the input's end tells the helper when to stop.
void tell_app(const FromPrompter& report);

}  // namespace corvelin::prompter

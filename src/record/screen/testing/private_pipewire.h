#pragma once
// For tests: a PipeWire daemon of the test's own, with WirePlumber to link its streams, in a runtime folder
// inside a scratch home, beside a session bus of their own that starts no services (the manager will not run
// without one); this process's PipeWire and session-bus clients are pointed at them while they run, so nothing
// of the user's starts or is recorded.

#include <memory>
#include <string>

#include "core/files/testing/scratch_home.h"
#include "core/result.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::record::screen {

class PrivatePipeWire {
 public:
  // Starts both and waits (up to 10 s) until the daemon answers. The failure names what is missing.
  static Result<std::unique_ptr<PrivatePipeWire>, std::string> start(ScratchHome& home);
  // Ends the daemon at once (the manager with it), as a crash would.
  void kill();

 private:
  PrivatePipeWire(av::ChildProcess bus, av::ChildProcess daemon, av::ChildProcess manager)
      : bus_(std::move(bus)), daemon_(std::move(daemon)), manager_(std::move(manager)) {}

  // Declared so that the manager ends first and the bus last.
  av::ChildProcess bus_;
  av::ChildProcess daemon_;
  av::ChildProcess manager_;
};

}  // namespace corvelin::record::screen

#pragma once
// For tests: a desktop portal's screen sharing of the test's own on the session bus of the environment (a private
// one): it answers as a portal does, with each request's response as a signal, and it records what it was asked.
// The pictures come from the environment's PipeWire daemon: the remote it opens is a plain connection to it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"

namespace corvelin::record::screen {

struct FakePortalSetup {
  std::uint32_t source_types = 1;
  std::uint32_t cursor_modes = 3;
  std::uint32_t version = 4;
  std::uint32_t node = 0;  // the stream it hands out
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t start_response = 0;  // 1: the person cancelled the dialog, 2: the portal refused
};

// What a SelectSources call carried.
struct AskedSources {
  std::uint32_t types = 0;
  std::optional<std::uint32_t> cursor_mode;
  std::optional<std::uint32_t> persist_mode;
  std::optional<std::string> restore_token;
};

class FakePortal {
 public:
  static Result<std::unique_ptr<FakePortal>, std::string> start(FakePortalSetup setup);
  ~FakePortal();

  std::vector<AskedSources> asked();
  int sessions_closed();
  int remotes_opened();

  struct State;

 private:
  explicit FakePortal(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace corvelin::record::screen

#pragma once
// The room's window onto the three capture permissions: the interface every room operation reads and asks
// through, this system's answers, the made-up answers of check runs, and the one access object of the process.
// Any of its calls may block (a request waits for its answer), so callers run them off the main thread.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/session/permission.h"

namespace corvelin::app::record {

using ::corvelin::record::session::Device;
using ::corvelin::record::session::Permission;

// Safe to call from any thread; holds no state of the room's.
class Access {
 public:
  virtual ~Access() = default;
  // The permission's state now, without asking.
  virtual Permission status(Device device) = 0;
  // Asks for the permission, waits at most `timeout` for the answer, then reads the state again.
  virtual Permission request(Device device, std::chrono::seconds timeout) = 0;
  // Whether the answers are made up rather than the system's.
  virtual bool checks_made_up() { return false; }
  // Whether the program is listed for the system's sound alone (yes, no or unknown).
  virtual std::optional<bool> audio_only_listed() = 0;
};

// X11 has no screen gate: the screen is allowed whenever the display opens. The camera is allowed when a camera's
// node opens (denied when nodes refuse this user and none opens, unavailable without a camera), the microphone
// whenever a sound server answers or ALSA alone opens an input (unavailable with neither).
// There is no question to show: a request reads the state again.
class LinuxAccess final : public Access {
 public:
  Permission status(Device device) override;
  Permission request(Device device, std::chrono::seconds timeout) override;
  std::optional<bool> audio_only_listed() override { return false; }
};

// Answers of a check run, from CORVELIN_RECORD_FAKE_ACCESS: a request turns NotAsked into Allowed.
class MadeUpAccess final : public Access {
 public:
  MadeUpAccess(Permission screen, Permission camera, Permission mic);
  Permission status(Device device) override;
  Permission request(Device device, std::chrono::seconds timeout) override;
  bool checks_made_up() override { return true; }
  std::optional<bool> audio_only_listed() override { return false; }

 private:
  Permission& slot(Device device);

  std::mutex mutex_;
  Permission screen_;
  Permission camera_;
  Permission mic_;
};

// The made-up answers a variable's value gives: "1" (or any word list without a known key) answers Allowed
// everywhere; "camera=notAsked,mic=denied,screen=allowed" sets those named. Each part that can't be read is
// one entry of `unread`, and its device (if any) stays Allowed.
struct MadeUpAnswers {
  Permission screen = Permission::allowed;
  Permission camera = Permission::allowed;
  Permission mic = Permission::allowed;
  std::vector<std::string> unread;
};
MadeUpAnswers read_made_up(std::string_view value);

// The process's access object, made on the first call: made-up answers when CORVELIN_RECORD_FAKE_ACCESS is set
// and not empty, else this system's. Every call returns the same object.
std::shared_ptr<Access> room_access();

// "Allowed", "NotAsked", "Denied", "Restricted", "Unavailable"; "Screen", "Camera", "Microphone".
std::string_view debug_name(Permission permission);
std::string_view debug_name(Device device);
// "[Camera, Microphone]".
std::string debug_list(const std::vector<Device>& devices);

}  // namespace corvelin::app::record

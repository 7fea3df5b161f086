#pragma once
// For tests: a network of two private network namespaces joined by a veth pair, made with iproute2 and removed
// when dropped, so that peers from many addresses reach a server without touching the machine's own network. The
// server's side holds 10.77.0.1/24 and its own loopback; the remotes' side holds as many addresses of the same
// network as asked for, 10.77.0.2 and up. Work runs inside either side on a thread of its own; a socket made there
// stays on that side whichever thread uses it later, and so do the threads started there. Making namespaces needs
// root.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/result.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin::app::controllers::server::testing {

class PrivateNetwork {
 public:
  static constexpr const char* kServerAddress = "10.77.0.1";

  // The network with that many remote addresses, or why it can't be made here.
  static Result<std::unique_ptr<PrivateNetwork>, std::string> make(std::size_t remote_addresses) {
    if (::geteuid() != 0) return unexpected(std::string("making network namespaces needs root"));
    std::optional<std::filesystem::path> ip = av::ffmpeg::find_program("ip");
    for (const char* place : {"/usr/sbin/ip", "/sbin/ip"})
      if (!ip && av::ffmpeg::is_executable_file(place)) ip = place;
    if (!ip) return unexpected(std::string("no ip program (iproute2) to make network namespaces with"));
    static std::atomic<int> made{0};
    const int n = made.fetch_add(1);
    std::unique_ptr<PrivateNetwork> network(new PrivateNetwork(*ip, fmt::format("corvelin-srv-{}-{}", ::getpid(), n),
                                                               fmt::format("corvelin-rem-{}-{}", ::getpid(), n)));
    std::vector<std::vector<std::string>> steps = {
        {"netns", "add", network->server_},
        {"netns", "add", network->remotes_},
        {"-n", network->server_, "link", "add", "name", "cvs", "type", "veth", "peer", "name", "cvr", "netns",
         network->remotes_},
        {"-n", network->server_, "addr", "add", fmt::format("{}/24", kServerAddress), "dev", "cvs"},
    };
    for (std::size_t i = 0; i < remote_addresses; ++i) {
      network->addresses_.push_back(fmt::format("10.77.0.{}", i + 2));
      steps.push_back({"-n", network->remotes_, "addr", "add", network->addresses_.back() + "/24", "dev", "cvr"});
    }
    for (const auto& [side, device] : {std::pair{network->server_, "cvs"}, std::pair{network->remotes_, "cvr"}}) {
      steps.push_back({"-n", side, "link", "set", "lo", "up"});
      steps.push_back({"-n", side, "link", "set", device, "up"});
    }
    for (const std::vector<std::string>& step : steps)
      if (!network->ip(step)) return unexpected(fmt::format("ip {} failed", fmt::join(step, " ")));
    return network;
  }

  PrivateNetwork(const PrivateNetwork&) = delete;
  PrivateNetwork& operator=(const PrivateNetwork&) = delete;
  ~PrivateNetwork() {
    (void)ip({"netns", "del", server_});
    (void)ip({"netns", "del", remotes_});
  }

  const std::vector<std::string>& remote_addresses() const { return addresses_; }

  // What `work()` gives, run on a thread inside the server's side; none when the thread couldn't enter it.
  template <class Work>
  auto on_server_side(Work work) const {
    return inside(server_, std::move(work));
  }
  // The same inside the remotes' side.
  template <class Work>
  auto on_remote_side(Work work) const {
    return inside(remotes_, std::move(work));
  }

 private:
  PrivateNetwork(std::filesystem::path ip, std::string server, std::string remotes)
      : ip_(std::move(ip)), server_(std::move(server)), remotes_(std::move(remotes)) {}

  bool ip(const std::vector<std::string>& arguments) const {
    auto run = av::ChildProcess::spawn(ip_, arguments, av::ChildStreams{.input = false, .quiet = true});
    if (!run) return false;
    auto ended = run->wait();
    return ended && ended->success();
  }

  template <class Work>
  static auto inside(const std::string& name, Work work) {
    std::optional<decltype(work())> out;
    std::thread([&] {
      const FileDescriptor side(::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
      if (side.get() >= 0 && ::setns(side.get(), CLONE_NEWNET) == 0) out.emplace(work());
    }).join();
    return out;
  }

  std::filesystem::path ip_;
  std::string server_;
  std::string remotes_;
  std::vector<std::string> addresses_;
};

}  // namespace corvelin::app::controllers::server::testing

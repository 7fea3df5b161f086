#pragma once
// The controllers server's shared state with remotes made of socketpairs and a clock the test moves by hand.
// Each remote keeps the receiving end of its queue (what its writer would send) and the far end of its socket
// (which reads end-of-stream once the server shuts the connection down).

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/server_shared.h"

namespace corvelin::app::controllers::server::testing {

// A steady clock that stands still until moved.
struct HandClock {
  std::shared_ptr<std::atomic<std::int64_t>> nanos = std::make_shared<std::atomic<std::int64_t>>(0);

  void advance(double seconds) { nanos->fetch_add(static_cast<std::int64_t>(std::llround(seconds * 1e9))); }
  Shared::Clock clock() const {
    return [n = nanos] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(n->load())); };
  }
};

struct Remote {
  std::uint64_t id = 0;
  ChannelReceiver<Outgoing> queue;
  FileDescriptor far_end;

  // The texts queued for it so far (previews included), in order; pongs and closes are left out.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (Outgoing& message : queue.drain()) {
      if (auto* text = std::get_if<Outgoing::Text>(&message.value)) out.push_back(std::move(text->text));
      if (auto* text = std::get_if<Outgoing::SharedText>(&message.value)) out.emplace_back(text->text());
      if (auto* preview = std::get_if<Outgoing::Preview>(&message.value)) out.push_back(std::move(preview->text));
    }
    return out;
  }

  // Whether the server has shut the connection down: the far end reads end-of-stream at once.
  bool hung_up() const {
    char byte;
    return ::recv(far_end.get(), &byte, 1, MSG_DONTWAIT) == 0;
  }
};

struct Remotes {
  HandClock hand;
  ChannelReceiver<ServerEvent> events;
  std::shared_ptr<Shared> shared;

  explicit Remotes(ServerOptions options = {}) : Remotes(make_unbounded_channel<ServerEvent>(), options) {}

  Remote connect(bool local = false) { return connect_to(*shared, local); }

  static Remote connect_to(Shared& shared, bool local = false) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    auto [writer, queue] = make_bounded_channel<Outgoing>(kQueueRoom);
    Client client{std::move(writer),      std::nullopt, std::nullopt, shared.now(), {},
                  FileDescriptor(fds[0]), local,        false,        false};
    const std::uint64_t id = shared.enrol(std::move(client));
    return {id, std::move(queue), FileDescriptor(fds[1])};
  }

  // The events so far, each as a word and its id or text: "Joined 1", "Note A remote ...", "TokenMinted ...".
  std::vector<std::string> drained_events() { return words_of(events); }

  static std::vector<std::string> words_of(ChannelReceiver<ServerEvent>& events) {
    std::vector<std::string> out;
    for (ServerEvent& event : events.drain()) {
      std::visit(
          [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ServerEvent::Joined>) out.push_back("Joined " + std::to_string(e.client));
            if constexpr (std::is_same_v<E, ServerEvent::Left>) out.push_back("Left " + std::to_string(e.client));
            if constexpr (std::is_same_v<E, ServerEvent::Note>) out.push_back("Note " + e.text);
            if constexpr (std::is_same_v<E, ServerEvent::TokenMinted>) out.push_back("TokenMinted " + e.token);
            if constexpr (std::is_same_v<E, ServerEvent::Command>) out.push_back("Command " + e.command.command);
            if constexpr (std::is_same_v<E, ServerEvent::AnnotationSnapshot>) out.push_back("AnnotationSnapshot");
            if constexpr (std::is_same_v<E, ServerEvent::AnnotationDelta>) out.push_back("AnnotationDelta");
          },
          event.value);
    }
    return out;
  }

  Stats stats() const {
    std::lock_guard lock(shared->stats.mutex);
    return shared->stats.value;
  }

  void publish(const wire::StateData& state) {
    std::lock_guard lock(shared->state.mutex);
    shared->state.value = state;
  }

  bool has_last_key() const {
    std::lock_guard lock(shared->last_key.mutex);
    return shared->last_key.value.has_value();
  }

 private:
  Remotes(std::pair<ChannelSender<ServerEvent>, ChannelReceiver<ServerEvent>> channel, const ServerOptions& options)
      : events(std::move(channel.second)),
        shared(
            std::make_shared<Shared>(std::move(channel.first), std::make_shared<Doorbell>(), options, hand.clock())) {}
};

}  // namespace corvelin::app::controllers::server::testing

#pragma once
// For tests: a real recorder over a take whose engine is the test. The test reads the verbs the room sent,
// hands in events and the take's end, and moves the take clock; nothing opens a device or waits for time.

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/unbounded_channel.h"
#include "record/running/recorder.h"
#include "record/take/take.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::app::editor::testing {

struct FakeTake {
  std::shared_ptr<::corvelin::record::ManualTakeClock> clock;
  std::shared_ptr<ChannelReceiver<::corvelin::record::Msg>> inbox;
  std::shared_ptr<ChannelSender<::corvelin::record::TakeEvent>> events;
  std::shared_ptr<ChannelSender<::corvelin::record::TakeEnd>> end;

  // The verbs the room sent since the last call.
  std::vector<::corvelin::record::AppCommand> sent() const {
    std::vector<::corvelin::record::AppCommand> out;
    for (auto& message : inbox->drain()) {
      if (auto* app = std::get_if<::corvelin::record::take_message::App>(&message)) out.push_back(app->command);
    }
    return out;
  }
};

// A recorder whose take records into `package`, and the test's ends of it.
inline std::pair<std::unique_ptr<::corvelin::record::Recorder>, FakeTake> fake_recorder(
    const std::filesystem::path& package, std::optional<std::int64_t> chapter = std::nullopt) {
  namespace rec = ::corvelin::record;
  FakeTake fake;
  fake.clock = std::make_shared<rec::ManualTakeClock>();
  auto [inbox_send, inbox_receive] = make_unbounded_channel<rec::Msg>();
  auto [event_send, event_receive] = make_unbounded_channel<rec::TakeEvent>();
  auto [end_send, end_receive] = make_unbounded_channel<rec::TakeEnd>();
  fake.inbox = std::make_shared<ChannelReceiver<rec::Msg>>(std::move(inbox_receive));
  fake.events = std::make_shared<ChannelSender<rec::TakeEvent>>(std::move(event_send));
  fake.end = std::make_shared<ChannelSender<rec::TakeEnd>>(std::move(end_send));
  auto take = std::make_unique<rec::Take>(std::make_shared<rec::Inbox>(std::move(inbox_send)), std::move(event_receive),
                                          std::move(end_receive), fake.clock, std::make_shared<rec::PrompterSlot>(),
                                          nullptr, nullptr, nullptr);
  auto watch = rec::disk_watch_for(
      rec::take_destination::Package{package}, rec::TakeSettings{},
      [](const std::filesystem::path&) { return std::optional<std::uint64_t>(1'000'000'000'000); }, 1'000'000);
  auto recorder =
      std::make_unique<rec::Recorder>(std::move(take), std::move(watch), rec::session::PlanFacts{}, chapter);
  return {std::move(recorder), std::move(fake)};
}

}  // namespace corvelin::app::editor::testing

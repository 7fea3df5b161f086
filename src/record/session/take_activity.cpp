/*
 * Holds a sleep and idle block for as long as a take's activity object lives, and logs both ends.
 * `begin` wraps the given or logind's blocker, and the constructor takes the assertion through
 * that wrapper. Destruction and move assignment both go through `end`.
 */
#include "record/session/take_activity.h"

#include <cstdio>
#include <string>
#include <utility>

namespace corvelin::record::session {
namespace {

constexpr std::string_view kReason = "Nimbrello is recording";

// logind's blocker asked for sleep and idling at once, which the plain assertion's two modes don't offer.
class SleepAndIdle final : public render::PowerBlocker {
 public:
  explicit SleepAndIdle(render::PowerBlocker& inner) : inner_(inner) {}
  // Drops the modes asked for and puts its own in their place.
  std::optional<int> take(std::string_view, std::string_view reason) override {
    return inner_.take("sleep:idle", reason);
  }
  void give_back(int descriptor) override { inner_.give_back(descriptor); }

 private:
  // Not owned, so a blocker passed to `begin` must outlive the activity.
  render::PowerBlocker& inner_;
};

void write_to_standard_error(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

TakeActivity TakeActivity::begin(LineWriter write, render::PowerBlocker* blocker) {
  if (!write) write = write_to_standard_error;
  write("corvelin-app: staying awake for the take\n");
  return TakeActivity(std::make_unique<SleepAndIdle>(blocker != nullptr ? *blocker : render::logind_power_blocker()),
                      std::move(write));
}

TakeActivity::TakeActivity(std::unique_ptr<render::PowerBlocker> blocker, LineWriter write)
    : blocker_(std::move(blocker)),
      assertion_(render::PowerAssertion::create(false, kReason, *blocker_)),
      write_(std::move(write)) {}

// The wrapper stays at its heap address, so the assertion's reference to it survives the move.
TakeActivity::TakeActivity(TakeActivity&& other) noexcept
    : blocker_(std::move(other.blocker_)), assertion_(std::move(other.assertion_)), write_(std::move(other.write_)) {}

TakeActivity& TakeActivity::operator=(TakeActivity&& other) noexcept {
  if (this != &other) {
    // Releases the old assertion while the blocker it refers to still exists.
    end();
    blocker_ = std::move(other.blocker_);
    assertion_ = std::move(other.assertion_);
    write_ = std::move(other.write_);
  }
  return *this;
}

TakeActivity::~TakeActivity() { end(); }

void TakeActivity::end() {
  // Keeps a moved-from object silent.
  if (!assertion_) return;
  assertion_.reset();
  if (write_) write_("corvelin-app: no longer holding the machine awake\n");
}

}  // namespace corvelin::record::session

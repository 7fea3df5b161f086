#pragma once
// Keeps the machine from sleeping while a take runs: a logind inhibitor of sleep and idling, held from `begin`
// until the activity is dropped. Without a system bus there is no inhibitor and the take runs all the same.

#include <functional>
#include <memory>
#include <string_view>

#include "media/export/power_assertion.h"

namespace corvelin::record::session {

class TakeActivity {
 public:
  // Writes one line of the log, newline included; standard error when empty.
  using LineWriter = std::function<void(std::string_view line)>;

  // Writes "staying awake for the take"; `blocker` is logind's unless given.
  static TakeActivity begin(LineWriter write = {}, render::PowerBlocker* blocker = nullptr);

  TakeActivity(TakeActivity&&) noexcept;
  TakeActivity& operator=(TakeActivity&&) noexcept;
  // Lets the block go, writing "no longer holding the machine awake" when one was held.
  ~TakeActivity();

  bool holding() const { return assertion_ != nullptr; }

 private:
  TakeActivity(std::unique_ptr<render::PowerBlocker> blocker, LineWriter write);
  void end();

  // Declared first: the assertion holds a reference to it.
  std::unique_ptr<render::PowerBlocker> blocker_;
  std::unique_ptr<render::PowerAssertion> assertion_;
  LineWriter write_;
};

}  // namespace corvelin::record::session

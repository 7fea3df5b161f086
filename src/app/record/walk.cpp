/*
 * Writes what the permission walk tells the person about a step in a given state, builds the
 * command that starts the application again, and describes the walk in one line. The sentences
 * depend on both state and step, because a refused microphone or a newly allowed screen calls for
 * different advice. Nothing is asked of the system or run here: callers get strings and a Command
 * and act on them.
 */
#include "app/record/walk.h"

#include <fmt/format.h>

namespace corvelin::app::record::walk {
namespace {

// Filled into the sentences, so the name is changed in this one place.
constexpr std::string_view kApplication = "Nimbrello";

// Where the person turns the step's permission on.
std::string settings_path(Step step) {
  // Any step other than camera and mic gets the screen's pane.
  const std::string_view pane = step == Step::camera ? "Camera" : step == Step::mic ? "Microphone" : "Screen Recording";
  return fmt::format("the system settings › Privacy › {}", pane);
}

// $0 is the executable and $1 the process waited for, so neither is ever parsed as shell words.
constexpr std::string_view kRelaunchScript =
    R"(while /bin/kill -0 "$1" 2>/dev/null; do /bin/sleep 0.2; done; "$0" >/dev/null 2>&1 &)";

}  // namespace

std::string sentence(State state, Step step) {
  // Built up front for every state, though only some of the sentences name the path.
  const std::string path = settings_path(step);
  switch (state) {
    case State::notAsked:
      // Only the screen step mentions reopening here, since its answer counts from the
      // application's next start.
      if (step == Step::screen) {
        return fmt::format("Not asked yet. Allow asks the system; once you say yes, quit and reopen {}.", kApplication);
      }
      return "Not asked yet. Allow asks the system.";
    case State::asking: return "The system is asking: answer its dialog.";
    case State::allowed: return step == Step::screen ? "Allowed. You can record a display or a window." : "Allowed.";
    case State::refused:
      if (step == Step::mic) {
        return fmt::format("Refused, so a take would record silence. Turn {} on in {}.", kApplication, path);
      }
      return fmt::format("Refused. Turn {} on in {}.", kApplication, path);
    case State::restricted:
      return fmt::format("Blocked on this computer by a policy, so {} can't use it.", kApplication);
    case State::relaunch:
      return fmt::format(
          "Asked. The system counts your answer from the next start: if you allowed it, quit and reopen {}. If you "
          "didn't, turn {} on in {} first.",
          kApplication, kApplication, path);
    case State::stillOff:
      // The placeholders fill in order, the path first and then the name three times; rewording
      // the sentence may mean reordering the arguments.
      return fmt::format(
          "Still off after a relaunch. In {}, turn {} on in the top list. If {} is under System Audio Recording "
          "Only, it can record sound but not the screen: select it there and remove it with \u2212, then add it to "
          "the top list with +. Then quit and reopen {}.",
          path, kApplication, kApplication, kApplication);
    case State::audioOnly:
      return fmt::format(
          "{} is under System Audio Recording Only, so it can record the system's sound but not the screen. In {}, "
          "select it in that lower list and remove it with \u2212, then add it to the top list, Screen & System "
          "Audio Recording, with +. Then quit and reopen {}.",
          kApplication, path, kApplication);
    case State::unavailable:
      if (step == Step::mic) {
        return "No sound server answers, so there's no microphone to allow or record. Once one runs, the microphone "
               "is ready.";
      }
      return "Nothing of the kind can be reached on this computer, so there's nothing to allow.";
  }
  // Reached only by a value outside the listed states, which gives an empty sentence.
  return {};
}

// The shell polls every 0.2 s until the process is gone, then starts the executable in the
// background with its output discarded. The waiting has no time limit, so the caller has to exit
// for the new start to happen.
Command relaunch_command(const std::filesystem::path& executable, std::uint32_t pid) {
  // After -c and the script, sh assigns the next arguments to $0 and $1, so the executable must
  // come before the pid.
  return {"/bin/sh", {"-c", std::string(kRelaunchScript), executable.native(), fmt::format("{}", pid)}};
}

std::string describe(std::uint64_t position, bool open, const std::vector<std::pair<Step, State>>& steps) {
  // Position 0 is the camera and 1 the microphone; 2 and anything above read as the screen.
  const Step at = position == 0 ? Step::camera : position == 1 ? Step::mic : Step::screen;
  std::string pairs;
  for (const auto& [step, state] : steps) {
    // The space goes before each pair but the first. With no steps the pairs stay empty and the
    // line ends in the space before them.
    if (!pairs.empty()) pairs += ' ';
    pairs += fmt::format("{}={}", word_of(step), word_of(state));
  }
  return fmt::format("walk {} step {} {}", open ? "open" : "closed", word_of(at), pairs);
}

}  // namespace corvelin::app::record::walk

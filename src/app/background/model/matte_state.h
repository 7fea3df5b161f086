#pragma once
// The matte of one camera take (the person cut out of its picture, which lets what is set behind them draw
// behind them): where it stands, the badge the timeline lanes and the background list show, and the sentence
// the inspector says. A take's state comes from its matte analysis, the job making it, whether the system's
// own segmentation stood in for the matting model, and whether that model is on this computer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvelin {
struct MediaAnalysisResultState;
}

namespace corvelin::app::background {

struct MatteState {
  struct Waiting {
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  struct Making {
    std::uint32_t percent = 0;
    bool system_cutout = false;  // the system's own segmentation makes it, not the matting model
    friend bool operator==(const Making&, const Making&) = default;
  };
  struct Made {
    friend bool operator==(const Made&, const Made&) = default;
  };
  // Made by the system's segmentation because the model isn't here.
  struct BuiltIn {
    friend bool operator==(const BuiltIn&, const BuiltIn&) = default;
  };
  struct NeedsModel {
    friend bool operator==(const NeedsModel&, const NeedsModel&) = default;
  };
  struct Failed {
    std::string reason;  // a sentence fragment ending in a full stop (plain_reason)
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Waiting, Making, Made, BuiltIn, NeedsModel, Failed> value;

  // "Matte waiting", "Matte {} %", "Matte", "Matte · built-in", "Needs matte model", "Matte failed".
  std::string badge() const;
  std::string sentence() const;
  // Whether there is a matte to draw with: made by the matting model or by the system's own segmentation.
  bool made() const;

  friend bool operator==(const MatteState&, const MatteState&) = default;
};

// A job's failure message as the end of a sentence: trimmed, its trailing full stops replaced by one, and
// "something went wrong." when nothing is left.
std::string plain_reason(std::string_view message);

// The take's state from its matte analysis, the message of the job making it (when one runs and says
// something), whether the fallback record says the system's segmentation made it, and whether the matting
// model is present; none while there is nothing to show (no matte needed, the file unreadable, not started).
std::optional<MatteState> matte_state(const MediaAnalysisResultState& analysis,
                                      const std::optional<std::string>& running_message, bool made_by_fallback,
                                      bool model_present);

}  // namespace corvelin::app::background

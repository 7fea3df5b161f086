#pragma once
// Whether the outside HTML renderer can draw visuals here, and the sentence that says who draws them, as the
// application's cards show them.

#include <cstdint>
#include <string>
#include <variant>

namespace corvelin::app::hyperframes_graphic {

struct CliStatus {
  // Where a found renderer comes from.
  enum class Source : std::uint8_t {
    addon,        // the renderer add-on's folder
    environment,  // a location the environment overrides name
    npm,          // installed with npm
  };
  struct Missing {
    std::string reason;  // a sentence
    friend bool operator==(const Missing&, const Missing&) = default;
  };
  struct Found {
    Source source = Source::addon;
    std::string version;
    std::string location;  // the environment variable that named it
    friend bool operator==(const Found&, const Found&) = default;
  };
  std::variant<Missing, Found> value;

  bool available() const { return std::holds_alternative<Found>(value); }
  // A missing renderer's reason; for a found one "The graphics renderer add-on (HyperFrames {}) renders it,
  // offline.", "HyperFrames {} from {} renders it, offline." or "HyperFrames {} (installed with npm) renders
  // it, offline.".
  std::string summary() const;

  friend bool operator==(const CliStatus&, const CliStatus&) = default;
};

// The renderer as the lookup finds it now (kept by the lookup for a moment).
CliStatus cli();

}  // namespace corvelin::app::hyperframes_graphic

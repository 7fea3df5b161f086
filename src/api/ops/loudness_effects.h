#pragma once
// What an agent reads before it changes sound or looks: the catalogue of effects, transitions, layouts,
// animatable paths and presets ("effects"), and the loudness of the project's media with the level of
// every audio clip that plays them, the first stage of "loudness".

#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/loudness_ops.h"
#include "core/json/json_codec.h"
#include "core/params/effect_registry.h"
#include "core/result.h"

namespace corvelin {

class EngineService;

struct EffectsRequest {
  std::optional<std::string> type;

  friend bool operator==(const EffectsRequest&, const EffectsRequest&) = default;
};

struct TransitionInfo {
  std::string type;
  double defaultDuration = 0;  // seconds

  friend bool operator==(const TransitionInfo&, const TransitionInfo&) = default;
};

struct LayoutInfo {
  std::string name;    // for people
  std::string preset;  // the layout preset's wire name

  friend bool operator==(const LayoutInfo&, const LayoutInfo&) = default;
};

// The short form of a title or scene preset.
struct PresetInfo {
  std::string id;
  std::string name;
  std::string summary;
  std::optional<std::string> pack;

  friend bool operator==(const PresetInfo&, const PresetInfo&) = default;
};

struct EffectsResult {
  std::vector<EffectDefinition> effects;
  std::vector<TransitionInfo> transitions;
  std::vector<LayoutInfo> layouts;
  std::vector<std::string> animatable;
  std::vector<PresetInfo> titlePresets;
  std::vector<PresetInfo> scenePresets;

  // The standard registry's definitions in sorted order, or only those whose type equals `type` ignoring
  // case ("notFound" listing every type when none does); the other tables are always whole.
  static Result<EffectsResult, ServiceError> catalog(const std::optional<std::string>& type);
};

template <>
struct JsonCodec<EffectsRequest> {
  static Result<EffectsRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TransitionInfo> {
  static Json write(const TransitionInfo& info);
};
template <>
struct JsonCodec<LayoutInfo> {
  static Json write(const LayoutInfo& info);
};
template <>
struct JsonCodec<PresetInfo> {
  static Json write(const PresetInfo& info);
};
template <>
struct JsonCodec<EffectsResult> {
  static Json write(const EffectsResult& result);
};

namespace loudness_effects {

// The project's targets, the measured set (every media item with sound, or the one item named, with or
// without sound) with its loudness or job state, and the level of every audio-track clip that plays it.
// "notFound" for an id naming no media item. Curve, tracks, gains and peaks are left absent.
Result<LoudnessResult, ServiceError> loudness_media_id(EngineService& service,
                                                       const std::optional<std::string>& media_id);

}  // namespace loudness_effects
}  // namespace corvelin

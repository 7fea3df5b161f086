/*
 * Turns a clip or transition into a short hash of its stored state. create() gathers the objects
 * of a project and the looks of its media into tables, and fingerprint() looks an id up there,
 * writes the object as JSON, encodes that as canonical text and hashes it. The tables point into
 * the project, so they are valid only while it lives unchanged.
 */
#include "core/review/review_fingerprint.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/hash/fnv1a.h"
#include "core/json/containers.h"
#include "core/json/json.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace corvelin {

namespace review_fingerprint {

bool finite(const Json& value) {
  switch (value.kind()) {
    case Json::Kind::Num: {
      // No double form means an integer or a number kept as text, which passes as finite.
      const auto d = value.as_num()->as_double_form();
      return !d || std::isfinite(*d);
    }
    case Json::Kind::Array:
      for (const Json& element : *value.as_array()) {
        if (!finite(element)) return false;
      }
      return true;
    case Json::Kind::Object:
      for (const Member& member : *value.as_object()) {
        if (!finite(member.value)) return false;
      }
      return true;
    default: return true;
  }
}

std::optional<std::string> encode(const Json& value) {
  if (!finite(value)) return std::nullopt;
  // Outside strings the compact text holds no "/", so escaping it inside strings escapes every one.
  return to_string_escaping_slashes(value, /*pretty=*/false);
}

std::string of_text(std::string_view canonical) {
  Fnv1a64 hash;
  hash.add_bytes(canonical);
  return fmt::format("{:x}", hash.value());
}

}  // namespace review_fingerprint

ReviewFingerprintObjects ReviewFingerprintObjects::create(const Project& project) {
  return create(project, clips_and_transitions(project));
}

ReviewFingerprintObjects ReviewFingerprintObjects::create(const Project& project, ClipsAndTransitions objects) {
  ReviewFingerprintObjects tables;
  tables.objects = std::move(objects);
  for (const MediaItem& item : project.media) {
    // Items without a look are skipped, so for a repeated media id an empty look does not displace
    // an earlier one.
    if (!item.look.empty()) tables.looks.insert_or_assign(item.id, &item.look);
  }
  return tables;
}

std::optional<std::string> ReviewFingerprintObjects::fingerprint(std::string_view id) const {
  if (const Clip* clip = objects.clip(id)) {
    std::optional<std::string> text = review_fingerprint::encode(JsonCodec<Clip>::write(*clip));
    // The search ends here: a transition with the same id is not tried in place of a clip that
    // cannot be encoded.
    if (!text) return std::nullopt;
    if (const MediaContent* media = clip->content.as_media()) {
      if (const auto look = looks.find(media->mediaID); look != looks.end()) {
        if (std::optional<std::string> look_text =
                review_fingerprint::encode(JsonCodec<std::vector<Effect>>::write(*look->second)))
          text->append(*look_text);
      }
    }
    return review_fingerprint::of_text(*text);
  }
  // Reached only when no clip has the id.
  if (const Transition* transition = objects.transition(id)) {
    const std::optional<std::string> text = review_fingerprint::encode(JsonCodec<Transition>::write(*transition));
    if (!text) return std::nullopt;
    return review_fingerprint::of_text(*text);
  }
  return std::nullopt;
}

}  // namespace corvelin

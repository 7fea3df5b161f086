#pragma once
// A timeline template: a reusable arrangement of clips and transitions whose texts hold "{{key}}"
// placeholders, filled from values when the template goes onto the timeline. The whole document travels
// inside the insertTemplate edit command, so nothing is looked up by name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/model/track.h"
#include "core/model/transition.h"
#include "core/time/time.h"

namespace corvelin {

// One placeholder a user can fill.
struct TemplateField {
  std::string key{};            // the placeholder is "{{" key "}}"
  std::string label{};          // shown to users; a copy of the key when read without one
  std::string default_value{};  // used when no value is given for the key

  friend bool operator==(const TemplateField&, const TemplateField&) = default;
};

// One clip of a template, with the track it goes on.
struct TemplateClip {
  // The clip as it will be placed; its id, start and link group are replaced on insertion.
  Clip clip{};
  // The media item the clip shows, added to a project that has no media at `media_path`.
  std::optional<MediaItem> media{};
  // The media file the clip shows: a project's media item with this exact path is the one used.
  std::optional<std::string> media_path{};
  std::string track{};  // the name of the track the clip goes on
  TrackKind track_kind = TrackKind::video;
  Time offset{};  // the clip's start relative to the template's start

  friend bool operator==(const TemplateClip&, const TemplateClip&) = default;
};

// A transition between the template's clips, which it names by their position in `clips` (counted
// from 0). Positions are checked when the template is inserted, not when it is read.
struct TemplateTransition {
  std::optional<std::int64_t> from{};
  std::optional<std::int64_t> to{};
  std::optional<std::int64_t> sound{};  // a clip on an audio track that sounds with the transition
  Time duration{};                      // the type's usual length when the document gives none
  std::optional<Direction> direction{};
  TransitionType transition_type = TransitionType::dissolve;

  friend bool operator==(const TemplateTransition&, const TemplateTransition&) = default;
};

struct Template {
  std::string id{};    // names the template in messages and in the tag inserted clips carry
  std::string name{};  // display name; a copy of the id when read without one
  Time duration{};     // the span the template covers
  std::vector<TemplateField> fields{};
  std::vector<TemplateClip> clips{};
  std::vector<TemplateTransition> transitions{};

  // The clips with their placeholders filled: the fields' defaults (a later field of a key winning) under
  // the given values, applied key by key in byte order, each on the result of the one before, to text
  // content and to the text parameters of graphics. Everything else is copied unchanged.
  std::vector<TemplateClip> filled(const std::map<std::string, std::string>& values) const;

  friend bool operator==(const Template&, const Template&) = default;
};

template <>
struct JsonCodec<TemplateField> {
  static Result<TemplateField, DecodeError> read(const Json& j);
  static Json write(const TemplateField& field);
};

template <>
struct JsonCodec<TemplateClip> {
  static Result<TemplateClip, DecodeError> read(const Json& j);
  static Json write(const TemplateClip& clip);
};

template <>
struct JsonCodec<TemplateTransition> {
  static Result<TemplateTransition, DecodeError> read(const Json& j);
  static Json write(const TemplateTransition& transition);
};

template <>
struct JsonCodec<Template> {
  static Result<Template, DecodeError> read(const Json& j);
  static Json write(const Template& t);
};

}  // namespace corvelin

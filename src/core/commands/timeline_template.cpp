/*
 * Converts timeline templates between JSON and their C++ form and fills the placeholders in their
 * clips. Each read takes its object apart member by member and returns the first error it meets,
 * so a failure in a nested clip or field ends the read of the whole template. Writing spells out
 * values that reading had defaulted, and leaves out absent optional members. Filling works on a
 * copy of the clips, so one template can be filled again with other values.
 */
#include "core/commands/timeline_template.h"

#include <utility>
#include <variant>

#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<TemplateField, DecodeError> JsonCodec<TemplateField>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  TemplateField f;
  f.key = TRY(o.req<std::string>("key"));
  // The key has to be read before the label, because the fallback copies it: an object holding
  // only the key "title" gets the label "title" as well.
  f.label = TRY(o.get_or<std::string>("label", [&] { return f.key; }));
  f.default_value = TRY(o.get_or<std::string>("defaultValue", std::string()));
  return f;
}

Json JsonCodec<TemplateField>::write(const TemplateField& field) {
  return Json::from(ObjOut().put("key", field.key).put("label", field.label).put("defaultValue", field.default_value));
}

Result<TemplateClip, DecodeError> JsonCodec<TemplateClip>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  TemplateClip c;
  c.media = TRY(o.opt<MediaItem>("media"));
  c.media_path = TRY(o.opt<std::string>("mediaPath"));
  // An explicit path wins over the item's own. This must come before the content check below, so
  // that a clip which carries only a media item also counts as a clip of a named file.
  if (!c.media_path && c.media) c.media_path = c.media->path;
  JSONValue clip = TRY(o.req<JSONValue>("clip"));
  // A clip of a named file may leave its content out: it shows that file, whose id is put in when the
  // template is inserted.
  if (c.media_path) {
    // A clip that is not an object is passed on unchanged, and the decode further down reports it.
    if (JSONObject* object = clip.as_object(); object && !object->find("content")) {
      JSONObject media;
      media.set("mediaID", JSONValue(std::string()));
      JSONObject content;
      content.set("media", JSONValue(std::move(media)));
      object->set("content", JSONValue(std::move(content)));
    }
  }
  c.track = TRY(o.req<std::string>("track"));
  c.track_kind = TRY(o.get_or<TrackKind>("trackKind", TrackKind::video));
  c.offset = TRY(o.get_or<Time>("offset", Time{}));
  // Decoding waits until the content has been put in and the track members are read, so an error
  // in those is reported first. The error gets "clip" in front of its path, as in "clip.content".
  auto decoded = clip.decode<Clip>();
  if (!decoded) return unexpected(std::move(decoded).error().at("clip"));
  c.clip = std::move(decoded).value();
  return c;
}

Json JsonCodec<TemplateClip>::write(const TemplateClip& clip) {
  return Json::from(ObjOut()
                        .put("track", clip.track)
                        .put("trackKind", clip.track_kind)
                        .put("offset", clip.offset)
                        .put("clip", clip.clip)
                        .put_opt("mediaPath", clip.media_path)
                        .put_opt("media", clip.media));
}

Result<TemplateTransition, DecodeError> JsonCodec<TemplateTransition>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  TemplateTransition t;
  t.transition_type = TRY(o.req<TransitionType>("type"));
  t.from = TRY(o.opt<std::int64_t>("from"));
  t.to = TRY(o.opt<std::int64_t>("to"));
  t.direction = TRY(o.opt<Direction>("direction"));
  // The type must already be read, since the fallback length depends on it: fadeToBlack without a
  // duration gets 1.1, cutSlide 0.57.
  t.duration = TRY(o.get_or<Time>("duration", [&] { return transition_type_standard_length(t.transition_type); }));
  t.sound = TRY(o.opt<std::int64_t>("sound"));
  return t;
}

Json JsonCodec<TemplateTransition>::write(const TemplateTransition& transition) {
  return Json::from(ObjOut()
                        .put_opt("from", transition.from)
                        .put_opt("to", transition.to)
                        .put("type", transition.transition_type)
                        .put_opt("direction", transition.direction)
                        .put("duration", transition.duration)
                        .put_opt("sound", transition.sound));
}

Result<Template, DecodeError> JsonCodec<Template>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  Template t;
  t.id = TRY(o.req<std::string>("id"));
  t.name = TRY(o.get_or<std::string>("name", [&] { return t.id; }));
  t.duration = TRY(o.req<Time>("duration"));
  t.fields = TRY(o.get_or<std::vector<TemplateField>>("fields", std::vector<TemplateField>()));
  t.clips = TRY(o.req<std::vector<TemplateClip>>("clips"));
  t.transitions = TRY(o.get_or<std::vector<TemplateTransition>>("transitions", std::vector<TemplateTransition>()));
  return t;
}

Json JsonCodec<Template>::write(const Template& t) {
  ObjOut out;
  out.put("id", t.id).put("name", t.name).put("duration", t.duration).put("fields", t.fields).put("clips", t.clips);
  // An absent list reads back as an empty one, so leaving it out loses nothing. The fields, by
  // contrast, are written even when empty.
  if (!t.transitions.empty()) out.put("transitions", t.transitions);
  return Json::from(std::move(out));
}

namespace {

// Replaces placeholders in place, with one left-to-right pass over the text for each key. The
// search resumes after the placeholder in the old text, so a value that contains its own
// placeholder is put in once and does not loop; only keys later in the map see what it brought in.
void fill(std::string& text, const std::map<std::string, std::string>& fills) {
  for (const auto& [key, value] : fills) {
    const std::string placeholder = "{{" + key + "}}";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size()) {
      out.append(text, from, at - from);
      out += value;
    }
    // A match leaves the position at 4 or more, even for an empty key at the very start of the
    // text, so 0 can only mean that nothing was found.
    if (from == 0) continue;  // no placeholder of this key
    out.append(text, from);
    text = std::move(out);
  }
}

}  // namespace

std::vector<TemplateClip> Template::filled(const std::map<std::string, std::string>& values) const {
  std::map<std::string, std::string> fills;
  // Defaults go in first so that the given values overwrite them. A given key that no field
  // declares is kept too, and fills its placeholder like the others.
  for (const auto& field : fields) fills[field.key] = field.default_value;
  for (const auto& [key, value] : values) fills[key] = value;
  std::vector<TemplateClip> out = clips;
  for (auto& template_clip : out) {
    auto& content = template_clip.clip.content.value;
    if (auto* text = std::get_if<TextContent>(&content)) fill(text->text, fills);
    if (auto* graphic = std::get_if<GraphicContent>(&content))
      for (auto& [key, param] : graphic->props)
        if (auto* string = std::get_if<std::string>(&param.value)) fill(*string, fills);
  }
  return out;
}

}  // namespace corvelin

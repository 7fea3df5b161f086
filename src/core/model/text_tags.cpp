/*
 * Reads and edits kit tags, and moves token references from a clip's JSON style into its tags.
 * Everything rests on the strict tag parser: replacing a tag removes just those that parse, and
 * lifting uses that same replacement so a key ends up with one well-formed tag. Lifting works on
 * raw JSON, before a Clip exists, whereas the final lookup reads the tags of a finished Clip.
 */
#include "core/model/text_tags.h"

#include <algorithm>
#include <utility>

namespace corvelin {

namespace {

constexpr std::string_view kTagPrefix = "kit:";

// The match is exact, including case, so "colour" is not a key.
bool is_text_tag_key(std::string_view key) {
  return std::any_of(kTextTagKeys.begin(), kTextTagKeys.end(), [&](const TextTagKey& k) { return k.key == key; });
}

}  // namespace

std::optional<KitTag> parse_tag(std::string_view tag) {
  if (tag.size() <= 3 || !tag.starts_with(kTagPrefix)) return std::nullopt;
  const std::string_view body = tag.substr(kTagPrefix.size());
  // Splits at the first "=" only. In "kit:color={a.b}={c.d}" the rest is "{a.b}={c.d}", which is
  // no single reference, so the tag is refused.
  const std::size_t equals = body.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = body.substr(0, equals);
  std::optional<std::string> token = text_reference(body.substr(equals + 1));
  if (!token || !is_text_tag_key(key)) return std::nullopt;
  return KitTag{std::string(key), std::move(*token)};
}

void set_text_tag(std::vector<std::string>& tags, std::string_view key, const std::optional<std::string>& token) {
  // Tags are parsed before their key is compared, so "kit:font=bad" survives a change of font.
  std::erase_if(tags, [&](const std::string& t) {
    const std::optional<KitTag> parsed = parse_tag(t);
    return parsed && parsed->key == key;
  });
  // The new tag goes to the end, even when the one it replaces stood first.
  if (token) tags.push_back(tag(key, *token));
}

std::optional<Json> lift_text_references(const Json& clip) {
  const Object* clip_object = clip.as_object();
  if (!clip_object) return std::nullopt;
  // Each step passes null on when the one before found nothing, so the single check at the end
  // covers the whole path. Once style_object is set, the clip, content and text objects are known
  // to exist too, and the rebuild below dereferences them freely.
  const Json* content = clip_object->find("content");
  const Object* content_object = content ? content->as_object() : nullptr;
  const Json* text = content_object ? content_object->find("text") : nullptr;
  const Object* text_object = text ? text->as_object() : nullptr;
  const Json* style = text_object ? text_object->find("style") : nullptr;
  const Object* style_object = style ? style->as_object() : nullptr;
  if (!style_object) return std::nullopt;

  std::vector<KitTag> lifted;
  for (const TextTagKey& k : kTextTagKeys) {
    const Json* v = style_object->find(k.key);
    const auto* s = v ? v->as_string() : nullptr;
    if (!s) continue;
    // Plain strings such as an ordinary font name are not references and stay in the style.
    if (std::optional<std::string> token = text_reference(*s)) lifted.push_back(KitTag{std::string(k.key), *token});
  }
  if (lifted.empty()) return std::nullopt;

  Object reduced_style = *style_object;
  for (const KitTag& t : lifted) reduced_style.erase(t.key);

  std::vector<std::string> tags;
  if (const Json* old_tags = clip_object->find("tags"); old_tags && old_tags->as_array())
    for (const Json& element : *old_tags->as_array())
      if (const auto* s = element.as_string()) tags.push_back(*s);
  // A lifted reference replaces an older tag for the same key, so the style's value wins over the
  // tag list.
  for (const KitTag& t : lifted) set_text_tag(tags, t.key, t.token);

  // Rebuilds from the inside out on copies: style into text, text into content, content into clip.
  // Keys beside the replaced ones are carried along, and the input stays untouched.
  Object new_text = *text_object;
  new_text.set("style", Json(std::move(reduced_style)));
  Object new_content = *content_object;
  new_content.set("text", Json(std::move(new_text)));
  Object new_clip = *clip_object;
  new_clip.set("content", Json(std::move(new_content)));
  Array tag_array;
  tag_array.reserve(tags.size());
  for (std::string& t : tags) tag_array.emplace_back(std::move(t));
  new_clip.set("tags", Json(std::move(tag_array)));
  return Json(std::move(new_clip));
}

// Assigning by key lets later tags overwrite earlier ones: {brand.text} followed by {brand.accent}
// for "color" leaves brand.accent. Tags that do not parse are skipped.
std::map<std::string, std::string> text_references(const Clip& clip) {
  std::map<std::string, std::string> out;
  if (!clip.content.as_text()) return out;
  for (const std::string& t : clip.tags)
    if (std::optional<KitTag> parsed = parse_tag(t)) out[std::move(parsed->key)] = std::move(parsed->token);
  return out;
}

}  // namespace corvelin

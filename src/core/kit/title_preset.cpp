/*
 * Builds a TitlePreset in code from four values, or decodes one from JSON member by member. Each
 * TRY returns at the first failure, so the order of the reads decides which error the caller sees.
 */
#include "core/kit/title_preset.h"

#include "core/json/obj.h"

namespace corvelin {

TitlePreset TitlePreset::create(std::string id, std::string name, std::string summary, TextStyle style) {
  TitlePreset p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.summary = std::move(summary);
  p.style = std::move(style);
  return p;
}

Result<TitlePreset, DecodeError> JsonCodec<TitlePreset>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  TitlePreset p;
  p.id = TRY(o.req<std::string>("id"));
  p.name = TRY(o.req<std::string>("name"));
  p.summary = TRY(o.get_or<std::string>("summary", std::string()));
  p.style = TRY(o.get_or<TextStyle>("style", TextStyle{}));
  p.animationIn = TRY(o.opt<std::string>("animationIn"));
  p.animationOut = TRY(o.opt<std::string>("animationOut"));
  // The fallback is the value p already holds from its member initialiser, which keeps the 0.4 s
  // default in the header alone. The position below does the same.
  p.animationDuration = TRY(o.get_or<Time>("animationDuration", p.animationDuration));
  p.position = TRY(o.get_or<Point>("position", p.position));
  p.highlightColor = TRY(o.opt<RGBA>("highlightColor"));
  p.firstLineScale = TRY(o.opt<double>("firstLineScale"));
  p.firstLineColor = TRY(o.opt<RGBA>("firstLineColor"));
  p.fontAsset = TRY(o.opt<std::string>("fontAsset"));
  p.lineHeight = TRY(o.opt<double>("lineHeight"));
  p.boxPadding = TRY(o.opt<Point>("boxPadding"));
  p.safeMargin = TRY(o.opt<double>("safeMargin"));
  p.pack = TRY(o.opt<std::string>("pack"));
  return p;
}

}  // namespace corvelin

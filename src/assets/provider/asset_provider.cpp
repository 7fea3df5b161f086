/*
 * Supplies the parts of the provider interface that need no service: record factories, the JSON
 * form of a generation request, the snapshot of a provider, and default answers for optional
 * operations. A default either gives an empty or neutral result or refuses with an error that
 * carries the provider's display name. A subclass therefore overrides just what it supports, and
 * callers can use any provider without first asking its type.
 */
#include "assets/provider/asset_provider.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/enum_words.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

ProviderQuery ProviderQuery::create(std::string text) {
  ProviderQuery query;
  query.text = std::move(text);
  return query;
}

GenerationRequest GenerationRequest::create(AssetKind kind, std::string prompt) {
  GenerationRequest request;
  request.kind = kind;
  request.prompt = std::move(prompt);
  return request;
}

// TRY returns the first error at once, so the order of these lines decides which bad field is
// reported: with both "duration" and "variations" of the wrong type, the error is about
// "duration". Ranges aren't checked here, so a "variations" of 0 is read as it stands.
Result<GenerationRequest, DecodeError> JsonCodec<GenerationRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  GenerationRequest r;
  // The fallback is the value the fresh request already holds, which keeps the defaults in one
  // place, the struct's own initialisers.
  r.kind = TRY(o.get_or<AssetKind>("kind", r.kind));
  r.prompt = TRY(o.req<std::string>("prompt"));
  r.duration = TRY(o.opt<double>("duration"));
  r.loop = TRY(o.get_or<bool>("loop", r.loop));
  r.prompt_influence = TRY(o.opt<double>("promptInfluence"));
  r.instrumental = TRY(o.get_or<bool>("instrumental", r.instrumental));
  r.variations = TRY(o.get_or<std::int64_t>("variations", r.variations));
  r.model = TRY(o.opt<std::string>("model"));
  r.negative_prompt = TRY(o.opt<std::string>("negativePrompt"));
  r.aspect_ratio = TRY(o.opt<std::string>("aspectRatio"));
  r.width = TRY(o.opt<std::int64_t>("width"));
  r.height = TRY(o.opt<std::int64_t>("height"));
  r.seed = TRY(o.opt<std::int64_t>("seed"));
  return r;
}

// Keys must be spelled as in read, or a value would not survive the round trip. A field added to
// the request needs a line in both functions.
Json JsonCodec<GenerationRequest>::write(const GenerationRequest& r) {
  return Json::from(ObjOut()
                        .put("kind", r.kind)
                        .put("prompt", r.prompt)
                        .put("loop", r.loop)
                        .put("instrumental", r.instrumental)
                        .put("variations", r.variations)
                        .put_opt("duration", r.duration)
                        .put_opt("promptInfluence", r.prompt_influence)
                        .put_opt("width", r.width)
                        .put_opt("height", r.height)
                        .put_opt("seed", r.seed)
                        .put_opt("model", r.model)
                        .put_opt("negativePrompt", r.negative_prompt)
                        .put_opt("aspectRatio", r.aspect_ratio));
}

FetchedOriginal FetchedOriginal::create(Asset asset, std::filesystem::path file) {
  return FetchedOriginal{std::move(asset), std::move(file), {}};
}

// Asks the provider through its individual methods and never through info(), so a subclass can
// implement info() by calling this without recursing.
ProviderInfo ProviderInfo::of(const AssetProvider& provider) {
  ProviderInfo info;
  info.rules = provider.rules();
  info.id = provider.id();
  info.display_name = provider.display_name();
  for (AssetKind kind : provider.kinds()) info.kinds.emplace_back(word_of(kind));
  // The set is ordered by enum value, not by word, so the words need a sort of their own: video
  // and image come out as "image", "video".
  std::sort(info.kinds.begin(), info.kinds.end());
  info.status = provider.status();
  info.website = provider.website();
  info.capabilities = provider.capabilities();
  return info;
}

std::optional<std::string> AssetProvider::website() const { return std::nullopt; }

// An empty page is a success, so the result alone doesn't tell a provider without search from one
// that found nothing; capabilities() does.
Result<std::vector<Asset>, AssetError> AssetProvider::search(const ProviderQuery&) const {
  return std::vector<Asset>();
}

std::optional<std::string> AssetProvider::preview_url(const Asset& asset) const { return asset.preview_url; }

// display_name() is virtual, so the sentence names the actual provider, as in "Plain stock can't
// find similar assets".
Result<std::vector<Asset>, AssetError> AssetProvider::similar(const Asset&) const {
  return unexpected(AssetError::unsupported(fmt::format("{} can't find similar assets", display_name())));
}

// Refuses without touching the staging folder.
Result<GeneratedTakes, AssetError> AssetProvider::generate(const GenerationRequest&,
                                                           const std::filesystem::path&) const {
  return unexpected(AssetError::unsupported(fmt::format("{} can't generate assets", display_name())));
}

bool AssetProvider::charges() const { return false; }

GenerationRequest AssetProvider::normalise_generation(const GenerationRequest& request) const { return request; }

void AssetProvider::cancel_generation() const {}

// These two stand in for a dynamic_cast: a null pointer means the provider is not of that type.
const ImportFolderProvider* AssetProvider::as_import_folder() const { return nullptr; }

const SharedLibraryProvider* AssetProvider::as_shared_library() const { return nullptr; }

}  // namespace corvelin

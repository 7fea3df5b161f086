/*
 * Turns three built-in tables of emoji, icons and logos into catalogue entries for a library.
 * Emoji and icons are built by their providers' own functions, while logos are put together here
 * by logo_asset. StarterContent::assets joins the groups in table order and then marks each entry,
 * and install_starter_content hands the list to the catalogue with the icon colour from the
 * settings.
 */
#include "assets/library/starter_content.h"

#include <fmt/format.h>
#include <array>
#include <optional>

#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "assets/providers/noto_emoji_provider.h"
#include "assets/providers/svgl_provider.h"
#include "media/io/net/url_text.h"

namespace corvelin {

namespace {

// The code becomes the provider's part of the asset id, so "1f680" gives "noto:1f680". The aliases
// lose their colons when they become tags.
struct StarterEmoji {
  std::string_view code;
  std::vector<std::string> aliases;
  std::string_view category;
};

// The rows hold vectors, so they are built once, at the first call, and handed out by reference
// after that. Their order is kept in the finished list, and the tests count on the rocket being
// first.
const std::vector<StarterEmoji>& starter_emoji() {
  static const std::vector<StarterEmoji> rows = {
      {"1f680", {":rocket:"}, "Travel and places"},
      {"1f525", {":fire:", ":burn:", ":lit:"}, "Smileys and emotions"},
      {"26a1", {":electricity:", ":zap:", ":lightning:"}, "Smileys and emotions"},
      {"2705", {":check-mark:", ":check-mark-green:"}, "Symbols"},
      {"274c", {":cross-mark:", ":x:"}, "Symbols"},
      {"26a0_fe0f", {":warning:"}, "Symbols"},
      {"1f4af", {":100:", ":one-hundred:", ":hundred:", ":points:"}, "Smileys and emotions"},
      {"1f389", {":party-popper:"}, "Smileys and emotions"},
      {"1f973", {":partying-face:"}, "Smileys and emotions"},
      {"1f914", {":thinking-face:"}, "Smileys and emotions"},
      {"1f92f", {":mind-blown:", ":exploding-head:"}, "Smileys and emotions"},
      {"1f440", {":eyes:"}, "Smileys and emotions"},
      {"1f60e", {":sunglasses-face:"}, "Smileys and emotions"},
      {"1f602", {":joy:"}, "Smileys and emotions"},
      {"1f923", {":rofl:"}, "Smileys and emotions"},
      {"1f62d", {":loudly-crying:"}, "Smileys and emotions"},
      {"1f631", {":screaming:"}, "Smileys and emotions"},
      {"1f605", {":grin-sweat:"}, "Smileys and emotions"},
      {"1f643", {":upside-down-face:"}, "Smileys and emotions"},
      {"1f644", {":rolling-eyes:"}, "Smileys and emotions"},
      {"1f609", {":wink:"}, "Smileys and emotions"},
      {"1f60d", {":heart-eyes:"}, "Smileys and emotions"},
      {"1f929", {":star-struck:"}, "Smileys and emotions"},
      {"1f62c", {":grimacing:"}, "Smileys and emotions"},
      {"1f913", {":nerd-face:"}, "Smileys and emotions"},
      {"1fae1", {":salute:"}, "Smileys and emotions"},
      {"1f44d", {":thumbs-up:", ":+1:"}, "Smileys and emotions"},
      {"1f44e", {":thumbs-down:"}, "Smileys and emotions"},
      {"1f44f", {":clap:"}, "Smileys and emotions"},
      {"1f64c", {":raising-hands:", ":hooray:"}, "Smileys and emotions"},
      {"1f4aa", {":muscle:", ":flex:", ":bicep:", ":strong:"}, "Smileys and emotions"},
      {"1f44b", {":wave:"}, "Smileys and emotions"},
      {"1f4a1", {":light-bulb:"}, "Objects"},
      {"1f4a5", {":collision:"}, "Smileys and emotions"},
      {"2728", {":sparkles:"}, "Smileys and emotions"},
      {"1f6a8", {":police-car-light:"}, "Travel and places"},
      {"23f0", {":alarm-clock:"}, "Objects"},
      {"231b", {":hourglass-done:"}, "Objects"},
      {"1f4b8", {":money-with-wings:"}, "Objects"},
      {"1f41b", {":bug:"}, "Animals and nature"},
      {"1f480", {":skull:"}, "Smileys and emotions"},
      {"1f3af", {":direct-hit:", ":target:"}, "Activities and events"},
      {"1f4c8", {":chart-increasing:"}, "Objects"},
  };
  return rows;
}

// Each name is a set prefix, a colon and the icon's name in that set. The prefix must be a key of
// icon_sets(), or assets() leaves the icon out. The size is written out, so a 33rd name doesn't
// compile until it is raised, while a missing one leaves an empty view that is skipped.
constexpr std::array<std::string_view, 32> kIcons = {
    "mdi:check-bold",    "mdi:close-thick",  "mdi:alert",    "mdi:rocket-launch", "mdi:fire",     "mdi:lightning-bolt",
    "mdi:clock-outline", "mdi:timer-sand",   "mdi:database", "mdi:code-braces",   "mdi:console",  "mdi:server",
    "mdi:cloud",         "mdi:api",          "mdi:web",      "mdi:lock",          "mdi:key",      "mdi:shield-check",
    "mdi:bug",           "mdi:cog",          "mdi:account",  "mdi:account-group", "mdi:magnify",  "mdi:arrow-right",
    "mdi:refresh",       "mdi:lightbulb-on", "mdi:star",     "mdi:heart",         "mdi:thumb-up", "mdi:source-branch",
    "mdi:file-code",     "mdi:robot",
};

struct StarterLogo {
  std::string_view title;
  std::string_view slug;
  std::vector<std::string> tags;
  // The background the logo is meant for, which can't be read from the slug: "anthropic_black" is
  // for light ones, and "nextjs_icon_dark" has none given.
  std::optional<std::string_view> variant;
  bool wordmark = false;
};

// Rows may share a title, but the slug goes into the asset's id and has to differ: "openai" and
// "openai_dark" become two assets.
const std::vector<StarterLogo>& starter_logos() {
  static const std::vector<StarterLogo> rows = {
      {"Supabase", "supabase", {"Database", "Software"}, std::nullopt, false},
      {"Supabase", "supabase_wordmark_light", {"Database", "Software"}, "light", true},
      {"Supabase", "supabase_wordmark_dark", {"Database", "Software"}, "dark", true},
      {"React", "react_light", {"Library"}, "light", false},
      {"React", "react_dark", {"Library"}, "dark", false},
      {"Next.js", "nextjs_icon_dark", {"Framework", "Vercel"}, std::nullopt, false},
      {"TypeScript", "typescript", {"Language"}, std::nullopt, false},
      {"OpenAI", "openai", {"AI"}, "light", false},
      {"OpenAI", "openai_dark", {"AI"}, "dark", false},
      {"Anthropic", "anthropic_black", {"AI"}, "light", false},
      {"Anthropic", "anthropic_white", {"AI"}, "dark", false},
      {"Vercel", "vercel", {"Hosting", "Vercel"}, "light", false},
      {"Vercel", "vercel_dark", {"Hosting", "Vercel"}, "dark", false},
      {"GitHub", "github_light", {"Software"}, "light", false},
      {"GitHub", "github_dark", {"Software"}, "dark", false},
  };
  return rows;
}

// Name and tags both grow with the row's optional parts. The slug "supabase_wordmark_dark" gives
// "Supabase wordmark (for dark backgrounds)" and the tags Supabase, logo, Database, Software,
// wordmark, dark, starter.
Asset logo_asset(const StarterLogo& row) {
  std::string name(row.title);
  if (row.wordmark) name += " wordmark";
  if (row.variant) name += fmt::format(" (for {} backgrounds)", *row.variant);
  Asset a = Asset::create(std::string(SVGLProvider::kId), std::string(row.slug), AssetKind::logo, std::move(name));
  a.tags = {std::string(row.title), "logo"};
  a.tags.insert(a.tags.end(), row.tags.begin(), row.tags.end());
  if (row.wordmark) a.tags.emplace_back("wordmark");
  if (row.variant) a.tags.emplace_back(*row.variant);
  a.tags.emplace_back("starter");
  a.summary = fmt::format("{} logo, a trademark of its owner", row.title);
  // Default addresses are the real service's, so the entry gets the same address whatever services
  // base the process was given.
  const std::string file = SVGLProvider::library_file(SVGLAddresses{}, row.slug);
  a.preview_url = net::url_from_string(file);
  a.thumbnail_url = a.preview_url;
  a.has_alpha = true;
  a.licence_class = LicenceClass::noCredit;
  // This replaces the whole map, so a key set earlier would be lost; assets() adds its "starter"
  // mark afterwards.
  a.remote = {{"svg", file}, {"title", std::string(row.title)}};
  return a;
}

}  // namespace

// The key has to match the text before the colon in kIcons. The set's name, author and licence
// show up in an icon's summary, as in "Material Design Icons by Pictogrammers, Apache 2.0".
std::map<std::string, IconifyProviderIconSet> StarterContent::icon_sets() {
  IconifyProviderIconSet mdi;
  mdi.name = "Material Design Icons";
  mdi.author = IconifyProviderIconSetPerson{"Pictogrammers", "https://github.com/Templarian/MaterialDesign"};
  mdi.license = IconifyProviderIconSetLicence{"Apache 2.0", "Apache-2.0",
                                              "https://github.com/Templarian/MaterialDesign/blob/master/LICENSE"};
  mdi.category = "Material";
  mdi.palette = false;
  return {{"mdi", std::move(mdi)}};
}

std::vector<Asset> StarterContent::assets(std::string_view icon_colour) {
  std::vector<Asset> out;
  for (const StarterEmoji& row : starter_emoji())
    out.push_back(NotoEmojiProvider::asset(row.code, row.aliases, {std::string(row.category)}, std::nullopt));
  const auto sets = icon_sets();
  for (std::string_view name : kIcons) {
    const std::size_t colon = name.find(':');
    // A name without a prefix, or with an unknown one, is passed over without an error, so a slip
    // in kIcons shows only as a shorter list.
    if (colon == std::string_view::npos) continue;
    auto set = sets.find(std::string(name.substr(0, colon)));
    if (set == sets.end()) continue;
    // For "mdi:check-bold" the colon is at 3, which splits the name into "mdi" and "check-bold".
    out.push_back(IconifyProvider::asset_with_colour(set->first, name.substr(colon + 1), set->second, icon_colour));
  }
  for (const StarterLogo& row : starter_logos()) out.push_back(logo_asset(row));
  for (Asset& a : out) a.remote["starter"] = "1";
  return out;
}

// The colour is read from the settings at the moment of the call. The entries are merged, so an
// asset that was already fetched keeps its state and files. A catalogue error is passed on as it
// is.
Result<std::vector<Asset>, AssetError> AssetLibrary::install_starter_content() const {
  return catalog_->merge_remote(StarterContent::assets(settings().icon_colour));
}

}  // namespace corvelin

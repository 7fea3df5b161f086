// The library's side of generation: choosing the provider, keeping quotes, spending one before a paid
// generation, and filing each take as a catalogued asset in its own folder.

#include <system_error>

#include <fmt/format.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "assets/library/take_file_move.h"
#include "assets/provider/provider_files.h"

namespace corvelin {
namespace fs = std::filesystem;
namespace {

// Takes the error_code overload so that a failed clean-up neither throws nor replaces the result
// or error the caller is about to return.
void remove_quietly(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

// Made afresh for each call, so a quote passes from quote() to generate_confirmed() through the
// folder and not through memory.
QuoteBook AssetLibrary::quote_book() const { return QuoteBook{root_ / "quotes"}; }

// Without a name, the first provider in the library's order that generates and makes the kind is
// taken. Its status is asked only afterwards, so a blocked first match is an error and the search
// doesn't go on to the next one.
Result<std::shared_ptr<AssetProvider>, AssetError> AssetLibrary::generator(
    const GenerationRequest& request, const std::optional<std::string>& provider_id) const {
  std::shared_ptr<AssetProvider> chosen;
  if (provider_id) {
    chosen = provider(*provider_id);
    if (!chosen) return unexpected(AssetError::not_found(fmt::format("provider {}", *provider_id)));
  } else {
    for (const auto& candidate : providers()) {
      if (candidate->capabilities().generate && candidate->kinds().contains(request.kind)) {
        chosen = candidate;
        break;
      }
    }
    if (!chosen) {
      if (request.kind == AssetKind::music || request.kind == AssetKind::sfx) {
        return unexpected(AssetError::invalid(
            "No asset source in this build makes sound effects or music; generating comes back with "
            "bring-your-own-key providers"));
      }
      return unexpected(
          AssetError::invalid(fmt::format("No asset source in this build makes {}s", word_of(request.kind))));
    }
  }
  // Only a provider asked for by name can fail here; the search above has already required this.
  if (!chosen->capabilities().generate) {
    return unexpected(AssetError::invalid(fmt::format("{} can't generate assets", chosen->display_name())));
  }
  const ProviderStatus status = chosen->status();
  if (provider_blocked(status)) {
    return unexpected(AssetError::unavailable(chosen->display_name(), provider_status_reason(status)));
  }
  return chosen;
}

Result<GenerationQuote, AssetError> AssetLibrary::quote(const GenerationRequest& request,
                                                        const std::optional<std::string>& provider_id) const {
  const auto chosen = TRY(generator(request, provider_id));
  if (!chosen->charges()) {
    return unexpected(AssetError::unsupported(
        fmt::format("{} doesn't charge for a generation; generate directly", chosen->display_name())));
  }
  GenerationQuote quote = TRY(chosen->quote(request));
  // Saved before it is returned: a quote that couldn't be stored is not shown, because spending it
  // later needs the stored copy.
  TRY(quote_book().save(quote));
  return quote;
}

// Passes no confirmation, so it works with providers that don't charge and gives an error for
// those that do.
Result<GenerationResult, AssetError> AssetLibrary::generate(const GenerationRequest& request,
                                                            const std::optional<std::string>& provider_id) const {
  return generate_confirmed(request, provider_id, std::nullopt);
}

Result<GenerationResult, AssetError> AssetLibrary::generate_confirmed(
    const GenerationRequest& asked, const std::optional<std::string>& provider_id,
    const std::optional<QuoteConfirmation>& confirmation) const {
  const auto chosen = TRY(generator(asked, provider_id));
  GenerationRequest request = asked;
  std::optional<std::string> quote_id;
  if (chosen->charges()) {
    if (!confirmation) {
      return unexpected(AssetError::invalid(
          fmt::format("{} charges for every take: ask for a quote first and confirm its price. Nothing was spent.",
                      chosen->display_name())));
    }
    // The quote is matched against the provider's normalised form of the request, not the form the
    // caller typed.
    const GenerationRequest normalised = chosen->normalise_generation(asked);
    // Spending comes before the provider is called, and a refusal returns before anything is
    // generated. From here on the request is the one stored with the quote, so what is made is
    // what was priced. A later failure doesn't put the quote back.
    const GenerationQuote spent = TRY(quote_book().spend(*confirmation, chosen->id(), normalised, clock_()));
    request = spent.request;
    quote_id = spent.id;
  }

  // A new name for each call keeps the takes of simultaneous generations apart. Each way out after
  // this point removes the folder.
  const fs::path staging = root_ / "staging" / new_uuid();
  auto made = chosen->generate(request, staging);
  if (!made) {
    remove_quietly(staging);
    return unexpected(std::move(made).error());
  }

  // The takes of one call share one group. The first take that carries the key decides: with none,
  // "g1" and "g2" on three takes, all three are filed under "g1". A missing or empty value gets a
  // new id.
  std::string group;
  for (const FetchedOriginal& take : made->takes) {
    if (auto found = take.asset.remote.find("group"); found != take.asset.remote.end()) {
      group = found->second;
      break;
    }
  }
  if (group.empty()) group = new_generation_group_id();

  GenerationResult result;
  result.notes = made->failures;
  // Counts takes from 1, including those that fail to normalise, so the number in a note is the
  // take's place in the provider's answer.
  std::int64_t number = 0;
  for (const FetchedOriginal& take : made->takes) {
    ++number;
    Asset asset = take.asset;
    asset.remote["group"] = group;
    if (quote_id) asset.remote["quote"] = *quote_id;
    if (asset.id.empty()) asset.id = Asset::make_id(asset.provider, asset.provider_id);
    const fs::path folder = folder_for(asset);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      remove_quietly(staging);
      return unexpected(AssetError::invalid(ec.message()));
    }
    std::string ext = take.file.extension().string();
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    const fs::path original = folder / fmt::format("original.{}", ext);
    // An error from here to the registration ends the whole call. Takes filed in earlier rounds
    // keep their folders and rows; only staging is removed.
    if (auto moved = move_take_file(take.file, original); !moved) {
      remove_quietly(staging);
      return unexpected(std::move(moved).error());
    }
    asset.state = AssetState::original;
    auto relative = library_folders::relative_folder(root_, folder);
    if (!relative) {
      remove_quietly(staging);
      return unexpected(std::move(relative).error());
    }
    asset.files.folder = *relative;
    asset.files.original = original.filename().string();
    // Registered before finish, so a take that can't be normalised is still in the catalogue with
    // its original.
    if (auto registered = register_asset(asset, *chosen); !registered) {
      remove_quietly(staging);
      return unexpected(std::move(registered).error());
    }
    auto finished = finish(FetchedOriginal::create(asset, original), asset.id, *chosen, folder);
    if (finished) {
      result.assets.push_back(std::move(finished).value());
      continue;
    }
    // Not an error for the call: the take exists and may have been paid for, so it is returned
    // with a note. If take 2 of 3 fails here, the result still holds three assets.
    result.notes.push_back(fmt::format("Take {} is saved as {} but couldn't be normalised: {}", number, asset.id,
                                       finished.error().to_string()));
    auto stored = catalog_->asset(asset.id);
    if (!stored) {
      remove_quietly(staging);
      return unexpected(std::move(stored).error());
    }
    // The stored row is preferred to the local copy, which is used only when the catalogue has no
    // such row.
    result.assets.push_back(*stored ? **stored : asset);
  }
  remove_quietly(staging);
  return result;
}

}  // namespace corvelin

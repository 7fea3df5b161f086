/*
 * Wraps the asset library and key store calls so that each gives a value or a plain error text.
 * run_quote comes first, and the quote it returns is what run_generate later spends. The key steps
 * all go through fal_key with a different KeyChange.
 */
#include "app/library_tabs/generate/generation_steps.h"

#include <utility>

#include "assets/providers/fal/fal_provider.h"

namespace corvelin::app::library_tabs::generate {

namespace {

// Given to both the quote and the spend, so the two name the same provider.
const std::optional<std::string> kFal{std::string(FalProvider::kId)};

std::string text_of(const SecretError& error) { return error.message; }

}  // namespace

Result<GenerationQuote, std::string> run_quote(const std::shared_ptr<AssetLibrary>& library,
                                               const GenerationRequest& request) {
  auto quote = library->quote(request, kFal);
  if (!quote) return unexpected(quote.error().to_string());
  return std::move(quote).value();
}

Result<GenerationResult, std::string> run_generate(const std::shared_ptr<AssetLibrary>& library,
                                                   const GenerationQuote& quote) {
  // Repeats the total and id of the agreed quote. The last field is true just when there is no
  // total: a quote of 0.075 gives false, one without a price true.
  const QuoteConfirmation confirmation{quote.total, quote.id, !quote.total.has_value()};
  auto made = library->generate_confirmed(quote.request, kFal, confirmation);
  if (!made) return unexpected(made.error().to_string());
  return std::move(made).value();
}

Result<AssetPlacement, std::string> run_use(const std::shared_ptr<AssetLibrary>& library, const std::string& id,
                                            const project_folder::ProjectFolder& folder,
                                            const std::string& project_id) {
  // Fetching comes first and a failure returns at once, so use_ isn't called for a take that
  // couldn't be fetched.
  if (auto fetched = library->fetch(id); !fetched) return unexpected(fetched.error().to_string());
  auto placed = library->use_(id, folder, project_id);
  if (!placed) return unexpected(placed.error().to_string());
  return std::move(placed).value();
}

Result<KeyState, std::string> run_key_save(SecretStore& store, std::string_view key) {
  return fal_key(store, KeyChange{KeyChange::Save{std::string(key)}}).transform_error(text_of);
}

Result<KeyState, std::string> run_key_remove(SecretStore& store) {
  return fal_key(store, KeyChange{KeyChange::Remove{}}).transform_error(text_of);
}

FalKeyCheck run_key_check(const std::shared_ptr<AssetLibrary>& library) {
  // The library always holds a store: the memory one in tests, the key store otherwise.
  FalKeyCheck check{fal_key(*library->environment().secrets, KeyChange{KeyChange::Look{}}).transform_error(text_of),
                    std::nullopt};
  // Without a fal provider the note stays empty, and the key state is still returned.
  if (std::shared_ptr<AssetProvider> fal = library->provider(FalProvider::kId)) {
    const ProviderStatus status = fal->status();
    // Other status kinds leave no note, so a message here means a rejected key.
    if (status.kind == ProviderStatus::Kind::KeyRejected) check.note = status.message;
  }
  return check;
}

}  // namespace corvelin::app::library_tabs::generate

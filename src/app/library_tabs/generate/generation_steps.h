#pragma once
// The background steps of a paid generation and of the fal key: each takes a shared handle to the asset
// library (or its key store) and answers a value or the failure's text, applied on the UI thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/generation/generation_quote.h"
#include "assets/keys/stored_key.h"
#include "assets/library/asset_library.h"
#include "assets/library/placement.h"
#include "core/files/project_folder.h"
#include "core/result.h"

namespace corvelin::app::library_tabs::generate {

// fal's price for the request, kept by the library until it is spent.
Result<GenerationQuote, std::string> run_quote(const std::shared_ptr<AssetLibrary>& library,
                                               const GenerationRequest& request);
// Spends the quote the person agreed to, and makes its takes.
Result<GenerationResult, std::string> run_generate(const std::shared_ptr<AssetLibrary>& library,
                                                   const GenerationQuote& quote);
// The take fetched, then brought into the project.
Result<AssetPlacement, std::string> run_use(const std::shared_ptr<AssetLibrary>& library, const std::string& id,
                                            const project_folder::ProjectFolder& folder, const std::string& project_id);

// The key store's answer after the step, or its refusal ("Paste a key first.", "Keys can't be changed in this
// run."). The key itself is never kept, logged or described.
Result<KeyState, std::string> run_key_save(corvelin::SecretStore& store, std::string_view key);
Result<KeyState, std::string> run_key_remove(corvelin::SecretStore& store);

struct FalKeyCheck {
  Result<KeyState, std::string> state;
  std::optional<std::string> note;  // fal's words when the saved key was refused
};
FalKeyCheck run_key_check(const std::shared_ptr<AssetLibrary>& library);

}  // namespace corvelin::app::library_tabs::generate

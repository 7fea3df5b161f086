/*
 * Renders a MediaError in two ways by visiting its variant: as the sentence for users and as a
 * debug form with the variant's name and quoted fields.
 */
#include "media/io/facts/media_error.h"

#include "core/overloaded.h"
#include "core/params/debug_text.h"

namespace corvelin {

// No visitor here takes an unlisted type, so a new alternative in the variant doesn't compile
// until both functions handle it.
std::string MediaError::text() const {
  return std::visit(Overloaded{
                        [](const Unreadable& e) { return fmt::format("Can't read {}: {}", e.file, e.reason); },
                        [](const FileChanged& e) { return fmt::format("{} changed during analysis", e.file); },
                        [](const NotApplicable& e) { return e.message; },
                        [](const Failed& e) { return e.message; },
                    },
                    value);
}

// debug_quoted escapes quotes and newlines, so a message's line break doesn't split the result.
std::string debug_text(const MediaError& error) {
  return std::visit(
      Overloaded{
          [](const MediaError::Unreadable& e) {
            return fmt::format("Unreadable(file: {}, reason: {})", debug_quoted(e.file), debug_quoted(e.reason));
          },
          [](const MediaError::FileChanged& e) { return fmt::format("FileChanged(file: {})", debug_quoted(e.file)); },
          [](const MediaError::NotApplicable& e) {
            return fmt::format("NotApplicable(message: {})", debug_quoted(e.message));
          },
          [](const MediaError::Failed& e) { return fmt::format("Failed(message: {})", debug_quoted(e.message)); },
      },
      error.value);
}

}  // namespace corvelin

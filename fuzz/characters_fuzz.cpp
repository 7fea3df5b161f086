// The asset library's text rules run on names, tags and queries from providers, files and users: on any bytes
// they never crash or read past the text, the characters join back into the text, folding never adds code
// points, and search tokens and word forms are well-formed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/local_matcher.h"
#include "assets/text/characters.h"
#include "core/json/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string joined;
  for (const std::string_view character : characters(text)) {
    if (character.empty()) std::abort();
    joined += character;
  }
  if (joined != text) std::abort();

  if (utf8::code_point_count(diacritic_folded(text)) > utf8::code_point_count(text)) std::abort();

  for (const std::string& token : LocalMatcher::tokens(text))
    if (token.empty() || !utf8::is_valid(token)) std::abort();

  for (const std::string_view e : emoji_in(text))
    if (!is_emoji(e) || e.data() < text.data() || e.data() + e.size() > text.data() + text.size()) std::abort();

  const std::string_view trimmed = trimming_whitespace(text);
  if (trimmed.data() < text.data() || trimmed.data() + trimmed.size() > text.data() + text.size()) std::abort();

  const SearchWordForms forms = SearchWords::forms(text);
  for (const std::string& form : forms.forms)
    if (form == forms.word || characters(form).size() < 2) std::abort();
  return 0;
}

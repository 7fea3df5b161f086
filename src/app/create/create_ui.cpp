#include "app/create/create_ui.h"

#include <string>

#include <utility>

#include "core/json/utf8.h"

namespace corvelin::app::create {

bool busy(const CreateUi& create) {
  return create.placing || create.state == CreateState::quoting || create.state == CreateState::quoted ||
         create.state == CreateState::generating;
}

std::string clipped(std::string_view text) {
  constexpr std::size_t limit = 400;
  std::size_t end = 0;  // the byte after the last character within the limit
  std::size_t space = std::string_view::npos;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && count < limit; ++count) {
    if (text[i] == ' ') space = i;
    (void)utf8::decode_next(text, i);
    end = i;
  }
  if (end >= text.size()) return std::string(text);
  // The character just past the limit may itself be the space to cut at.
  if (text[end] == ' ') space = end;
  return std::string(text.substr(0, space == std::string_view::npos ? end : space));
}

void open_for_proposal(CreateUi& create, GenerationProposal proposal) { create.proposal = std::move(proposal); }

}  // namespace corvelin::app::create

/*
 * Makes key bindings from text and finds those that answer a keystroke, in the order they should
 * be tried. Each application has one keymap, which bindings are appended to; their position there
 * later decides between equals.
 */
#include "ui/input/keymap.h"

#include <fmt/format.h>
#include <algorithm>

#include "ui/core/app.h"

namespace corvelin::ui {

Result<KeyBinding, std::string> KeyBinding::make(std::string_view keystroke, std::unique_ptr<Action> action,
                                                 std::string_view predicate) {
  if (!action) return unexpected(fmt::format("the key binding of \"{}\" has no action", keystroke));
  auto parsed = parse_keystroke(keystroke);
  if (!parsed) return unexpected(std::move(parsed).error());
  // The action becomes shared and const, so copies of a binding refer to the same one.
  KeyBinding binding{std::move(*parsed), std::shared_ptr<const Action>(std::move(action)), std::nullopt};
  // Without a predicate the binding is global and holds in every context.
  if (!predicate.empty()) {
    auto context = KeyContextPredicate::parse(predicate);
    if (!context) return unexpected(std::move(context).error());
    binding.predicate = std::move(*context);
  }
  return binding;
}

void Keymap::add(std::vector<KeyBinding> bindings) {
  bindings_.reserve(bindings_.size() + bindings.size());
  for (KeyBinding& binding : bindings) bindings_.push_back(std::move(binding));
}

std::vector<const KeyBinding*> Keymap::matching(const Keystroke& keystroke,
                                                std::span<const std::string_view> contexts) const {
  struct Candidate {
    int depth;  // of the deepest context the predicate names; -1 for a global binding
    std::size_t order;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    const KeyBinding& binding = bindings_[i];
    if (!keystroke.matches(binding.keystroke)) continue;
    int depth = -1;
    if (binding.predicate) {
      if (!binding.predicate->holds(contexts)) continue;
      // Contexts run from the root inwards, so searching backwards finds the deepest. With Editor
      // then LibraryRail declared, a predicate on Editor gets 0 and one on LibraryRail 1.
      // "!RecordTyping" holds when that name is absent, so it finds nothing and stays at -1 with
      // the global bindings.
      for (std::size_t at = contexts.size(); at-- > 0;) {
        const auto& names = binding.predicate->names();
        if (std::find(names.begin(), names.end(), contexts[at]) != names.end()) {
          depth = static_cast<int>(at);
          break;
        }
      }
    }
    candidates.push_back({depth, i});
  }
  // Deepest first, then the latest added, so a later binding goes before an earlier one of equal
  // depth. No two share an `order`, so the result is fully determined without a stable sort.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.order > b.order;
  });
  std::vector<const KeyBinding*> found;
  found.reserve(candidates.size());
  // These point into `bindings_`, so they must not be used after a later `add`, which may move the
  // storage.
  for (const Candidate& candidate : candidates) found.push_back(&bindings_[candidate.order]);
  return found;
}

Keymap& keymap(App& app) { return app.global<Keymap>(); }

void bind_keys(App& app, std::vector<KeyBinding> bindings) { keymap(app).add(std::move(bindings)); }

}  // namespace corvelin::ui

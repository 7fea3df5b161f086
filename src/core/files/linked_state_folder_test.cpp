/*
 * Runs the state folder check against real folders and links in a scratch folder under the
 * system's temporary one. Each case in a table lays out its own tree, then names the link the
 * refusal must report, or none when the check must pass. The tree is rebuilt for each case, so the
 * cases don't depend on their order.
 */
#include "core/files/linked_state_folder.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(LinkedStateFolder, RefusesEveryLinkThatCarriesTheStateFolderElsewhere) {
  // The process id keeps test processes running at the same time out of each other's trees.
  const fs::path root = fs::temp_directory_path() / ("corvelin-linked-state-" + std::to_string(::getpid()));
  struct Case {
    std::string name;
    fs::path state;                                // below the case's folder
    std::function<void(const fs::path&)> prepare;  // given the case's folder; "outside" exists
    std::string linked;  // the folder named in the refusal, below the case's folder; empty: none
  };
  const auto link = [](const fs::path& at, const fs::path& to) {
    // The link can't be made while its parent is missing; the link's own name must stay free.
    fs::create_directories(at.parent_path());
    fs::create_directory_symlink(to, at);
  };
  const std::vector<Case> cases = {
      {"a folder of its own", "p/.vantle", [](const fs::path& d) { fs::create_directories(d / "p/.vantle/backups"); },
       ""},
      {"not made yet", "p/.vantle", [](const fs::path&) {}, ""},
      {"state folder", "p/.vantle", [&](const fs::path& d) { link(d / "p/.vantle", d / "outside"); }, "p/.vantle"},
      {"backups folder", "p/.vantle",
       [&](const fs::path& d) {
         fs::create_directories(d / "p/.vantle");
         link(d / "p/.vantle/backups", d / "outside");
       },
       "p/.vantle/backups"},
      {"a package's engine folder", "T.scrivala/engine/.state",
       [&](const fs::path& d) { link(d / "T.scrivala/engine", d / "outside"); }, "T.scrivala/engine"},
      // Outside a package the project's own folder is the person's choice: a link to it is theirs.
      {"a linked project folder", "p/.vantle", [&](const fs::path& d) { link(d / "p", d / "outside"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the last case's links as links, without following them; one left at "p/.vantle"
    // would make a later case fail.
    fs::remove_all(root);
    fs::create_directories(root / "outside");
    c.prepare(root);
    const Result<void, IoError> checked = refuse_linked_state_folder(root / c.state);
    if (c.linked.empty()) {
      // The error is read only when the expectation fails, which is when there is one.
      EXPECT_TRUE(checked.has_value()) << checked.error().message;
      continue;
    }
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().code, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    // The whole text is compared, so rewording the refusal means changing it here too.
    EXPECT_EQ(checked.error().message, (root / c.linked).native() +
                                           " is a symbolic link; the project's backups and history are kept only "
                                           "in a folder of its own.");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace corvelin

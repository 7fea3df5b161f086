#include "core/files/remove_tree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/files/testing/scratch_home.h"
#include "core/testing/as_a_person.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::as_a_person;

// A tree whose writer took its own rights away, folder by folder, goes whole; a link out of it is removed,
// and what it points at stays.
TEST(RemoveTree, FoldersTheirOwnerWasLockedOutOfGoWithTheRest) {
  ScratchHome scratch("remove-tree");
  const fs::path tree = scratch.root() / "tree";
  const fs::path outside = scratch.root() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "kept") << "kept";
  const std::optional<std::string> outcome = as_a_person({scratch.root()}, [&] {
    std::string made;
    // Unlistable, unsearchable, unwritable, none at all; and one locked inside another.
    for (const char* name : {"write-search", "read-write", "read-search", "none", "write-search/inner"}) {
      fs::create_directories(tree / name);
      std::ofstream(tree / name / "data") << std::string(4096, 'x');
    }
    fs::create_directory_symlink(outside, tree / "link");
    for (const auto& [name, mode] : {std::pair{"write-search/inner", 0},
                                     {"write-search", 0300},
                                     {"read-write", 0600},
                                     {"read-search", 0500},
                                     {"none", 0}})
      if (::chmod((tree / name).c_str(), static_cast<mode_t>(mode)) != 0) return std::string("chmod failed");
    std::error_code plain;
    fs::remove_all(tree, plain);
    if (!plain) made += "remove_all managed alone; ";
    std::error_code error;
    remove_tree(tree, error);
    if (error) made += "remove_tree: " + error.message();
    if (fs::exists(tree)) made += "the tree stayed";
    return made;
  });
  ASSERT_TRUE(outcome) << "the child couldn't become an ordinary user";
  EXPECT_EQ(*outcome, "");
  EXPECT_TRUE(fs::exists(outside / "kept"));
}

}  // namespace
}  // namespace corvelin

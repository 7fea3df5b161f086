#include "app/shell/key_store_secrets.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/library/settings.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin::app {
namespace {

// Against a throwaway key store on a private session bus (scripts/keyring-session.sh); the ctest entry
// KeyStoreSession.AppSecretsInAThrowawayKeyring runs it there.
TEST(KeyStoreSecrets, KeepsTheTokenAndWritesOnlyWhatChanged) {
  if (!std::getenv("CORVELIN_KEYRING_TEST")) GTEST_SKIP() << "no throwaway key store set up";
  KeyStoreSecrets store;
  EXPECT_EQ(store.secret("remote-access-token"), std::nullopt);
  ASSERT_TRUE(store.set_secret("remote-access-token", "first").has_value());
  ASSERT_TRUE(store.set_secret("remote-access-token", "first").has_value());  // unchanged: not written again
  EXPECT_EQ(KeyStoreSecrets().secret("remote-access-token"), "first");
  ASSERT_TRUE(store.set_secret("remote-access-token", "second").has_value());
  EXPECT_EQ(KeyStoreSecrets().secret("remote-access-token"), "second");
  EXPECT_EQ(KeyStoreSecrets().secret("another-item"), std::nullopt);

  // The settings' token goes to the key store and comes back from it.
  ScratchHome home("key-store-settings");
  Settings settings;
  settings.remoteAccessToken = "from-settings";
  ASSERT_TRUE(Settings::save(settings, home.root(), store).has_value());
  KeyStoreSecrets fresh;
  EXPECT_EQ(Settings::load(home.root(), fresh).remoteAccessToken, "from-settings");
}

TEST(KeyStoreSecretsWithoutAKeyStore, ReadsNothingAndSaysSoWhenStoring) {
  if (std::getenv("CORVELIN_KEYRING_TEST")) GTEST_SKIP() << "a key store is set up";
  ScratchHome home("no-key-store");
  home.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.root() / "no-bus").string());
  home.set("DISPLAY", std::nullopt);
  KeyStoreSecrets store;
  EXPECT_EQ(store.secret("remote-access-token"), std::nullopt);
  auto stored = store.set_secret("remote-access-token", "x");
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), "The key store couldn't be reached.");
}

}  // namespace
}  // namespace corvelin::app

#include "api/host/headless_pool.h"

#include <gtest/gtest.h>

#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"

namespace corvelin {
namespace {

class HeadlessPoolTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    close();  // the pool opens the project itself
  }
};

TEST_F(HeadlessPoolTest, SharesOneServiceAndClosesAfterTheLastUser) {
  HeadlessPool pool;
  auto first = pool.acquire(file_);
  ASSERT_TRUE(first.has_value());
  auto second = pool.acquire(file_);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->get(), second->get());
  EXPECT_TRUE((*first)->headless());
  EXPECT_EQ(pool.users(file_), 2u);
  ASSERT_TRUE((*first)->handle(ServiceOperation::apply, R"({"commands":[{"addTrack":{"kind":"audio"}}]})",
                               CallContext::create("bot")));
  EXPECT_EQ(read_lock(file_)->owner, SessionOwner::cli);

  pool.release(file_);
  EXPECT_TRUE(std::filesystem::exists(lock_url(file_)));
  pool.release(file_);
  pool.release(file_);  // one release too many does nothing
  EXPECT_EQ(pool.users(file_), 0u);
  EXPECT_FALSE(std::filesystem::exists(lock_url(file_)));

  // The final save kept the edit; a later acquire opens a fresh session on it.
  auto again = pool.acquire(file_);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->get(), first->get());
  EXPECT_EQ((*again)->coordinator()->revision(), 2);
  pool.release(file_);

  const auto missing = pool.acquire(dir_ / "missing.vantle");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(pool.users(dir_ / "missing.vantle"), 0u);
}

}  // namespace
}  // namespace corvelin

/*
 * Exercises the quote book against a real scratch folder. The fixture saves quotes made at a fixed
 * instant and the tests pass their own clock to each spend, so expiry needs no waiting; sweeping
 * goes by file times, which the tests set by hand. Refusals are checked by their exact message
 * and, in most tests, by the absence of a marker. The last groups race threads and then forked
 * processes for one quote, and make saving fail.
 */
#include "assets/generation/quote_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "core/testing/quiet_fork.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

// Another kind of error becomes a fixed text, so a comparison fails with something readable
// instead of throwing.
std::string message_of(const AssetError& error) {
  const auto* invalid = std::get_if<AssetError::Invalid>(&error.value);
  return invalid ? invalid->message : std::string("(not Invalid)");
}

class QuoteBookTest : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch{"quote-book"};
  // Two levels that don't exist yet, so the first save also has to create the folders.
  QuoteBook book{scratch.path() / "library" / "quotes"};
  GenerationRequest request = GenerationRequest::create(AssetKind::video, "a lighthouse at dusk");
  Date made{800'000'000};

  // Saves a quote for the fixture's request and returns it as written. The currency is left at its
  // default, which the price messages below expect to be USD. A failed save is an EXPECT because
  // an ASSERT can't be used in a function that returns a value.
  GenerationQuote saved(std::optional<double> total, std::string provider = "fal") {
    GenerationQuote q;
    q.id = GenerationQuote::new_id();
    q.provider = std::move(provider);
    q.model = "fal-ai/clip-model";
    q.model_name = "Clip Model";
    q.kind = AssetKind::video;
    q.takes = 1;
    q.total = total;
    q.request = request;
    q.fingerprint = GenerationQuote::fingerprint_of(request);
    q.made_at = made;
    q.expires_at = Date{made.seconds + GenerationQuote::kLifetimeSeconds};
    auto kept = book.save(q);
    EXPECT_TRUE(kept) << message_of(kept.error());
    return q;
  }

  // Leaves the acceptance of an unknown price off; the test that needs it builds its own
  // confirmation.
  QuoteConfirmation confirm(const GenerationQuote& q, std::optional<double> price) {
    return QuoteConfirmation{price, q.id, false};
  }
  Date in_a_minute() const { return Date{made.seconds + 60}; }
};

TEST_F(QuoteBookTest, FileNamesOnlyQuoteIdsInsideTheFolder) {
  EXPECT_EQ(book.file(GenerationQuote::new_id())->parent_path(), book.folder);
  EXPECT_EQ(book.file("quote-0a1b2c3d"), book.folder / "quote-0a1b2c3d.json");
  // The prefix alone is the shortest ID that passes.
  EXPECT_TRUE(book.file("quote-"));
  EXPECT_TRUE(book.file("quote-" + std::string(26, 'a')));  // 32 bytes
  // Each entry breaks one rule or more: a separator or dot after the prefix, a capital in the
  // prefix, no prefix, five bytes, 33 bytes, an embedded NUL, and bytes outside ASCII. The NUL
  // entry gives its length, 9, because a plain literal would end at "quote-a" and be accepted.
  const std::string bad_ids[] = {"quote-../x",
                                 "quote-a.b",
                                 "quote-a/b",
                                 "Quote-0a1b2c3d",
                                 "0a1b2c3d",
                                 "quote",
                                 "quote-" + std::string(27, 'a'),
                                 std::string("quote-a\0b", 9),
                                 "quote-é"};
  for (const std::string& bad : bad_ids) {
    EXPECT_FALSE(book.file(bad)) << bad;
  }
}

TEST_F(QuoteBookTest, SaveThenReadBackAndRefuseBadIds) {
  const GenerationQuote q = saved(0.5);
  EXPECT_EQ(book.quote(q.id), q);
  EXPECT_FALSE(book.is_spent(q.id));

  // Same contents under an ID that would climb out of the folder, so the ID alone causes the
  // refusal.
  GenerationQuote bad = q;
  bad.id = "quote-../../etc";
  auto refused = book.save(bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(message_of(refused.error()), "quote-../../etc isn't a quote ID");
}

TEST_F(QuoteBookTest, HandEditedOrTruncatedFilesAreNoQuote) {
  const GenerationQuote q = saved(0.5);
  const auto path = *book.file(q.id);
  std::ifstream in(path, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), {});
  // Half of the JSON and the empty file don't parse. The other two parse but aren't a quote: an
  // array, and an object that lacks most fields and has a fractional count.
  for (const std::string& broken : {whole.substr(0, whole.size() / 2), std::string("[]"), std::string(""),
                                    std::string(R"({"id":"quote-x","takes":1.5})")}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << broken;
    EXPECT_FALSE(book.quote(q.id)) << broken;
    auto spent = book.spend(confirm(q, 0.5), "fal", request, in_a_minute());
    ASSERT_FALSE(spent);
    // A damaged file reads as a missing one, so the caller is told to ask for a quote rather than
    // shown a parse error.
    EXPECT_EQ(message_of(spent.error()),
              "There's no quote " + q.id + ". Ask for a quote first (assets_quote) and confirm the price it gives.");
    EXPECT_FALSE(book.is_spent(q.id));
  }
}

// Traces both ways a price can match. 0.13 for 0.123 is 0.007 off and passes on its printed text,
// while 0.10 prints differently and fails. 2.004 for 2.0 is within the half cent, 1.99 is a full
// cent off. A free quote still has to be confirmed, with 0.
TEST_F(QuoteBookTest, ConfirmedPriceMatchesTheShownRoundedUpPrice) {
  const struct {
    double total;
    std::optional<double> confirmed;
    bool spends;
  } cases[] = {
      {0.123, 0.13, true}, {0.123, 0.123, true}, {0.123, 0.10, false}, {0.123, std::nullopt, false},
      {2.0, 2.004, true},  {2.0, 1.99, false},   {0.0, 0.0, true},
  };
  for (const auto& c : cases) {
    // A new quote for each case, since a successful spend uses one up.
    const GenerationQuote q = saved(c.total);
    auto spent = book.spend(confirm(q, c.confirmed), "fal", request, in_a_minute());
    EXPECT_EQ(bool(spent), c.spends) << c.total << " confirmed " << c.confirmed.value_or(-1);
    EXPECT_EQ(book.is_spent(q.id), c.spends);
    if (!c.spends) {
      EXPECT_EQ(message_of(spent.error()), "Confirm the quoted price to spend it: quote " + q.id + " costs " +
                                               money("USD", c.total) + ". Nothing was spent.");
    }
  }
}

TEST_F(QuoteBookTest, UnknownPriceNeedsAcceptance) {
  GenerationQuote q = saved(std::nullopt);
  // A price is no substitute for acceptance: the quote has no total to compare 1.0 with. No reason
  // was stored either, so the message carries the fallback text.
  auto refused = book.spend(confirm(q, 1.0), "fal", request, in_a_minute());
  ASSERT_FALSE(refused);
  EXPECT_EQ(message_of(refused.error()),
            "Quote " + q.id +
                "'s price is unknown (the price list couldn't be read). Spending it needs the person to accept an "
                "unknown price. Nothing was spent.");
  EXPECT_FALSE(book.is_spent(q.id));
  // The same quote now goes through, which also shows that the refusal left it spendable.
  auto spent = book.spend(QuoteConfirmation{std::nullopt, q.id, true}, "fal", request, in_a_minute());
  ASSERT_TRUE(spent) << message_of(spent.error());
  EXPECT_EQ(spent->id, q.id);
}

// The earlier cases break several conditions at once, so the message tells which check comes
// first. The price is right throughout and never the cause.
TEST_F(QuoteBookTest, RefusalsInOrderAndNothingSpent) {
  const GenerationQuote q = saved(0.123);
  GenerationRequest changed = request;
  // The prompt is part of the fingerprint, so this request no longer matches the quote.
  changed.prompt += " in fog";
  const Date expiry = q.expires_at;
  const struct {
    std::string provider;
    const GenerationRequest* request;
    Date now;
    std::string message;
  } cases[] = {
      // Another provider is named before the quote's age or request are looked at.
      {"pixabay", &changed, Date{expiry.seconds + 1}, "Quote " + q.id + " is for fal, not pixabay."},
      {"fal", &changed, expiry,
       "Quote " + q.id + " ran out (quotes last 15 minutes). Ask for a new one; nothing was spent."},
      {"fal", &changed, in_a_minute(),
       "Quote " + q.id +
           " was for a different request (prompt, model, takes or size changed). Ask for a quote for this one; "
           "nothing was spent."},
  };
  for (const auto& c : cases) {
    auto spent = book.spend(confirm(q, 0.13), c.provider, *c.request, c.now);
    ASSERT_FALSE(spent) << c.message;
    EXPECT_EQ(message_of(spent.error()), c.message);
    EXPECT_FALSE(book.is_spent(q.id));
  }
  // A millisecond before expiry is still in time, and three refusals haven't used the quote up.
  EXPECT_TRUE(book.spend(confirm(q, 0.13), "fal", request, Date{expiry.seconds - 0.001}));
}

TEST_F(QuoteBookTest, SpendsOnceEvenWhenRacing) {
  const GenerationQuote q = saved(0.5);
  ASSERT_TRUE(book.spend(confirm(q, 0.5), "fal", request, in_a_minute()));
  // Identical to the first spend, so the marker is the one thing that can refuse it.
  auto again = book.spend(confirm(q, 0.5), "fal", request, in_a_minute());
  ASSERT_FALSE(again);
  EXPECT_EQ(message_of(again.error()), "Quote " + q.id + " has been spent already. Ask for a new quote to make more.");

  // Repeated with fresh quotes because a single round might not make the threads overlap.
  for (int round = 0; round < 20; ++round) {
    const GenerationQuote raced = saved(0.5);
    std::atomic<int> wins{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // The threads spin on the flag until all four exist, so their spends start close together.
    // They capture the round's locals by reference and are joined before the round ends.
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        if (book.spend(confirm(raced, 0.5), "fal", request, in_a_minute())) ++wins;
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wins, 1) << "round " << round;
  }
}

TEST_F(QuoteBookTest, SaveSweepsEntriesOlderThanADay) {
  const GenerationQuote old_quote = saved(0.5);
  ASSERT_TRUE(book.spend(confirm(old_quote, 0.5), "fal", request, in_a_minute()));
  const auto old_file = *book.file(old_quote.id);
  const auto old_marker = std::filesystem::path(old_file).replace_extension("spent");
  // Saved before any file time is changed; otherwise this save's own sweep would take the old pair
  // before the test got to it.
  const auto recent = *book.file(saved(0.5).id);
  const auto now = std::filesystem::file_time_type::clock::now();
  // One hour past the limit for the quote and its marker, one hour short of it for the recent
  // quote.
  std::filesystem::last_write_time(old_file, now - std::chrono::hours(25));
  std::filesystem::last_write_time(old_marker, now - std::chrono::hours(25));
  std::filesystem::last_write_time(recent, now - std::chrono::hours(23));
  // Dated two days ahead and not a readable quote; the sweep goes by time and doesn't look inside.
  const auto future = book.folder / "quote-future.json";
  std::ofstream(future) << "{}";
  std::filesystem::last_write_time(future, now + std::chrono::hours(48));

  // The save under test: its sweep runs over the times set above.
  const GenerationQuote fresh = saved(0.5);
  EXPECT_FALSE(std::filesystem::exists(old_file));
  EXPECT_FALSE(std::filesystem::exists(old_marker));
  EXPECT_TRUE(std::filesystem::exists(recent));
  EXPECT_TRUE(std::filesystem::exists(future));
  EXPECT_TRUE(book.quote(fresh.id));
}

// The book keeps nothing in memory, so processes share it through the folder alone: spenders race for one
// quote while another process saves and sweeps; exactly one spender wins, the sweep takes only the day-old
// entries, and the winner's marker is there for every process to see.
TEST_F(QuoteBookTest, ProcessesShareOneBookThroughItsFolder) {
  const GenerationQuote old_quote = saved(0.5);
  ASSERT_TRUE(book.spend(confirm(old_quote, 0.5), "fal", request, in_a_minute()));
  const auto old_file = *book.file(old_quote.id);
  const auto old_marker = std::filesystem::path(old_file).replace_extension("spent");
  // Backdated by 25 hours, just over the sweep's limit.
  const auto day_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(25);
  std::filesystem::last_write_time(old_file, day_ago);
  std::filesystem::last_write_time(old_marker, day_ago);

  for (int round = 0; round < 5; ++round) {
    const GenerationQuote raced = saved(0.5);
    int start[2];
    // A starting gate: each child blocks until it can read one byte, and the parent writes one per
    // child once all are forked.
    ASSERT_EQ(::pipe(start), 0);
    constexpr int kSpenders = 3;
    std::vector<pid_t> children;
    // Children 0 to 2 spend; number 3, the extra one, saves.
    for (int n = 0; n <= kSpenders; ++n) {
      const pid_t child = testing_support::fork_when_quiet();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(start[1]);
        char go = 0;
        // End of file instead of a byte means the parent gave up; 3 keeps that apart from the
        // other results. Children leave by _exit so they don't run the test program's exit
        // handlers or flush its buffered output a second time.
        if (::read(start[0], &go, 1) != 1) ::_exit(3);
        // Exit status 0 is a won spend and 1 a refused one; the saver uses 2 for a failed save.
        if (n < kSpenders) ::_exit(book.spend(confirm(raced, 0.5), "fal", request, in_a_minute()) ? 0 : 1);
        // The saver: each save sweeps the folder.
        for (int saves = 0; saves < 5; ++saves) {
          GenerationQuote other = raced;
          other.id = GenerationQuote::new_id();
          if (!book.save(other)) ::_exit(2);
        }
        ::_exit(0);
      }
      children.push_back(child);
    }
    ::close(start[0]);
    const std::string go(children.size(), 'g');
    ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    ::close(start[1]);
    int wins = 0;
    // Waiting in fork order lets the index tell spenders from the saver.
    for (std::size_t n = 0; n < children.size(); ++n) {
      int status = 0;
      ASSERT_EQ(::waitpid(children[n], &status, 0), children[n]);
      ASSERT_TRUE(WIFEXITED(status));
      if (n < kSpenders) {
        // A status above 1 is a child that never got to its spend, which mustn't pass for a lost
        // race.
        EXPECT_LE(WEXITSTATUS(status), 1) << "round " << round;
        wins += WEXITSTATUS(status) == 0 ? 1 : 0;
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << ": a save failed";
      }
    }
    EXPECT_EQ(wins, 1) << "round " << round;
    EXPECT_TRUE(book.is_spent(raced.id)) << "round " << round;
    // The winner leaves the quote file in place, and the sweeps spare it because it is new.
    EXPECT_TRUE(book.quote(raced.id)) << "round " << round;
  }
  EXPECT_FALSE(std::filesystem::exists(old_file));
  EXPECT_FALSE(std::filesystem::exists(old_marker));
}

TEST_F(QuoteBookTest, SaveFailsWhenTheFolderCantBeMade) {
  std::filesystem::create_directories(scratch.path() / "library");
  // A plain file where the folder belongs makes creating the directory fail.
  std::ofstream(scratch.path() / "library" / "quotes") << "a file in the way";
  // The remaining fields can stay at their defaults, as saving stops before it writes the quote.
  GenerationQuote q;
  q.id = GenerationQuote::new_id();
  auto kept = book.save(q);
  ASSERT_FALSE(kept);
  // Checks just the beginning, because the rest is the system's own error text.
  EXPECT_EQ(message_of(kept.error()).rfind("Couldn't keep the quote: ", 0), 0u) << message_of(kept.error());
}

}  // namespace
}  // namespace corvelin

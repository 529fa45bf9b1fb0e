#include "pc/terminal/link_pacing.h"

#include <gtest/gtest.h>

#include <deque>

namespace pc::terminal {
namespace {

using Clock = LinkPacing::Clock;
using std::chrono::milliseconds;

constexpr std::size_t QUERY_BYTES = 3;  // CSI c
const Clock::time_point START{};

// A frame of `bytes` and, where the pacing asks for one, the query after it.
// Returns the bytes sent up to and with the query, or 0 when none was asked.
std::uint64_t send_frame(LinkPacing& pacing, std::size_t bytes, Clock::time_point now, std::uint64_t& sent) {
  const bool ask = pacing.should_ask(bytes);
  pacing.sent(bytes + (ask ? QUERY_BYTES : 0));
  sent += bytes + (ask ? QUERY_BYTES : 0);
  if (!ask) return 0;
  pacing.asked(now);
  return sent;
}

// A terminal behind a link of `bytes_per_ms`, read in virtual time: the
// program offers a frame every 16 ms; the terminal reads the bytes in order
// and answers each query as it reads it. On links from 100 kbit/s up, what
// is unread stays within the window and the frame after it, and the frames
// keep going out.
TEST(LinkPacing, UnreadBytesStayWithinTheWindowAndAFrameOnLinksFrom100KbitUp) {
  constexpr std::size_t FRAME = 4200;                                  // an 80x50 screen redrawn whole
  for (const double bytes_per_ms : {12.5, 125.0, 1250.0, 125000.0}) {  // 100 kbit/s to 1 Gbit/s
    LinkPacing pacing;
    std::uint64_t sent = 0;
    double read = 0;
    std::deque<std::uint64_t> queries;  // where each query ends
    int frames = 0;
    std::uint64_t most_unread = 0;
    for (int ms = 0; ms < 20000; ++ms) {
      const Clock::time_point now = START + milliseconds(ms);
      read = std::min(static_cast<double>(sent), read + bytes_per_ms);
      while (!queries.empty() && static_cast<double>(queries.front()) <= read) {
        pacing.answered();
        queries.pop_front();
      }
      if (ms % 16 == 0 && pacing.may_send(now)) {
        if (const std::uint64_t query = send_frame(pacing, FRAME, now, sent)) queries.push_back(query);
        ++frames;
      }
      most_unread = std::max(most_unread, sent - static_cast<std::uint64_t>(read));
      EXPECT_LE(pacing.unread(), sent - static_cast<std::uint64_t>(read) + QUERY_BYTES + FRAME)
          << "the pacing's unread bytes follow what the terminal has read";
    }
    SCOPED_TRACE(testing::Message() << bytes_per_ms << " bytes a ms");
    EXPECT_LE(most_unread, LinkPacing::WINDOW + FRAME + QUERY_BYTES);
    EXPECT_TRUE(pacing.has_answered());
    // All frames where the link carries them (60 a second of 4200 bytes is
    // 252 bytes a ms), else what the link carries.
    const double carried = std::min(1250.0, bytes_per_ms * 20000 / FRAME);
    EXPECT_GE(frames, static_cast<int>(carried * 0.9)) << "frames sent";
  }
}

TEST(LinkPacing, SmallFramesShareAQueryAndNeverWaitForAnAnswerThatCannotCome) {
  LinkPacing pacing;
  std::uint64_t sent = 0;
  EXPECT_NE(send_frame(pacing, 100, START, sent), 0U);  // none waiting: asked
  EXPECT_EQ(send_frame(pacing, 100, START, sent), 0U);  // one waiting, few bytes since: not asked
  EXPECT_EQ(pacing.unanswered(), 1U);
  pacing.answered();
  // The second frame's bytes are not known to be read, and no query is
  // waiting: the next frame goes, and asks.
  EXPECT_EQ(pacing.unread(), 100U);
  EXPECT_TRUE(pacing.may_send(START));
  EXPECT_TRUE(pacing.should_ask(100));
  // Bytes enough since the last query, the frame's own included: asked again
  // though one is waiting.
  EXPECT_NE(send_frame(pacing, 100, START, sent), 0U);
  EXPECT_FALSE(pacing.should_ask(LinkPacing::QUERY_SPACING - 1));
  EXPECT_TRUE(pacing.should_ask(LinkPacing::QUERY_SPACING));
}

TEST(LinkPacing, ATerminalThatDoesNotAnswerHoldsTheFramesBackOnlyUntilTheTimeOut) {
  LinkPacing pacing;
  std::uint64_t sent = 0;
  Clock::time_point now = START;
  while (pacing.may_send(now)) {
    send_frame(pacing, 4000, now, sent);
    now += milliseconds(16);
  }
  EXPECT_GE(pacing.unread(), LinkPacing::WINDOW);
  EXPECT_EQ(pacing.gives_up_at(now), START + LinkPacing::ANSWER_TIMEOUT);
  EXPECT_FALSE(pacing.may_send(START + LinkPacing::ANSWER_TIMEOUT - milliseconds(1)));
  EXPECT_TRUE(pacing.may_send(START + LinkPacing::ANSWER_TIMEOUT));
  // Frames go on, and the queries waiting stay few.
  now = START + LinkPacing::ANSWER_TIMEOUT;
  for (int frame = 0; frame < 1000; ++frame) {
    now += milliseconds(16);
    ASSERT_TRUE(pacing.may_send(now));
    send_frame(pacing, 4000, now, sent);
  }
  EXPECT_EQ(pacing.unanswered(), LinkPacing::MOST_UNANSWERED);
  // Answers that come after all count again: the oldest query's bytes are read.
  pacing.answered();
  EXPECT_TRUE(pacing.has_answered());
  EXPECT_EQ(pacing.unanswered(), LinkPacing::MOST_UNANSWERED - 1);
  // A terminal that has answered is waited for longer.
  EXPECT_EQ(pacing.answer_timeout(), LinkPacing::SLOW_ANSWER_TIMEOUT);
}

TEST(LinkPacing, AnswersDueToTheQueriesAtStartOrNeverAskedSayNothingOfTheFrames) {
  LinkPacing pacing(2);
  std::uint64_t sent = 0;
  pacing.answered();  // before any frame: one of the start's
  while (pacing.may_send(START)) send_frame(pacing, 4000, START, sent);
  const std::uint64_t unread = pacing.unread();
  pacing.answered();  // the start's second
  EXPECT_EQ(pacing.unread(), unread);
  EXPECT_FALSE(pacing.has_answered());
  pacing.answered();  // the first frame's
  EXPECT_EQ(pacing.unread(), unread - 4000 - QUERY_BYTES);
  EXPECT_TRUE(pacing.has_answered());

  // Answered at start: a slow answer is waited for longer from the first frame on.
  EXPECT_EQ(LinkPacing(0, true).answer_timeout(), LinkPacing::SLOW_ANSWER_TIMEOUT);
  EXPECT_EQ(LinkPacing(1).answer_timeout(), LinkPacing::ANSWER_TIMEOUT);

  LinkPacing unasked;
  unasked.sent(5000);
  unasked.answered();  // typed, or another program's: no query was asked
  EXPECT_EQ(unasked.unread(), 5000U);
}

}  // namespace
}  // namespace pc::terminal

// How much of what the front end sent the terminal has not read yet, and
// whether a new frame may go out.
//
// After a frame the front end asks for the primary device attributes (CSI c).
// A terminal reads its input in order and answers (CSI ? ... c) once it has
// read everything before the query, so each answer says how far it has read,
// wherever the bytes waited on the way: the front end's own buffer, the
// kernel's, an SSH link's. Over SSH the local terminal device is sshd's
// pseudo-terminal and its queue says nothing of the link; the answer comes
// from the terminal at the far end.
//
// A new frame goes out only while fewer than WINDOW bytes are unread: on a
// slow link fewer frames, each the newest screen, never a backlog. At
// 1 Mbit/s (125,000 bytes a second) a full window and an 80x50 frame after it
// are read within about 130 ms. Where the link is fast, the answers come back
// within the frame interval and every frame goes out as before.
//
// The queries go out after a frame when none is waiting for its answer, or
// when QUERY_SPACING bytes have gone since the last one, at most
// MOST_UNANSWERED of them at once. A terminal that does not answer does not
// hold the frames back for long: when the oldest query has waited
// ANSWER_TIMEOUT, frames go out again (bounded then only by what the kernel
// takes), and an answer that comes after all counts again. Once the terminal
// has answered (at start or since), a slow answer is waited for longer,
// SLOW_ANSWER_TIMEOUT: on a link of 100 kbit/s the window takes a second to
// read, at 1 Mbit/s a large sixel picture three.
//
// Pure: no terminal is touched; the front end tells it what it sent and what
// came back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc::terminal {

class LinkPacing {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::uint64_t WINDOW = 12 * 1024;
  static constexpr std::uint64_t QUERY_SPACING = 4 * 1024;
  static constexpr std::size_t MOST_UNANSWERED = 16;
  static constexpr auto ANSWER_TIMEOUT = std::chrono::milliseconds(1000);
  static constexpr auto SLOW_ANSWER_TIMEOUT = std::chrono::milliseconds(5000);

  // `late_answers`: the queries asked at start that the terminal has not
  // answered yet; their answers, should they come, come first and say nothing
  // of the frames. `answered`: the terminal has answered a query already.
  explicit LinkPacing(int late_answers = 0, bool answered = false)
      : late_answers_(late_answers), has_answered_(answered) {}

  // `bytes` more are on their way to the terminal, the queries' own included.
  void sent(std::size_t bytes) { sent_ += bytes; }
  // True when a query should follow a frame of `frame_bytes` about to be sent.
  [[nodiscard]] bool should_ask(std::size_t frame_bytes) const;
  // A query went out after the bytes sent so far (its own counted by sent()).
  void asked(Clock::time_point now);
  // The terminal answered a query.
  void answered();

  // True when a new frame may go out now.
  [[nodiscard]] bool may_send(Clock::time_point now) const;
  // When may_send() turns true with no answer: the oldest query's time-out;
  // Clock::time_point::max() when it is true now or only an answer can make it so.
  [[nodiscard]] Clock::time_point gives_up_at(Clock::time_point now) const;

  // Bytes sent that the terminal has not been seen to read.
  [[nodiscard]] std::uint64_t unread() const { return sent_ - read_; }
  // Queries not answered yet.
  [[nodiscard]] std::size_t unanswered() const { return queries_.size(); }
  // True once the terminal has answered a query, at start or of the frames.
  [[nodiscard]] bool has_answered() const { return has_answered_; }
  // How long the oldest query's answer is waited for.
  [[nodiscard]] Clock::duration answer_timeout() const {
    return has_answered_ ? SLOW_ANSWER_TIMEOUT : ANSWER_TIMEOUT;
  }

 private:
  struct Query {
    std::uint64_t after = 0;  // the bytes sent up to and with it
    Clock::time_point when;
  };

  std::uint64_t sent_ = 0;
  std::uint64_t read_ = 0;
  std::deque<Query> queries_;
  int late_answers_;
  bool has_answered_ = false;
};

}  // namespace pc::terminal

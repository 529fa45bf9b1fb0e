#include "pc/terminal/link_pacing.h"

namespace pc::terminal {

bool LinkPacing::should_ask(std::size_t frame_bytes) const {
  if (queries_.size() >= MOST_UNANSWERED) return false;
  return queries_.empty() || sent_ + frame_bytes - queries_.back().after >= QUERY_SPACING;
}

void LinkPacing::asked(Clock::time_point now) {
  queries_.push_back(Query{sent_, now});
}

void LinkPacing::answered() {
  if (late_answers_ > 0) {
    --late_answers_;
    return;
  }
  // More answers than queries: one the front end did not ask (typed, or
  // another program's); it says nothing of the frames.
  if (queries_.empty()) return;
  read_ = queries_.front().after;
  queries_.pop_front();
  has_answered_ = true;
}

bool LinkPacing::may_send(Clock::time_point now) const {
  // With no query on its way no answer can come: the next frame asks one.
  if (queries_.empty() || unread() < WINDOW) return true;
  return now - queries_.front().when >= answer_timeout();
}

LinkPacing::Clock::time_point LinkPacing::gives_up_at(Clock::time_point now) const {
  if (may_send(now)) return Clock::time_point::max();
  return queries_.front().when + answer_timeout();
}

}  // namespace pc::terminal

// The terminal front end: the emulated screen drawn in the terminal the
// program runs in, and the terminal's keys typed into the emulated keyboard.
//
// Its parts: terminal_modes (termios, signals, restoring), capabilities (what
// the terminal can show), emulated_screen (the machine's screen as cells),
// screen_writer (cells as the fewest bytes), pixel_output (mode 13h),
// escape_sequences (every sequence sent), key_decoder (bytes as BIOS keys),
// link_pacing (what the terminal has not read yet); its turns are paced by
// the host's turn pacer (pc/host/front_end/turn_pacer.h).
//
// Frames: at most one every 16 ms in text (and block symbols), one every 100 ms
// for sixel and kitty pictures, whose frames are large; each is built from the
// machine and sent only where it differs from the last one. The screen is
// drawn in the terminal's normal screen, centred, black all around it, so the
// last emulated screen stays in place when the program ends; the shell's
// lines before it are scrolled up into the terminal's history at start.
//
// Output: the writes never wait. What the kernel does not take waits in the
// front end's own buffer, and no new frame is built until that buffer is
// empty, the kernel's queue short (a serial line's; a pseudo-terminal's says
// nothing) and the terminal's answers say that it has read nearly all the
// rest (link_pacing.h). So a slow link gets fewer frames, each the newest
// screen, and a key or Ctrl+C shows its effect after little more than a
// frame. The last frame goes out whole when the program ends, and the
// answers still on their way are read before the terminal is given back, so
// that none reaches the shell.
#include "pc/terminal/terminal_front_end.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/front_end/front_end.h"
#include "pc/host/front_end/turn_pacer.h"
#include "pc/host/keys/keyboard.h"
#include "pc/host/run/exit_status.h"
#include "pc/host/run/settings.h"
#include "pc/machine/machine.h"
#include "pc/terminal/block_picture.h"
#include "pc/terminal/capabilities.h"
#include "pc/terminal/emulated_screen.h"
#include "pc/terminal/escape_sequences.h"
#include "pc/terminal/key_decoder.h"
#include "pc/terminal/link_pacing.h"
#include "pc/terminal/pixel_output.h"
#include "pc/terminal/screen_writer.h"
#include "pc/terminal/terminal_modes.h"
#include "pc/terminal/terminfo.h"

namespace pc {
namespace {

using terminal::GraphicsForm;
using Clock = std::chrono::steady_clock;

constexpr auto TEXT_FRAME_INTERVAL = std::chrono::microseconds(16667);
constexpr auto PICTURE_FRAME_INTERVAL = std::chrono::milliseconds(100);
constexpr auto INPUT_INTERVAL = std::chrono::milliseconds(2);
// How often turn() looks at the clock (turn_pacer.h).
constexpr auto LOOK_INTERVAL = std::chrono::milliseconds(1);
// A lone Esc is the Esc key when nothing follows it within this time.
constexpr auto ESCAPE_TIMEOUT = std::chrono::milliseconds(10);
// An answer's start (CSI ?) waits longer for its end: a link may split it.
constexpr auto ANSWER_END_TIMEOUT = std::chrono::milliseconds(500);
// How long the terminal (and tmux) get to answer the queries at start, in all.
constexpr auto QUERY_TIME = std::chrono::milliseconds(300);
constexpr int TMUX_QUERY_MS = 100;
// How long the end waits for the answers to the frames' queries.
constexpr auto LAST_ANSWERS_TIME = terminal::LinkPacing::ANSWER_TIMEOUT;
// The kernel's output queue (TIOCOUTQ) of a serial line shorter than this
// has nearly drained; a pseudo-terminal's is always empty, its bytes being
// in the reader's buffer at once. A frame it holds back is tried again after
// KERNEL_QUEUE_RETRY.
constexpr int KERNEL_QUEUE_SHORT = 1024;
constexpr auto KERNEL_QUEUE_RETRY = std::chrono::milliseconds(10);
// When the terminal does not tell its cell size: small enough that a sixel
// picture sized by it fits on most terminals.
constexpr int ASSUMED_CELL_WIDTH = 8;
constexpr int ASSUMED_CELL_HEIGHT = 16;
// When the terminal does not tell how large a sixel image it takes: the
// VT340's own screen, 800x480, which no sixel terminal refuses (xterm's
// default limit is 1000x1000): a 640x480 picture.
constexpr terminal::PixelLimit ASSUMED_SIXEL_LIMIT{800, 480};
// Colour registers when the terminal does not say: what every sixel terminal
// of colour takes (xterm as a VT340 has 1024).
constexpr int ASSUMED_COLOUR_REGISTERS = 256;
constexpr std::size_t PICTURE_BYTES = terminal::PICTURE_WIDTH * terminal::PICTURE_HEIGHT;

// The largest sixel image the terminal allows, as it says, else its current
// sixel area, else one every sixel terminal takes.
terminal::PixelLimit sixel_limit(const terminal::TerminalAnswers& answers) {
  if (answers.largest_sixel_width > 0) return {answers.largest_sixel_width, answers.largest_sixel_height};
  if (answers.sixel_width > 0) return {answers.sixel_width, answers.sixel_height};
  return ASSUMED_SIXEL_LIMIT;
}

struct Setup {
  std::unique_ptr<terminal::TerminalModes> modes;
  terminal::ColourDepth depth = terminal::ColourDepth::truecolour;
  bool erases_in_colour = true;  // erased blanks take the background colour
  GraphicsForm form = GraphicsForm::blocks;
  bool passthrough = false;  // pictures wrapped for tmux
  terminal::TerminalAnswers answers;
  std::string typed;     // keys typed while the terminal was asked
  int late_answers = 0;  // device attributes queries it has not answered yet
};

class TerminalFrontEnd final : public PacedFrontEnd {
 public:
  explicit TerminalFrontEnd(Setup setup)
      : PacedFrontEnd(LOOK_INTERVAL),
        modes_(std::move(setup.modes)),
        depth_(setup.depth),
        writer_(setup.depth, setup.erases_in_colour),
        form_(setup.form),
        passthrough_(setup.passthrough),
        answers_(setup.answers),
        typed_at_start_(std::move(setup.typed)),
        pacing_(setup.late_answers, setup.answers.device_attributes > 0) {
    follow_terminal_size();
    first_size_ = size_;
    // The shell's lines go up into the history; the screen starts blank.
    std::string start;
    terminal::append_cursor_position(start, size_.rows, 1);
    start.append(static_cast<std::size_t>(size_.rows), '\n');
    send(start);
    started_ = Clock::now();
  }

  // Until the terminal is gone (its window closed with SIGHUP ignored).
  [[nodiscard]] bool delivers_keys() const override { return !terminal_gone_; }

  void wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline,
                  int watched_fd) override;
  void leave(const Machine& machine, int exit_code) override;
  // The terminal's bell stands for the PC speaker; BEL moves nothing on the screen.
  void beep() override {
    if (terminal_gone_) return;
    std::string bell;
    terminal::append_bell(bell);
    send(bell);
  }

 private:
  Clock::time_point look(const Machine& machine, const Keyboard& keyboard, Clock::time_point now) override;
  bool gather_input(const Keyboard& keyboard, Clock::time_point now);
  // `ask`: a query may follow the frame (not after the last one).
  void present(const Machine& machine, Clock::time_point now, bool ask = true);
  // True when a new frame may go out: the last one has been taken.
  [[nodiscard]] bool may_present(Clock::time_point now) const;
  [[nodiscard]] bool kernel_queue_short() const;
  [[nodiscard]] Clock::duration escape_timeout() const {
    return decoder_.pending_answer() ? Clock::duration(ANSWER_END_TIMEOUT) : Clock::duration(ESCAPE_TIMEOUT);
  }
  // `bytes` after those still unsent; as much as the terminal takes now goes.
  void send(std::string_view bytes);
  void send_some();
  // Everything unsent, waiting while the terminal is busy.
  void send_everything();
  // Reads the answers still due to the frames' queries, for a while at most.
  void read_last_answers();
  void draw_picture(const Machine& machine, std::string& out);
  void append_graphics(std::string_view sequences, std::string& out) const;
  void follow_terminal_size();
  [[nodiscard]] terminal::TerminalPlace host_cursor_place() const;
  // The modes' reset with the last frame's way back: the line that says the
  // terminal is smaller painted black, the host cursor's place, and the
  // terminal's size from before when the program grew it.
  [[nodiscard]] std::string way_back() const;

  std::unique_ptr<terminal::TerminalModes> modes_;
  terminal::ColourDepth depth_;  // the colours the pictures in cells are chosen in
  terminal::ScreenWriter writer_;
  terminal::KeyDecoder decoder_;
  GraphicsForm form_;
  bool passthrough_;
  terminal::TerminalAnswers answers_;
  std::string typed_at_start_;
  terminal::LinkPacing pacing_;
  std::string unsent_;  // bytes the terminal did not take yet, in order
  terminal::TerminalModes::Size size_;
  terminal::TerminalModes::Size first_size_;  // the terminal's size at start
  int cell_width_ = ASSUMED_CELL_WIDTH;
  int cell_height_ = ASSUMED_CELL_HEIGHT;

  Clock::time_point started_;
  Clock::time_point next_frame_{};
  Clock::time_point next_input_{};
  Clock::time_point last_input_{};
  bool frame_waiting_ = false;  // the screen may have changed since the last frame
  bool blinking_ = false;       // blinking characters are on screen
  bool in_picture_ = false;     // the last frame was mode 13h
  bool terminal_gone_ = false;  // reading it gave end of file or an error

  // Pictures (sixel, kitty): what the last one showed.
  bool picture_shown_ = false;
  std::vector<std::uint8_t> shown_pixels_ = std::vector<std::uint8_t>(PICTURE_BYTES);
  std::array<Rgb666, DAC_REGISTERS> shown_dac_{};
  terminal::PicturePlacement placement_;

  terminal::TextFrame frame_;
  std::vector<terminal::KeyEvent> keys_;
  std::string out_;
};

void TerminalFrontEnd::follow_terminal_size() {
  size_ = modes_->size();
  writer_.set_terminal_size(size_.columns, size_.rows);
  if (size_.pixel_width > 0 && size_.pixel_height > 0) {
    cell_width_ = std::max(1, size_.pixel_width / size_.columns);
    cell_height_ = std::max(1, size_.pixel_height / size_.rows);
  } else if (answers_.cell_width > 0 && answers_.cell_height > 0) {
    cell_width_ = answers_.cell_width;
    cell_height_ = answers_.cell_height;
  }
  placement_ = terminal::place_picture(
      form_ == GraphicsForm::sixel ? terminal::PixelForm::sixel : terminal::PixelForm::kitty, size_.columns,
      size_.rows, cell_width_, cell_height_, sixel_limit(answers_));
  picture_shown_ = false;
  frame_waiting_ = true;
}

// Keys, Ctrl-Break and the signals' news; true when a key or Ctrl-Break was delivered.
bool TerminalFrontEnd::gather_input(const Keyboard& keyboard, Clock::time_point now) {
  bool delivered = false;
  const terminal::SignalEvents events = modes_->take_signal_events();
  if (events.resized) follow_terminal_size();
  if (events.resumed) {
    // Back from a stop (Ctrl+Z, SIGSTOP): the terminal's modes were taken again by the handler;
    // the screen modes and everything on the screen are sent again.
    send(terminal::screen_modes());
    follow_terminal_size();
    writer_.forget();
    // The answers due were read at the stop, or reached the shell: none is waited for.
    pacing_ = terminal::LinkPacing(0, pacing_.has_answered());
    modes_->set_answers_due(0);
  }
  if (events.interrupted) {
    keyboard.deliver_break();
    delivered = true;
  }
  if (!typed_at_start_.empty()) {
    decoder_.feed(typed_at_start_, keys_);
    typed_at_start_.clear();
    last_input_ = now;
  }
  send_some();
  char buffer[4096];
  while (!terminal_gone_) {
    const ssize_t got = read(modes_->fd(), buffer, sizeof buffer);
    if (got > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), keys_);
      last_input_ = now;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 || errno != EAGAIN) terminal_gone_ = true;
    break;
  }
  // Its window closed with SIGHUP ignored: a hang-up all the same.
  if (terminal_gone_) end_run(EXIT_HANG_UP, "the terminal is gone");
  if (decoder_.pending() && now - last_input_ >= escape_timeout()) decoder_.expire(keys_);
  for (const terminal::KeyEvent& key : keys_) {
    if (key.kind == terminal::KeyEvent::Kind::device_attributes) {
      pacing_.answered();
      modes_->set_answers_due(static_cast<int>(pacing_.unanswered()));
      continue;
    }
    if (key.kind == terminal::KeyEvent::Kind::ctrl_break) {
      keyboard.deliver_break();
    } else {
      keyboard.deliver_key(key.key);
    }
    delivered = true;
  }
  keys_.clear();
  next_input_ = now + INPUT_INTERVAL;
  return delivered;
}

Clock::time_point TerminalFrontEnd::look(const Machine& machine, const Keyboard& keyboard,
                                         Clock::time_point now) {
  if (now >= next_input_) gather_input(keyboard, now);
  if (now >= next_frame_ && may_present(now)) present(machine, now);
  // A frame held for the link goes out once the terminal has taken the last:
  // its answers and the unsent bytes are seen to at the input's next look.
  if (now >= next_frame_) return next_input_;
  return std::min(next_input_, next_frame_);
}

bool TerminalFrontEnd::kernel_queue_short() const {
  int queued = 0;
  return ioctl(modes_->fd(), TIOCOUTQ, &queued) != 0 || queued < KERNEL_QUEUE_SHORT;
}

bool TerminalFrontEnd::may_present(Clock::time_point now) const {
  return unsent_.empty() && pacing_.may_send(now) && kernel_queue_short();
}

void TerminalFrontEnd::send(std::string_view bytes) {
  pacing_.sent(bytes.size());
  unsent_ += bytes;
  send_some();
}

void TerminalFrontEnd::send_some() {
  // Not while stopped: a job in the background that writes may be stopped again.
  if (unsent_.empty() || modes_->suspended()) return;
  std::size_t taken = 0;
  while (taken < unsent_.size()) {
    const ssize_t written = write(modes_->fd(), unsent_.data() + taken, unsent_.size() - taken);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN: the rest waits. Any other error: the terminal is gone, as its read will say.
      if (written < 0 && errno != EAGAIN) taken = unsent_.size();
      break;
    }
  }
  unsent_.erase(0, taken);
}

void TerminalFrontEnd::send_everything() {
  terminal::write_all(modes_->fd(), unsent_);
  unsent_.clear();
}

void TerminalFrontEnd::read_last_answers() {
  const Clock::time_point end = Clock::now() + LAST_ANSWERS_TIME;
  char buffer[512];
  while (pacing_.has_answered() && !terminal_gone_ && pacing_.unanswered() > 0) {
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    pollfd wait{modes_->fd(), POLLIN, 0};
    const int ready = poll_until(&wait, 1, end);
    if (ready <= 0) continue;
    const ssize_t got = read(modes_->fd(), buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    if (got < 0) continue;
    // Keys typed now come after the program's end: only the answers count.
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), keys_);
    for (const terminal::KeyEvent& key : keys_) {
      if (key.kind == terminal::KeyEvent::Kind::device_attributes) pacing_.answered();
    }
    keys_.clear();
  }
}

terminal::TerminalPlace TerminalFrontEnd::host_cursor_place() const {
  // In text the emulated cursor's place; below the picture in mode 13h.
  terminal::TerminalPlace place = writer_.cursor_place();
  if (in_picture_) {
    place = {form_ == GraphicsForm::blocks ? writer_.rows_used() + 1 : placement_.row_below + 1, 1};
  }
  place.row = std::clamp(place.row, 1, size_.rows);
  place.column = std::clamp(place.column, 1, size_.columns);
  return place;
}

// Sixel and kitty sequences, wrapped for tmux's passthrough when needed.
void TerminalFrontEnd::append_graphics(std::string_view sequences, std::string& out) const {
  if (passthrough_) {
    terminal::append_tmux_passthrough(out, sequences);
  } else {
    out += sequences;
  }
}

void TerminalFrontEnd::draw_picture(const Machine& machine, std::string& out) {
  const bool same = picture_shown_ &&
                    std::equal(shown_pixels_.begin(), shown_pixels_.end(), machine.graphics_memory.begin()) &&
                    shown_dac_ == machine.dac;
  if (same) return;
  std::copy_n(machine.graphics_memory.begin(), PICTURE_BYTES, shown_pixels_.begin());
  shown_dac_ = machine.dac;
  const terminal::Picture picture{shown_pixels_.data(), &shown_dac_};

  terminal::append_mode_set(out, terminal::PrivateMode::synchronized_output);
  if (!picture_shown_) {
    // From text: cursor hidden, the screen erased in black, the picture's border.
    terminal::append_mode_reset(out, terminal::PrivateMode::cursor_shown);
    writer_.append_black_screen(out);
    writer_.forget();
  }
  std::string sequence;
  if (form_ == GraphicsForm::sixel) {
    // From the picture's first cell; CSI ? 8452 h leaves the cursor beside
    // the picture rather than under it, where it might scroll the screen.
    terminal::append_cursor_position(out, placement_.row + 1, placement_.column + 1);
    terminal::append_mode_set(sequence, terminal::PrivateMode::sixel_cursor_beside);
    terminal::append_sixel(
        picture, placement_,
        answers_.colour_registers > 0 ? answers_.colour_registers : ASSUMED_COLOUR_REGISTERS, sequence);
    terminal::append_mode_reset(sequence, terminal::PrivateMode::sixel_cursor_beside);
  } else {
    terminal::append_cursor_position(out, placement_.row + 1, placement_.column + 1);
    terminal::append_kitty(picture, placement_, sequence);
  }
  append_graphics(sequence, out);
  terminal::append_mode_reset(out, terminal::PrivateMode::synchronized_output);
  picture_shown_ = true;
}

void TerminalFrontEnd::present(const Machine& machine, Clock::time_point now, bool ask) {
  if (modes_->suspended()) return;  // after Ctrl+Z and bg: the terminal is the shell's
  out_.clear();
  const bool picture = !in_text_mode(machine);
  if (!picture && in_picture_ && picture_shown_ && form_ == GraphicsForm::kitty) {
    std::string sequence;
    terminal::append_kitty_delete(sequence);
    append_graphics(sequence, out_);
  }
  if (!picture || form_ == GraphicsForm::blocks) {
    if (picture) {
      const terminal::Picture shown{machine.graphics_memory.data(), &machine.dac};
      const double aspect = static_cast<double>(cell_height_) / cell_width_;
      terminal::block_frame(shown, size_.columns, size_.rows, aspect, depth_, frame_);
      blinking_ = false;
    } else {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_);
      blinking_ = terminal::read_text_screen(
          machine, blink_phase_at(static_cast<std::uint64_t>(elapsed.count())), frame_);
    }
    picture_shown_ = false;
    writer_.draw(frame_, out_);
    next_frame_ = now + TEXT_FRAME_INTERVAL;
  } else {
    draw_picture(machine, out_);
    blinking_ = false;
    next_frame_ = now + PICTURE_FRAME_INTERVAL;
  }
  in_picture_ = picture;
  frame_waiting_ = false;
  if (!out_.empty()) {
    // The way back for this frame is in place before the frame goes out: a
    // Ctrl+Z or an ending signal that comes while the write waits on a busy
    // terminal then erases the line the frame shows, not the last frame's.
    modes_->set_reset(way_back());
    const bool asking = ask && pacing_.should_ask(out_.size());
    if (asking) terminal::append_device_attributes_query(out_);
    send(out_);
    if (asking) {
      pacing_.asked(now);
      modes_->set_answers_due(static_cast<int>(pacing_.unanswered()));
    }
  }
}

void TerminalFrontEnd::wait_until(const Machine& machine, const Keyboard& keyboard, Deadline deadline,
                                  int watched_fd) {
  pace_after_wait();
  // The program has changed the screen since the last frame, likely: a frame
  // falls due within the wait (a fade's steps are drawn while it pauses).
  frame_waiting_ = true;
  for (;;) {
    Clock::time_point now = Clock::now();
    if (gather_input(keyboard, now)) return;
    const bool frame_due = (frame_waiting_ || blinking_) && now >= next_frame_;
    const bool held = frame_due && !may_present(now);
    if (frame_due && !held) present(machine, now);
    if (now >= deadline) return;

    Clock::time_point wake = deadline;
    if (held) {
      // Until the unsent bytes can go (POLLOUT below), an answer comes (POLLIN),
      // the answer's time-out, or a serial line's queue has room.
      wake = std::min(wake, pacing_.gives_up_at(now));
      if (unsent_.empty() && pacing_.may_send(now)) wake = std::min(wake, now + KERNEL_QUEUE_RETRY);
    } else if (frame_waiting_) {
      wake = std::min(wake, next_frame_);
    }
    if (blinking_) {
      const auto elapsed = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count());
      wake = std::min(wake, now + std::chrono::milliseconds(terminal::ms_to_next_blink_change(elapsed)));
    }
    if (decoder_.pending()) wake = std::min(wake, last_input_ + escape_timeout());

    const auto terminal_events = static_cast<short>(unsent_.empty() ? POLLIN : POLLIN | POLLOUT);
    pollfd waits[4] = {{modes_->fd(), terminal_events, 0},
                       {modes_->signal_fd(), POLLIN, 0},
                       {host_signal_fd(), POLLIN, 0},
                       {watched_fd, POLLIN, 0}};
    const int ready = poll_until(waits, 4, wake);
    if (ready > 0 && (waits[1].revents & POLLIN) != 0) modes_->drain_signal_pipe();
    if (waits[2].revents != 0 || waits[3].revents != 0) {
      // The host has news for the run. The terminal's own bytes are keys
      // first, even when the watched file is the terminal too (/dev/tty).
      gather_input(keyboard, Clock::now());
      return;
    }
    // A hang-up shows as POLLHUP: the next read() says end of file.
  }
}

void TerminalFrontEnd::leave(const Machine& machine, int) {
  present(machine, Clock::now(), false);
  // Stopped and sent on in the background, the terminal is the shell's already.
  if (!modes_->suspended()) {
    send_everything();
    read_last_answers();
  }
  modes_->give_back(way_back());
}

std::string TerminalFrontEnd::way_back() const {
  const terminal::TerminalPlace place = host_cursor_place();
  // Grown as asked (it is at least that size now): back to the size it had.
  std::string size_back;
  const bool grown = writer_.grown_rows() > 0 && size_.rows >= writer_.grown_rows() &&
                     size_.columns >= writer_.grown_columns() &&
                     (size_.rows != first_size_.rows || size_.columns != first_size_.columns);
  if (grown) terminal::append_resize_request(size_back, first_size_.rows, first_size_.columns);
  return terminal::reset_bytes(place.row, place.column,
                               in_picture_ ? std::string() : writer_.message_repaint(), size_back);
}

Setup ask_the_terminal(const Settings& settings, std::unique_ptr<terminal::TerminalModes> modes) {
  Setup setup;
  const Clock::time_point end = Clock::now() + QUERY_TIME;
  const auto time_left = [end] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::max<std::int64_t>(left, 0));
  };
  terminal::AnswerReader reader;
  int asked = 0;  // device attributes queries: one a round
  const terminal::TmuxFacts tmux = terminal::ask_tmux(TMUX_QUERY_MS);
  if (settings.terminal_graphics == TerminalGraphics::automatic) {
    terminal::ask_terminal(modes->fd(),
                           terminal::graphics_query(terminal::may_ask_kitty(tmux, host_environment)),
                           time_left(), reader);
    ++asked;
  }
  setup.form = terminal::choose_graphics(settings.terminal_graphics, reader.answers(), tmux);
  if (setup.form == GraphicsForm::sixel && !terminal::needs_passthrough(setup.form, reader.answers(), tmux)) {
    terminal::ask_terminal(modes->fd(), terminal::sixel_query(false), time_left(), reader);
    ++asked;
    const int registers = reader.answers().colour_registers;
    if (registers > 0 && registers < 256) {
      terminal::ask_terminal(modes->fd(), terminal::sixel_query(true), time_left(), reader);
      ++asked;
      setup.form = terminal::choose_graphics(settings.terminal_graphics, reader.answers(), tmux);
    }
  }
  reader.finish();
  setup.answers = reader.answers();
  setup.typed = reader.take_typed();
  setup.late_answers = std::max(asked - setup.answers.device_attributes, 0);
  setup.passthrough = terminal::needs_passthrough(setup.form, setup.answers, tmux);
  setup.depth = terminal::choose_colour_depth(settings.terminal_colours, host_environment);
  setup.erases_in_colour = terminal::erases_in_background_colour(
      host_environment, terminal::terminfo_back_colour_erase(host_environment));
  setup.modes = std::move(modes);
  return setup;
}

}  // namespace

std::unique_ptr<FrontEnd> make_terminal_front_end(const Settings& settings, std::string& why) {
  auto modes = terminal::TerminalModes::open(why);
  if (!modes) return nullptr;
  modes->take_keys();
  Setup setup = ask_the_terminal(settings, std::move(modes));
  setup.modes->take_screen();
  return std::make_unique<TerminalFrontEnd>(std::move(setup));
}

}  // namespace pc

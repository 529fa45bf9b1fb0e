// What the terminal can show, asked of the terminal itself, never taken from its name.
//
// Graphics (PC_TERMINAL_GRAPHICS=auto), asked at start with a time-out:
//   ESC _ G i=31,s=1,v=1,a=q,t=d,f=24 ; AAAA ESC \   kitty graphics query: a terminal
//        that has them answers ESC _ G i=31 ; OK ESC \ (the rest ignore an APC)
//   CSI c                                           primary device attributes (DA1),
//        answered by every terminal: CSI ? 62 ; 4 ; ... c, where 4 means sixel. Its
//        answer also ends the wait, since terminals answer in order.
// When sixel is the form, a second round reads the colour registers, the
// sixel geometry and the cell size (xterm answers the XTSMGRAPHICS reads only
// with a third number, 0):
//   CSI ? 1 ; 1 ; 0 S      XTSMGRAPHICS: number of colour registers -> CSI ? 1 ; 0 ; n S
//   CSI ? 2 ; 1 ; 0 S      the current sixel geometry -> CSI ? 2 ; 0 ; width ; height S
//   CSI ? 2 ; 4 ; 0 S      the largest sixel geometry allowed, answered alike
//                          (terminals answer in order: the first geometry is the current one)
//   CSI 16 t               cell size in pixels -> CSI 6 ; height ; width t
// and, when fewer than 256 colour registers are reported, a third asks for 256:
//   CSI ? 1 ; 3 ; 256 S    (the VT340 has 16) -> CSI ? 1 ; 0 ; n S
// A terminal that keeps fewer gets pictures of as many colours as it has.

// The kitty query is an APC string, which some terminals do not ignore: tmux
// and GNU screen take it for the pane's title or the status line, the Linux
// console prints it. Inside tmux or screen (TMUX or STY set, TERM screen*) and
// on the console (TERM linux) only DA1 is asked, and kitty graphics are not
// found.
//
// Inside tmux (TMUX set) the pane's terminal is tmux itself; what tmux knows
// of its own terminal comes from tmux:
//   tmux display-message -p '#{allow-passthrough}|#{client_termfeatures}'
// auto then uses sixel when tmux itself answers DA1 with 4 (tmux draws sixel
// itself); else sixel wrapped in passthrough (DCS tmux; ... ST) when the
// passthrough is allowed and tmux found sixel in its terminal's features;
// else blocks. Kitty graphics are never chosen inside tmux: the outer
// terminal's answers do not come back into the pane, so they cannot be asked.
// PC_TERMINAL_GRAPHICS=kitty or sixel inside tmux sends them through passthrough.
//
// Colours (PC_TERMINAL_COLOURS=auto): 24-bit unless the terminal plainly lacks
// it. Many terminals that have it do not say so, and no query is answered
// alike by all, so the environment decides:
//   COLORTERM=truecolor or 24bit            24-bit
//   TERM_PROGRAM=Apple_Terminal             256 (Terminal.app has no 24-bit colour)
//   TERM linux, vt*, ansi, dumb, cons25, rxvt-unicode*, *-color, *-8color,
//   *-16color, *-88color                    256 (the console and the old terminals)
//   anything else, *-256color included      24-bit (tmux turns it into 256
//                                           colours itself when its terminal lacks RGB)
// except inside GNU screen (STY set, or TERM screen* outside tmux), which
// passes no 24-bit colour on: 256 there, whatever COLORTERM says.
//
// Blanks are erased (ED, EL, ECH) only where the terminal promises that an
// erase takes the background colour: not inside GNU screen (it does so only
// with "defbce on", which it does not tell), not where TERM's terminfo entry
// lacks "bce" (terminfo.h). Elsewhere they are written as spaces.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/host/run/settings.h"
#include "pc/terminal/terminal_colour.h"

namespace pc::terminal {

enum class GraphicsForm { sixel, kitty, blocks };

struct TerminalAnswers {
  int device_attributes = 0;  // DA1 answers seen
  bool sixel = false;         // DA1 listed 4
  bool kitty_graphics = false;
  int colour_registers = 0;  // XTSMGRAPHICS, 0 when not answered
  int sixel_geometries = 0;  // XTSMGRAPHICS geometry answers seen, errors included
  int sixel_width = 0;       // the current sixel geometry, 0 when not answered
  int sixel_height = 0;
  int largest_sixel_width = 0;  // the largest allowed, 0 when not answered
  int largest_sixel_height = 0;
  int cell_width = 0;  // pixels, 0 when not answered
  int cell_height = 0;
};

// Reads the terminal's answers out of what it sends; everything that is not
// an answer is typed input, kept for the key decoder.
class AnswerReader {
 public:
  void feed(std::string_view bytes);
  // The time-out has passed: what waits unfinished counts as typed.
  void finish();
  [[nodiscard]] const TerminalAnswers& answers() const { return answers_; }
  [[nodiscard]] std::string take_typed() { return std::move(typed_); }

 private:
  // Length of the answer at `at`; 0 when it is not an answer, -1 when cut short.
  int answer_at(std::string_view input, std::size_t at);

  TerminalAnswers answers_;
  std::string pending_;
  std::string typed_;
};

// The queries of the first round: the kitty query when `ask_kitty`, then DA1.
std::string graphics_query(bool ask_kitty);
// The queries of the sixel round; `raise`: the round that asks for 256
// colour registers instead.
std::string sixel_query(bool raise);

// Sends `queries` to the terminal on `fd` (non-blocking) and reads what comes
// back into `reader` until its DA1 answer has come, at most `timeout_ms`.
void ask_terminal(int fd, std::string_view queries, int timeout_ms, AnswerReader& reader);

// What tmux says of the pane and of the terminal it draws on.
struct TmuxFacts {
  bool inside = false;       // TMUX is set
  bool passthrough = false;  // allow-passthrough on (1, on or all)
  bool outer_sixel = false;  // "sixel" among its terminal's features
};
TmuxFacts parse_tmux_facts(std::string_view answer);
// Runs tmux display-message, waiting at most `timeout_ms` for it.
TmuxFacts ask_tmux(int timeout_ms);

// True when the kitty query (an APC string) is safe to send: not inside tmux
// or screen, not on the Linux console.
bool may_ask_kitty(const TmuxFacts& tmux, EnvironmentLookup environment);
GraphicsForm choose_graphics(TerminalGraphics setting, const TerminalAnswers& answers, const TmuxFacts& tmux);
// True when the pictures must be wrapped for tmux's passthrough.
bool needs_passthrough(GraphicsForm form, const TerminalAnswers& answers, const TmuxFacts& tmux);
ColourDepth choose_colour_depth(TerminalColours setting, EnvironmentLookup environment);
// True inside GNU screen: STY set, or TERM screen* and TMUX not set.
bool inside_gnu_screen(EnvironmentLookup environment);
// True when erased blanks take the background colour; `terminfo_bce` is
// TERM's terminfo flag, nothing when TERM has no entry (erases are trusted).
bool erases_in_background_colour(EnvironmentLookup environment, std::optional<bool> terminfo_bce);

}  // namespace pc::terminal

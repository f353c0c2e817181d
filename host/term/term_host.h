// The terminal host: the game played in the terminal it was started from, over SSH or
// in any terminal. The screen is drawn as text and braille (term_screen.h), the keys read
// as the terminal sends them (term_keys.h). POSIX calls only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/sound_guide.h"

namespace quorvane::host::term {

struct TermOptions {
  // Draw the picture as sixel graphics, the PC's pixels exactly, where the terminal says
  // it has them; elsewhere, and for the line saying the size needed, as text.
  bool sixel = false;
  // The sound guide, when the player chose it: opens the sound device of this machine
  // (null, with the reason in *error, when there is none). Called once, before the
  // terminal is taken and with the quit signals already kept from every thread.
  std::function<std::unique_ptr<GuideSound>(std::string* error)> open_guide;
};

// Standard input and output are both a terminal.
bool StandardStreamsAreTerminal();
// There is no display to open a window on (neither X11 nor Wayland is named, and no
// video driver is asked for) and the game was started in a terminal: it plays there.
bool PlaysInTerminalByItself();

// Runs game(host) on a thread of its own while the calling (main) thread drives the
// terminal. Returns 0 when the game ends or the player quits, 1 when the terminal cannot
// be taken (after one line on standard error) or the game failed.
int RunInTerminal(const std::function<void(Host&)>& game, const TermOptions& options);

}  // namespace quorvane::host::term

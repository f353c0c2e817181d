// Quorvane: starts the console on the SDL host (or in the terminal) and runs the game on
// its own thread.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/console.h"
#include "game/play.h"
#include "host/desktop_io.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_sound_guide.h"
#ifdef QUORVANE_TERMINAL
#include "host/term/term_host.h"
#endif

#ifndef QUORVANE_VERSION
// Must be a string literal, here or from the build: --version joins it to the literals around it
// at compile time, so the default prints "quorvane unknown".
#define QUORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char kHelp[] =
    "Usage: quorvane [--arrow-keys] [--sound-guide] [--terminal] [--sixel]\n"
    "       quorvane --help | --version\n"
    "\n"
    "Quorvane is a small educational game: name the fourth term of number sequences\n"
    "to unlock your super computer, then steer a light trail with the numeric keypad's\n"
    "8, 4, 6 and 2.\n"
    "\n"
    "  --arrow-keys   the cursor arrows steer the light trail too, as the keypad's\n"
    "                 8, 4, 6 and 2 do (for keyboards without a numeric keypad)\n"
    "  --sound-guide  the light trail by ear: a tone that rises as the way ahead closes,\n"
    "                 a hum in the ear on a side that is close, a click at each turn\n"
    "  --terminal     play in this terminal, not in a window; without a display (over\n"
    "                 ssh -t, on a text console) the game plays in the terminal anyway\n"
    "  --sixel        in the terminal, draw the PC's pixels as sixel graphics where the\n"
    "                 terminal has them\n"
    "  --help         show this summary\n"
    "  --version      show the version\n"
    "\n"
    "Keys: Ctrl+Pause/Break (or Ctrl+Scroll Lock) stops the game, Pause/Break (or\n"
    "Ctrl+Num Lock) pauses it until a key, Alt+Enter toggles full screen.\n"
    "In a terminal: Ctrl+C stops the game (where the terminal has the kitty keyboard\n"
    "protocol, Ctrl+Pause does and Ctrl+C is a key as any other), Ctrl+S or Pause pauses\n"
    "it, and the cursor arrows steer the light trail (a terminal sends the keypad's\n"
    "arrows as those), except where the kitty protocol tells them apart. The terminal\n"
    "needs 80x30 cells (40x25 for the title).\n"
    "The exit status is 0 when the game ends, 1 when there is no display, 2 for a\n"
    "wrong argument or --terminal without a terminal.\n"
    "\n"
#ifdef _WIN32
    "README.txt beside the program tells how to play.\n";
#else
    "See the manual page quorvane(6).\n";
#endif

// For kAnswered and kRefused ReadArguments has set the exit status and main returns it at once;
// for kPlay the status is left alone.
enum class Choice { kPlay, kAnswered, kRefused };

// Each flag also records that its option was seen, so all must start false or the first use would
// count as a repeat.
struct Options {
  bool arrow_keys = false;
  bool sound_guide = false;
  bool terminal = false;
  bool sixel = false;
};

// The two questions every installed program answers, before any window opens, and the
// player's choices: that the cursor arrows steer, the sound guide, the terminal and its
// sixel pictures, each once, in any order. Anything else is refused with status 2.
Choice ReadArguments(int argc, char** argv, Options* options, int* status) {
  // Past this point argv[1] is a real argument; with argc 1 it is the null pointer that ends argv,
  // which strcmp must not get.
  if (argc == 1) return Choice::kPlay;
  const auto is = [](const char* arg, const char* name) { return std::strcmp(arg, name) == 0; };
  const bool help = is(argv[1], "--help");
  const bool version = is(argv[1], "--version");
  const char* unexpected = nullptr;
  // --help and --version count only as the sole argument: "--help --sixel" is refused at --sixel,
  // and "--sixel --help" at --help, which the loop does not know.
  if (help || version) {
    if (argc > 2) unexpected = argv[2];
  } else {
    for (int i = 1; i < argc && !unexpected; ++i) {
      bool* choice = is(argv[i], "--arrow-keys")    ? &options->arrow_keys
                     : is(argv[i], "--sound-guide") ? &options->sound_guide
                     : is(argv[i], "--terminal")    ? &options->terminal
                     : is(argv[i], "--sixel")       ? &options->sixel
                                                    : nullptr;
      // Tested before the flag is set: with "--sixel --sixel" the first finds false and sets it,
      // the second finds true and is refused.
      if (!choice || *choice) unexpected = argv[i];
      if (choice) *choice = true;
    }
    if (!unexpected) return Choice::kPlay;
  }
  if (unexpected) {
    quorvane::host::ReportError(
        "quorvane: unexpected argument '%s': the game's options are --arrow-keys, "
        "--sound-guide, --terminal and --sixel (try --help)",
        unexpected);
    *status = 2;
    return Choice::kRefused;
  }
  std::fputs(help ? kHelp : "quorvane " QUORVANE_VERSION "\n", stdout);
  *status = 0;
  // Output to stdout is buffered, so a full disk may show only at the flush; doing it here still
  // lets the status become 1.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    quorvane::host::ReportError("quorvane: cannot write to standard output: %s",
                                std::strerror(errno));
    *status = 1;
  }
  return Choice::kAnswered;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int status = 0;
  if (ReadArguments(argc, argv, &options, &status) != Choice::kPlay) return status;
  // Set before either host starts, so the choice is in place when the game begins.
  quorvane::console::SetCursorArrowsSteer(options.arrow_keys);
  const auto play = [](quorvane::host::Host& host) { quorvane::game::PlayGame(host); };
#ifdef QUORVANE_TERMINAL
  // --sixel alone is enough to choose the terminal. The host's own test comes last and is asked
  // only when neither option was given.
  if (options.terminal || options.sixel || quorvane::host::term::PlaysInTerminalByItself()) {
    quorvane::host::term::TermOptions terminal;
    terminal.sixel = options.sixel;
    if (options.sound_guide) {
      // The guide through this machine's sound device: SDL's audio alone, no window.
      terminal.open_guide = [](std::string* error) -> std::unique_ptr<quorvane::host::GuideSound> {
        // Set before the speaker opens, so that SDL has the name when it brings up audio.
        SDL_SetHint(SDL_HINT_APP_NAME, "Quorvane");
        auto speaker = std::make_unique<quorvane::host::GuideSpeaker>();
        if (!speaker->Open(error)) return nullptr;
        return speaker;
      };
    }
    return quorvane::host::term::RunInTerminal(play, terminal);
  }
#else
  // Without the terminal host these options end the run with status 2, the same as a wrong
  // argument, and no window opens.
  if (options.terminal || options.sixel) {
    quorvane::host::ReportError("quorvane: this build has no terminal host");
    return 2;
  }
#endif
  // terminal and sixel are both false by now, and arrow_keys went to the console, so the sound
  // guide is the one choice left to pass on.
  quorvane::host::SdlOptions sdl;
  sdl.sound_guide = options.sound_guide;
  return quorvane::host::RunWithSdl(play, sdl);
}

// The game itself, drawn through the 3D-renderer fallback the SDL host takes where the
// window has no surface of its own: for measuring that path beside the window surface.
#include "game/play.h"
#include "host/sdl/sdl_host.h"

int main() {
  quorvane::host::SdlOptions options;
  options.renderer_only = true;
  return quorvane::host::RunWithSdl(
      [](quorvane::host::Host& host) { quorvane::game::PlayGame(host); }, options);
}

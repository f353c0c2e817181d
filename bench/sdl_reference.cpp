// The floor the game's window is measured against: a minimal SDL2 program that does what
// the light trail asks of the display and nothing more. It opens a full-screen window
// like the game's, shows a light-green box at the top left (where the title's text
// shows), then lights one more pixel of a 640x480 picture 100 times a second, sending
// only that pixel's box to the window system, and sleeps in between.
//   sdl_reference [--renderer] [SECONDS]
// draws through the window's own surface, or with --renderer through SDL's 3D renderer
// and a streaming texture, as the game's fallback does; ends after SECONDS (default: on
// SIGTERM or a close).
//   sdl_reference --echo
// instead echoes typed text as a light-grey character cell where the game's name
// prompt takes its first letter, drawn in its own event loop as the text comes, and
// Backspace blacks it out again (the window's own surface; for bench/key_to_screen).
//   sdl_reference --echo-hop
// does the same with the game's two hops between threads: the event loop hands each key
// to a second thread (a condition variable), which hands the cell back with an SDL
// user event, as the game thread wakes the window's with its frame; the event loop
// draws it then.
#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

int main(int argc, char** argv) {
  bool renderer_path = false;
  bool echo = false;
  bool hop = false;
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--renderer") == 0) {
      renderer_path = true;
    } else if (std::strcmp(argv[i], "--echo") == 0) {
      echo = true;
    } else if (std::strcmp(argv[i], "--echo-hop") == 0) {
      echo = hop = true;
    } else {
      seconds = std::atof(argv[i]);
    }
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect bounds{0, 0, 640, 480};
  SDL_GetDisplayBounds(0, &bounds);
  SDL_Window* window = SDL_CreateWindow("Quorvane reference", bounds.x, bounds.y, bounds.w,
                                        bounds.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (!window) return 1;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Surface* surface = nullptr;
  int scale = 1;
  if (renderer_path) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, 640, 480)
                       : nullptr;
    if (!texture) return 1;
    void* pixels;
    int pitch;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    for (int y = 0; y < 480; ++y) {
      Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
      std::fill(row, row + 640, y < 8 ? 0xFF55FF55u : 0xFF000000u);
    }
    SDL_UnlockTexture(texture);
  } else {
    surface = SDL_GetWindowSurface(window);
    if (!surface) return 1;
    scale = std::max(1, std::min(surface->w / 640, surface->h / 480));
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const SDL_Rect title{0, 0, 320, 8 * scale};
    SDL_FillRect(surface, &title, SDL_MapRGB(surface->format, 0x55, 0xFF, 0x55));
    SDL_UpdateWindowSurface(window);
  }

  if (echo && surface) {
    SDL_StartTextInput();
    // The name prompt's first letter: row 5, column 20 of 40 eight-pixel cells, twice as
    // high as wide in the 640x480 picture.
    const SDL_Rect cell{(160 + 8 * 20) * scale, 5 * 16 * scale, 8 * scale, 16 * scale};
    auto draw = [&](Uint8 level) {
      surface = SDL_GetWindowSurface(window);
      SDL_FillRect(surface, &cell, SDL_MapRGB(surface->format, level, level, level));
      SDL_UpdateWindowSurfaceRects(window, &cell, 1);
    };
    // The second thread of --echo-hop: takes a key's level, hands it back as an event.
    const Uint32 back = SDL_RegisterEvents(1);
    std::mutex mutex;
    std::condition_variable wake;
    int request = -1;  // the level asked for; -2: stop
    std::thread worker;
    if (hop) {
      worker = std::thread([&] {
        for (;;) {
          std::unique_lock<std::mutex> lock(mutex);
          wake.wait(lock, [&] { return request != -1; });
          if (request == -2) return;
          SDL_Event event;
          SDL_zero(event);
          event.type = back;
          event.user.code = request;
          request = -1;
          lock.unlock();
          SDL_PushEvent(&event);
        }
      });
    }
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
      if (hop && event.type == back) {
        draw(static_cast<Uint8>(event.user.code));
        continue;
      }
      const bool typed = event.type == SDL_TEXTINPUT;
      const bool erased =
          event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_BACKSPACE;
      if (!typed && !erased) continue;
      const Uint8 level = typed ? 0xAA : 0;
      if (!hop) {
        draw(level);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        request = level;
      }
      wake.notify_one();
    }
    if (worker.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        request = -2;
      }
      wake.notify_one();
      worker.join();
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
  }

  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 start = SDL_GetPerformanceCounter();
  Uint64 next = start;
  int step = 0;
  for (;;) {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (seconds > 0 && now - start >= static_cast<Uint64>(seconds * frequency)) break;
    if (now >= next) {
      // One more pixel of the trail, along row 200 from x 200, then the next row. A
      // step that comes late starts the schedule afresh, as the game's do.
      const int x = 200 + step % 400, y = 200 + step / 400;
      ++step;
      next += frequency / 100;
      if (next < now) next = now + frequency / 100;
      if (renderer_path) {
        const Uint32 magenta = 0xFFFF55FF;
        const SDL_Rect pixel{x, y, 1, 1};
        SDL_UpdateTexture(texture, &pixel, &magenta, 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
      } else {
        surface = SDL_GetWindowSurface(window);
        const SDL_Rect box{x * scale, y * scale, scale, scale};
        SDL_FillRect(surface, &box, SDL_MapRGB(surface->format, 0xFF, 0x55, 0xFF));
        SDL_UpdateWindowSurfaceRects(window, &box, 1);
      }
      SDL_Event event;
      bool quit = false;
      while (SDL_PollEvent(&event)) quit = quit || event.type == SDL_QUIT;
      if (quit) break;
      continue;
    }
    const Uint64 wait_ms = ((next - now) * 1000 + frequency - 1) / frequency;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait_ms))) {
      if (event.type == SDL_QUIT) break;
    }
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

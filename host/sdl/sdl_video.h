// The window and its picture: the PC palette, the 4:3 monitor shape and sharp scaling.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::host {

// Where a frame goes in the output, and the whole-number factors of the sharp pass.
struct ScreenLayout {
  SDL_Rect rect{0, 0, 0, 0};  // the 4:3 picture, centred; the rest is black
  int scale_x = 1;            // nearest-neighbour factors into the enlarged image
  int scale_y = 1;
};

// The picture keeps the original monitor's 4:3 shape whatever the frame's size. The frame
// is first enlarged by whole factors to at least the picture's size, then smoothed down
// to it: integer scales stay exact, any other scale blends at most one output pixel at
// each edge, so every PC pixel keeps the same size on screen.
ScreenLayout ComputeLayout(int frame_width, int frame_height, int output_width, int output_height,
                           int max_texture_size);

// A box of frame pixels: x0 and y0 inclusive, x1 and y1 exclusive.
struct FrameBox {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  void Add(const FrameBox& other);
};

// Copies the pixels of rows first_row to end_row - 1 of a width-wide frame that differ
// from `target`'s into it, and returns the box around them. An unchanged row costs one
// memcmp; rows outside the range are not looked at.
FrameBox CopyChanges(const uint8_t* source, int width, int first_row, int end_row, uint8_t* target);

// One output column's (or row's) sample of that pipeline: the two frame pixels it falls
// between and the second one's weight in 256ths. Where the output pixel lies wholly
// inside one PC pixel, the weight is 0 and both name that pixel.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
  bool operator==(const Tap& other) const {
    return first == other.first && second == other.second && weight == other.weight;
  }
};

// The taps of `output` pixels showing `frame` pixels enlarged `factor` times, then
// smoothed linearly to the output's size, as a GPU's linear filter samples.
std::vector<Tap> ComputeTaps(int frame, int factor, int output);

class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Opens the full-screen window; on failure says why in *error.
  bool Open(bool renderer_only, std::string* error);
  // Any thread (the game's): takes rows first_row to end_row - 1 of an indexed frame
  // (colour numbers 0-15) into the display's one copy of it, and notes what changed; a
  // frame of another size is taken whole. Returns whether anything changed.
  bool TakeRows(const uint8_t* pixels, int width, int height, int first_row, int end_row);

  // The rest: main thread only.
  // Everything is drawn anew at the next update: the window's size, place or contents
  // may have changed.
  void Invalidate();
  // Nanoseconds until the next update is due: 0 for now, -1 when nothing waits to be
  // shown. Updates come one display refresh apart at the most, so frames that arrive
  // faster are shown together.
  int64_t DueIn(uint64_t now_ns) const;
  // Nanoseconds to the end of the refresh after the last update, -1 when that has
  // passed: frames that come while the display waits that long need no wake of their
  // own, as the display looks for them at its next refresh anyway.
  int64_t RefreshLeft(uint64_t now_ns) const;
  // Shows what changed since the last update, when one is due, or at once with
  // `at_once` (before the window goes, so the last frame is seen).
  void Update(uint64_t now_ns, bool at_once = false);
  void ToggleFullScreen();
  bool fullscreen() const { return fullscreen_; }
  void SetVisible(bool visible);
  SDL_Window* window() const { return window_; }
  // The renderer lost its textures (SDL_RENDER_DEVICE_RESET): they are made anew.
  void DropTextures();

 private:
  bool OpenRenderer(std::string* error);
  void ReadRefreshRate();
  bool Pending() const;
  int64_t DueInLocked(uint64_t now_ns) const;
  bool DrawSurface(std::unique_lock<std::mutex>& lock, const FrameBox& dirty, bool redraw);
  void FillPicture(SDL_Surface* surface, int x0, int y0, int x1, int y1);
  void RenderWithRenderer(std::unique_lock<std::mutex>& lock);
  bool EnsureFrameTexture(int width, int height);
  bool EnsureScaledTexture(int width, int height);
  void ReleaseTextures();

  SDL_Window* window_ = nullptr;
  bool fullscreen_ = true;
  bool visible_ = true;
  int windowed_width_ = 640;
  int windowed_height_ = 480;

  // The frame, as the game last gave it, and the box of it not yet on screen. The
  // game thread writes it, the main thread draws from it: both under the lock.
  mutable std::mutex mutex_;
  std::vector<uint8_t> frame_;
  int frame_width_ = 0;
  int frame_height_ = 0;
  FrameBox dirty_;
  bool redraw_ = true;    // all of it, black bars included
  bool stalled_ = false;  // the last draw failed: wait for the next change before trying again
  uint64_t last_update_ns_ = 0;
  bool updated_ = false;
  uint64_t refresh_ns_ = 1000000000 / 60;

  // The window-surface path: the picture is computed in software into the window's own
  // pixels and only the changed rectangles are handed to the window system.
  SDL_Surface* surface_ = nullptr;  // the surface the taps below were made for
  int surface_width_ = 0;
  int surface_height_ = 0;
  ScreenLayout layout_;
  std::vector<Tap> columns_;  // one per picture column
  std::vector<Tap> rows_;     // one per picture row
  Uint32 mapped_[16] = {};    // the palette in the surface's format
  std::vector<Uint32> line_;

  // The fallback where the window has no surface of its own (some Wayland and KMSDRM
  // set-ups): SDL's renderer, a nearest-neighbour pass into a target texture and a
  // linear pass to the window.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;  // the frame, one texel a PC pixel
  SDL_Texture* scaled_ = nullptr;         // the frame enlarged by whole factors
  int texture_width_ = 0;
  int texture_height_ = 0;
  bool texture_stale_ = true;
  int scaled_width_ = 0;
  int scaled_height_ = 0;
  int max_texture_size_ = 4096;
  bool targets_ = false;
};

}  // namespace quorvane::host

// The window and its picture: the PC palette, the 4:3 monitor shape and sharp scaling.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/compose.h"
#include "host/sdl/sdl_host.h"

namespace quorvane::host {

class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Opens the full-screen window; on failure says why in *error.
  bool Open(bool renderer_only, std::string* error);
  // Any thread (the game's): takes rows first_row to end_row - 1 of an indexed frame
  // (colour numbers 0-15) into the display's copy of it, and notes what changed; a frame
  // of another size is taken whole. Returns whether anything changed. Waits only for
  // the main thread's copy of changed rows, never for a picture being composed.
  bool TakeRows(const uint8_t* pixels, int width, int height, int first_row, int end_row);
  PresentLockStats lock_stats() const;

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
  bool DrawSurface(const FrameBox& dirty, bool redraw);
  void FillPicture(SDL_Surface* surface, const Rect& box);
  void RenderWithRenderer();
  bool DrawComposed(int output_width, int output_height);
  bool EnsureFrameTexture(int width, int height);
  bool EnsureScaledTexture(int width, int height);
  void ReleaseTextures();

  SDL_Window* window_ = nullptr;
  bool fullscreen_ = true;
  bool visible_ = true;
  int windowed_width_ = 640;
  int windowed_height_ = 480;

  // The frame, as the game last gave it, and the box of it not yet on screen. The
  // game thread writes it, the main thread copies what changed: both under the lock.
  mutable std::mutex mutex_;
  std::vector<uint8_t> frame_;
  int frame_width_ = 0;
  int frame_height_ = 0;
  FrameBox dirty_;
  bool redraw_ = true;     // all of it, black bars included
  bool replaced_ = false;  // a frame of another size came: the picture copies it whole
  bool stalled_ = false;   // the last draw failed: wait for the next change before trying again
  uint64_t last_update_ns_ = 0;
  bool updated_ = false;
  uint64_t refresh_ns_ = 1000000000 / 60;
  std::atomic<bool> composing_{false};
  std::atomic<uint64_t> takes_{0};
  std::atomic<uint64_t> contended_{0};
  std::atomic<uint64_t> contended_composing_{0};

  // Main thread only: the frame as the picture shows it, the changes copied in under
  // the lock, so the picture is composed from it with the lock free.
  std::vector<uint8_t> shown_;
  int shown_width_ = 0;
  int shown_height_ = 0;

  // The window-surface path: the picture is computed in software into the window's own
  // pixels and only the changed rectangles are handed to the window system.
  SDL_Surface* surface_ = nullptr;  // the surface the composer was laid out for
  int surface_width_ = 0;
  int surface_height_ = 0;
  bool indexed_surface_ = false;  // a palette surface: colours mapped by SDL
  Composer composer_;
  std::vector<uint32_t> indexed_line_;

  // The fallback where the window has no surface of its own (some Wayland and KMSDRM
  // set-ups): SDL's renderer, a nearest-neighbour pass into a target texture and a
  // linear pass to the window.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;  // the frame, one texel a PC pixel
  SDL_Texture* scaled_ = nullptr;         // the frame enlarged by whole factors
  // The picture itself, composed here as for the window surface and copied to the window
  // one texel a pixel: one pass of the renderer a refresh, and only the changed box sent.
  SDL_Texture* picture_ = nullptr;
  int picture_output_width_ = 0;
  int picture_output_height_ = 0;
  int picture_frame_width_ = 0;
  int picture_frame_height_ = 0;
  bool picture_stale_ = true;
  int texture_width_ = 0;
  int texture_height_ = 0;
  // Main thread only: the box of shown_ the texture lacks; all of it when stale.
  bool texture_stale_ = true;
  FrameBox texture_dirty_;
  int scaled_width_ = 0;
  int scaled_height_ = 0;
  int max_texture_size_ = 4096;
  bool targets_ = false;
};

}  // namespace quorvane::host

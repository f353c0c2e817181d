/*
 * Keeps two copies of an indexed frame and draws the second into an SDL window. TakeRows writes
 * frame_ and a dirty box under mutex_; Update, on the main thread, moves what changed to shown_
 * under the same lock and then draws with the lock free. Drawing goes into the window surface
 * through DrawSurface, or to textures through RenderWithRenderer once Open has made a renderer.
 * Both scale with composer_, which must be laid out for the current output before it composes, and
 * the renderer has a plainer two-pass route to fall back on. Open has to succeed before anything
 * is drawn.
 */
#include "host/sdl/sdl_video.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pc/palette.h"

namespace quorvane::host {
namespace {

// The composer's pixel format for a surface's; an indexed one is mapped by SDL instead.
PixelFormat FormatOf(const SDL_PixelFormat* format) {
  PixelFormat out;
  if (format->palette) return out;  // 0xRRGGBB, then SDL_MapRGB
  out.bytes = format->BytesPerPixel;
  out.red_shift = format->Rshift, out.green_shift = format->Gshift, out.blue_shift = format->Bshift;
  // A loss is the number of low bits an 8-bit channel gives up: in a 5-6-5 surface red and blue
  // lose 3 and green loses 2.
  out.red_loss = format->Rloss, out.green_loss = format->Gloss, out.blue_loss = format->Bloss;
  // The alpha bits, so pixels come out opaque; the mask is 0 where the surface has no alpha.
  out.always = format->Amask;
  return out;
}

}  // namespace

Display::~Display() {
  // Textures go before their renderer: SDL_DestroyRenderer frees those it still has, and
  // destroying them after it would touch freed memory.
  ReleaseTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

// Settles the drawing path: renderer_ stays null when the window surface will do, and Update later
// chooses by that pointer alone. After a failure the window is left for the destructor.
bool Display::Open(bool renderer_only, std::string* error) {
  // The window's size when Alt+Enter leaves full screen: the largest whole multiple of
  // 640x480 that leaves a margin on the desktop.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    // With 2560x1400 usable, nine tenths is 2304x1260, which holds 3 widths and 2 heights, so the
    // factor is 2 and the window 1280x960. A desktop too small for one multiple still gets 1.
    int factor = std::max(1, std::min(usable.w * 9 / 10 / 640, usable.h * 9 / 10 / 480));
    windowed_width_ = 640 * factor;
    windowed_height_ = 480 * factor;
  }
  // Made at the desktop's size, so it covers the screen even where no window manager
  // answers the full-screen request (a bare X server).
  SDL_Rect bounds{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed_width_,
                  windowed_height_};
  SDL_GetDisplayBounds(0, &bounds);
  window_ = SDL_CreateWindow("Quorvane", bounds.x, bounds.y, bounds.w, bounds.h,
                             SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI |
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window_) {
    *error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // The window's own surface, where the window system has one (X11: shared memory, and
  // only the changed rectangles are sent). SDL would otherwise put it on a streaming
  // texture of a 3D renderer, which redraws the whole window for each change. Where
  // the surface is not at the real pixel size (a high-DPI display that scales it), the
  // renderer draws sharper.
  bool use_renderer = renderer_only;
  if (!use_renderer) {
    // The hint must come before the first SDL_GetWindowSurface, as that call is where SDL decides
    // what backs the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    use_renderer = !surface || surface->w != width || surface->h != height;
  }
  if (use_renderer && !OpenRenderer(error)) return false;
  ReadRefreshRate();
  // Shown only now: making the renderer may remake the window, which should not flash.
  SDL_ShowWindow(window_);
  SDL_ShowCursor(SDL_DISABLE);  // the game has no mouse; the cursor comes back in a window
  return true;
}

// Tries a hardware renderer tied to the display's refresh, then SDL's software one, so it fails
// only when neither can be made.
bool Display::OpenRenderer(std::string* error) {
  renderer_ = SDL_CreateRenderer(
      window_, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer_) {
    *error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0) {
    // One limit serves both sides of a texture, hence the smaller of the two. A driver that
    // reports 0 leaves the default in place.
    max_texture_size_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  targets_ = SDL_RenderTargetSupported(renderer_);
  return true;
}

void Display::ReadRefreshRate() {
  SDL_DisplayMode mode;
  int hertz = 0;
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0) hertz = mode.refresh_rate;
  if (hertz <= 0) hertz = 60;  // unknown, as on a virtual display
  // At 60 Hz this is 16,666,666 ns. The check above also keeps the divisor from being zero.
  refresh_ns_ = 1000000000ull / static_cast<unsigned>(hertz);
}

// The pixels must hold the whole frame from row 0, tightly packed, even when few rows are offered:
// a change of size copies width times height bytes and ignores the row range.
bool Display::TakeRows(const uint8_t* pixels, int width, int height, int first_row, int end_row) {
  const size_t size = static_cast<size_t>(width) * height;
  // Tried without waiting first, only so that a busy lock can be counted; the blocking lock
  // follows below.
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  takes_.fetch_add(1, std::memory_order_relaxed);
  if (!lock.owns_lock()) {
    contended_.fetch_add(1, std::memory_order_relaxed);
    // Update raises this flag after letting the lock go, so the counter shows whether composing
    // ever comes to hold the game up.
    if (composing_.load(std::memory_order_relaxed)) {
      contended_composing_.fetch_add(1, std::memory_order_relaxed);
    }
    lock.lock();
  }
  if (width != frame_width_ || height != frame_height_ || frame_.size() != size) {
    frame_.assign(pixels, pixels + size);
    frame_width_ = width;
    frame_height_ = height;
    // The old box was measured on a frame of another size, and replaced_ already covers
    // everything.
    dirty_ = FrameBox{};
    redraw_ = true;
    replaced_ = true;
  } else {
    const FrameBox changed = CopyChanges(pixels, width, std::max(first_row, 0),
                                         std::min(end_row, height), frame_.data());
    // An identical frame leaves stalled_ as it was, so it does not set off another try at a draw
    // that failed.
    if (changed.empty()) return false;
    dirty_.Add(changed);
  }
  stalled_ = false;
  return true;
}

// The counters are read one by one without the lock, so while the game runs they may come from
// slightly different moments.
PresentLockStats Display::lock_stats() const {
  PresentLockStats stats;
  stats.takes = takes_.load();
  stats.contended = contended_.load();
  stats.contended_while_composing = contended_composing_.load();
  return stats;
}

// Clearing stalled_ lets a draw that failed be tried again. The refresh rate is read outside the
// lock because TakeRows does not use it.
void Display::Invalidate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    redraw_ = true;
    stalled_ = false;
  }
  ReadRefreshRate();  // the window may be on another display now
}

// Reads fields that TakeRows writes, so the caller must hold mutex_.
bool Display::Pending() const {
  return redraw_ || !dirty_.empty();
}

int64_t Display::DueIn(uint64_t now_ns) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return DueInLocked(now_ns);
}

// Kept apart from DueIn because Update already holds mutex_, which cannot be locked twice by one
// thread. At 60 Hz, with the last update at 100 ms and now at 105 ms, it returns 11,666,666.
int64_t Display::DueInLocked(uint64_t now_ns) const {
  if (!visible_ || stalled_ || !Pending()) return -1;
  if (!updated_) return 0;
  const uint64_t due = last_update_ns_ + refresh_ns_;
  return now_ns >= due ? 0 : static_cast<int64_t>(due - now_ns);
}

// Needs no lock, as the fields it reads are written by main-thread methods only. At the very end
// of the refresh it gives -1, not 0.
int64_t Display::RefreshLeft(uint64_t now_ns) const {
  if (!visible_ || !updated_) return -1;
  const uint64_t end = last_update_ns_ + refresh_ns_;
  return now_ns < end ? static_cast<int64_t>(end - now_ns) : -1;
}

void Display::Update(uint64_t now_ns, bool at_once) {
  std::unique_lock<std::mutex> lock(mutex_);
  const int64_t due = DueInLocked(now_ns);
  // at_once skips only the wait: a hidden window, a stalled draw or nothing pending gives -1 and
  // returns all the same.
  if (due < 0 || (due > 0 && !at_once)) return;
  // Taken now: what the game changes while this is drawn waits for the next update.
  FrameBox dirty = dirty_;
  bool redraw = redraw_;
  dirty_ = FrameBox{};
  redraw_ = false;
  // Only the changed rows are copied under the lock; the picture is composed after.
  if (replaced_) {
    replaced_ = false;
    shown_ = frame_;
    shown_width_ = frame_width_;
    shown_height_ = frame_height_;
    redraw = true;
    texture_stale_ = true;
  } else if (!dirty.empty()) {
    const size_t from = static_cast<size_t>(dirty.x0);
    const size_t count = static_cast<size_t>(dirty.x1 - dirty.x0);
    // shown_ has the size of frame_ here, since a change of size sets replaced_ and takes the
    // branch above; the row offsets therefore fit both.
    for (int y = dirty.y0; y < dirty.y1; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(shown_width_);
      std::memcpy(shown_.data() + row + from, frame_.data() + row + from, count);
    }
    // Added to, not replaced, because an earlier box may still be waiting for its texture upload.
    texture_dirty_.Add(dirty);
  }
  lock.unlock();
  composing_.store(true, std::memory_order_relaxed);
  // The renderer path counts as drawn whatever happens in it, so only the surface path can stall.
  const bool drawn = renderer_ ? (RenderWithRenderer(), true) : DrawSurface(dirty, redraw);
  composing_.store(false, std::memory_order_relaxed);
  lock.lock();
  if (!drawn) {
    // The dirty box was cleared before the draw and is lost, so the next try must paint
    // everything. stalled_ keeps DueIn at -1 meanwhile, or the main thread would retry at each
    // refresh.
    stalled_ = true;
    redraw_ = true;
  }
  // This is the time the caller passed in, so time spent drawing counts towards the refresh.
  last_update_ns_ = now_ns;
  updated_ = true;
}

// Computes the picture's box into the window surface.
void Display::FillPicture(SDL_Surface* surface, const Rect& box) {
  const Rect& r = composer_.layout().rect;
  const int bytes = surface->format->BytesPerPixel;
  // The box is in the picture's own coordinates and r moves it past the black bars: with r.x at
  // 240 and box.x at 10, writing starts at surface column 250.
  uint8_t* out = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<size_t>(r.y + box.y) * surface->pitch +
                 static_cast<size_t>(r.x + box.x) * bytes;
  if (!indexed_surface_) {
    composer_.Compose(shown_.data(), box, out, surface->pitch);
    return;
  }
  // A palette surface: a row at a time in 0xRRGGBB, each colour mapped by SDL.
  indexed_line_.resize(static_cast<size_t>(box.w));
  for (int y = 0; y < box.h; ++y) {
    composer_.Compose(shown_.data(), {box.x, box.y + y, box.w, 1},
                      reinterpret_cast<uint8_t*>(indexed_line_.data()), 0);
    uint8_t* target = out + static_cast<size_t>(y) * surface->pitch;
    for (int i = 0; i < box.w; ++i) {
      const uint32_t rgb = indexed_line_[static_cast<size_t>(i)];
      target[i] = static_cast<uint8_t>(
          SDL_MapRGB(surface->format, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
    }
  }
}

bool Display::DrawSurface(const FrameBox& dirty, bool redraw) {
  // Asked for each time: SDL makes it anew after the window's size changed.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  // Catches a surface that was remade or resized without Invalidate; a partial draw would rely on
  // a layout and on old pixels that no longer fit.
  if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
    redraw = true;
  }
  const bool has_frame = !shown_.empty();
  if (redraw) {
    surface_ = surface;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    indexed_surface_ = surface->format->palette != nullptr;
    composer_.Lay(has_frame ? shown_width_ : 0, has_frame ? shown_height_ : 0, surface->w,
                  surface->h, FormatOf(surface->format));
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  SDL_Rect changed{0, 0, 0, 0};
  const Rect& r = composer_.layout().rect;
  if (redraw) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    // Top, bottom, left, right. A 1440x1080 picture on a 1920x1080 surface has r.x at 240, so the
    // first two are empty and the sides are 240 wide each.
    const SDL_Rect bars[4] = {
        {0, 0, surface->w, r.y},
        {0, r.y + r.h, surface->w, surface->h - r.y - r.h},
        {0, r.y, r.x, r.h},
        {r.x + r.w, r.y, surface->w - r.x - r.w, r.h},
    };
    if (has_frame) {
      SDL_FillRects(surface, bars, 4, black);
      FillPicture(surface, {0, 0, r.w, r.h});
    } else {
      SDL_FillRect(surface, nullptr, black);
    }
    changed = {0, 0, surface->w, surface->h};
  } else if (has_frame) {
    // The picture's columns and rows that sample a changed pixel, blends included.
    const Rect box = composer_.PictureBoxOf(dirty);
    if (!box.empty()) {
      FillPicture(surface, box);
      changed = {r.x + box.x, r.y + box.y, box.w, box.h};
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // A change that reaches no pixel of the picture is a success; returning false here would stall
  // the display.
  if (changed.w <= 0 || changed.h <= 0) return true;
  return SDL_UpdateWindowSurfaceRects(window_, &changed, 1) == 0;
}

bool Display::EnsureFrameTexture(int width, int height) {
  if (frame_texture_ && width == texture_width_ && height == texture_height_) return true;
  if (frame_texture_) SDL_DestroyTexture(frame_texture_);
  frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
  // Zero sizes after a failure make no claim to a texture, and a new texture holds no frame yet,
  // so it is marked stale for a full upload.
  texture_width_ = frame_texture_ ? width : 0;
  texture_height_ = frame_texture_ ? height : 0;
  texture_stale_ = true;
  return frame_texture_ != nullptr;
}

// Needs no stale flag, because RenderWithRenderer repaints the whole target each time it uses it.
bool Display::EnsureScaledTexture(int width, int height) {
  if (scaled_ && width == scaled_width_ && height == scaled_height_) return true;
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                              height);
  scaled_width_ = scaled_ ? width : 0;
  scaled_height_ = scaled_ ? height : 0;
  return scaled_ != nullptr;
}

// Returns false whenever the picture texture cannot be made or locked, and RenderWithRenderer then
// draws in two passes instead. The layout and texture are remade only when the output or frame
// size changes.
bool Display::DrawComposed(int output_width, int output_height) {
  if (picture_output_width_ != output_width || picture_output_height_ != output_height ||
      picture_frame_width_ != shown_width_ || picture_frame_height_ != shown_height_ || !picture_) {
    PixelFormat argb;  // SDL_PIXELFORMAT_ARGB8888, opaque
    argb.always = 0xFF000000u;
    composer_.Lay(shown_width_, shown_height_, output_width, output_height, argb,
                  max_texture_size_);
    const Rect& r = composer_.layout().rect;
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = nullptr;
    picture_output_width_ = picture_output_height_ = 0;
    if (r.w <= 0 || r.h <= 0 || r.w > max_texture_size_ || r.h > max_texture_size_) return false;
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 r.w, r.h);
    if (!picture_) return false;
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    picture_output_width_ = output_width;
    picture_output_height_ = output_height;
    picture_frame_width_ = shown_width_;
    picture_frame_height_ = shown_height_;
    picture_stale_ = true;
  }
  const Rect& r = composer_.layout().rect;
  // A new texture or a replaced frame needs the whole picture; otherwise only the part that
  // samples changed pixels is composed.
  const Rect box = picture_stale_ || texture_stale_ ? Rect{0, 0, r.w, r.h}
                                                    : composer_.PictureBoxOf(texture_dirty_);
  if (!box.empty()) {
    const SDL_Rect area{box.x, box.y, box.w, box.h};
    void* raw;
    int pitch;
    // A locked area is for writing only and may not hold the old pixels, so all of the box has to
    // be filled before unlocking.
    if (SDL_LockTexture(picture_, &area, &raw, &pitch) != 0) return false;
    composer_.Compose(shown_.data(), box, static_cast<uint8_t*>(raw), pitch);
    SDL_UnlockTexture(picture_);
  }
  picture_stale_ = texture_stale_ = false;
  texture_dirty_ = FrameBox{};
  SDL_SetRenderTarget(renderer_, nullptr);
  // The back buffer is undefined after each present, so bars are cleared and the whole picture
  // copied every time, even for a one-pixel change.
  if (r.x > 0 || r.y > 0 || r.w < output_width || r.h < output_height) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect rect{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, picture_, nullptr, &rect);
  SDL_RenderPresent(renderer_);
  return true;
}

void Display::RenderWithRenderer() {
  if (!shown_.empty()) {
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    if (DrawComposed(output_width, output_height)) return;
  }
  bool has_frame = !shown_.empty() && EnsureFrameTexture(shown_width_, shown_height_);
  if (has_frame && (texture_stale_ || !texture_dirty_.empty())) {
    // Only the box that changed goes to the texture: a trail step is one pixel.
    FrameBox box = texture_dirty_;
    if (texture_stale_) box = {0, 0, shown_width_, shown_height_};
    const SDL_Rect rect{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    void* raw;
    int pitch;
    if (SDL_LockTexture(frame_texture_, &rect, &raw, &pitch) == 0) {
      for (int y = 0; y < rect.h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(raw) + y * pitch);
        const uint8_t* source =
            shown_.data() + static_cast<size_t>(box.y0 + y) * shown_width_ + box.x0;
        // The mask keeps the index within 0 to 15 whatever the frame byte holds.
        for (int x = 0; x < rect.w; ++x) row[x] = 0xFF000000u | pc::kPalette[source[x] & 15];
      }
      SDL_UnlockTexture(frame_texture_);
      texture_stale_ = false;
      texture_dirty_ = FrameBox{};
    } else {
      // Draws black this once; the stale flag and dirty box stay set, so the next draw tries the
      // upload again.
      has_frame = false;
    }
  }
  const int frame_width = shown_width_;
  const int frame_height = shown_height_;
  SDL_Texture* source = nullptr;
  ScreenLayout layout;
  int source_width = frame_width;
  int source_height = frame_height;
  if (has_frame) {
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    layout =
        ComputeLayout(frame_width, frame_height, output_width, output_height, max_texture_size_);
    source = frame_texture_;
    SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
    const int width = frame_width * layout.scale_x;
    const int height = frame_height * layout.scale_y;
    // With scales of 3 and 4 a 320x200 frame would fill a 960x800 target. If any condition fails,
    // source stays the frame texture and is stretched straight to the window.
    if (targets_ && (width != frame_width || height != frame_height) &&
        EnsureScaledTexture(width, height) && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
      source = scaled_;
      source_width = width;
      source_height = height;
    }
  }
  // Back to the window before clearing, or the clear would wipe the enlarged frame in scaled_.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source) {
    // At exactly the picture's size nothing is smoothed, so 640x480 stays pixel for pixel.
    const bool exact = source_width == layout.rect.w && source_height == layout.rect.h;
    SDL_SetTextureScaleMode(source, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const SDL_Rect rect{layout.rect.x, layout.rect.y, layout.rect.w, layout.rect.h};
    SDL_RenderCopy(renderer_, source, nullptr, &rect);
  }
  SDL_RenderPresent(renderer_);
}

void Display::ToggleFullScreen() {
  if (fullscreen_) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
  } else {
    // Remembers the size the user left the window at, for the next return from full screen.
    SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
    // Cover the desktop first, for an X server without a window manager.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) == 0) {
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(SDL_DISABLE);
  }
  fullscreen_ = !fullscreen_;
  Invalidate();
}

// While hidden, DueIn reports -1 but TakeRows goes on collecting changes; Invalidate on showing
// has the latest frame drawn in full.
void Display::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    SDL_ShowWindow(window_);
    Invalidate();
  } else {
    SDL_HideWindow(window_);
  }
}

// Null pointers make a second call harmless, as when the destructor follows DropTextures, and the
// zeroed sizes make the next draw build each texture afresh.
void Display::ReleaseTextures() {
  if (frame_texture_) SDL_DestroyTexture(frame_texture_);
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (picture_) SDL_DestroyTexture(picture_);
  frame_texture_ = scaled_ = picture_ = nullptr;
  picture_output_width_ = picture_output_height_ = 0;
  texture_width_ = texture_height_ = scaled_width_ = scaled_height_ = 0;
  texture_stale_ = true;
}

void Display::DropTextures() {
  ReleaseTextures();
  Invalidate();
}

}  // namespace quorvane::host

#include "host/sdl/sdl_video.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pc/palette.h"

namespace quorvane::host {
namespace {

int WholeFactor(int picture, int frame, int max_texture_size) {
  int factor = std::max(1, (picture + frame - 1) / frame);
  return std::min(factor, std::max(1, max_texture_size / frame));
}

// Mixes two 0xRRGGBB colours, `weight` 256ths of the second; red and blue go together.
inline uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  const uint32_t w = static_cast<uint32_t>(weight), v = 256 - w;
  const uint32_t rb = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8;
  const uint32_t g = ((a & 0xFF00) * v + (b & 0xFF00) * w + 0x8000) >> 8;
  return (rb & 0xFF00FF) | (g & 0xFF00);
}

// An 0xRRGGBB colour in a surface's format, as SDL_MapRGB makes it.
inline Uint32 MapRgb(const SDL_PixelFormat* format, uint32_t rgb) {
  const Uint8 r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  if (format->palette) return SDL_MapRGB(format, r, g, b);
  return (static_cast<Uint32>(r >> format->Rloss) << format->Rshift) |
         (static_cast<Uint32>(g >> format->Gloss) << format->Gshift) |
         (static_cast<Uint32>(b >> format->Bloss) << format->Bshift) | format->Amask;
}

void StoreLine(uint8_t* target, const Uint32* line, int count, int bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 4:
      std::memcpy(target, line, static_cast<size_t>(count) * 4);
      break;
    case 3:
      for (int i = 0; i < count; ++i) {
        const Uint32 v = line[i];
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        target[3 * i] = v & 255, target[3 * i + 1] = (v >> 8) & 255,
                   target[3 * i + 2] = (v >> 16) & 255;
#else
        target[3 * i] = (v >> 16) & 255, target[3 * i + 1] = (v >> 8) & 255,
                   target[3 * i + 2] = v & 255;
#endif
      }
      break;
    case 2:
      for (int i = 0; i < count; ++i) {
        const Uint16 v = static_cast<Uint16>(line[i]);
        std::memcpy(target + 2 * i, &v, 2);
      }
      break;
    default:
      for (int i = 0; i < count; ++i) target[i] = static_cast<uint8_t>(line[i]);
      break;
  }
}

}  // namespace

ScreenLayout ComputeLayout(int frame_width, int frame_height, int output_width, int output_height,
                           int max_texture_size) {
  ScreenLayout layout;
  if (frame_width <= 0 || frame_height <= 0 || output_width <= 0 || output_height <= 0) {
    return layout;
  }
  int width = output_width;
  int height = output_width * 3 / 4;
  if (height > output_height) {
    height = output_height;
    width = output_height * 4 / 3;
  }
  layout.rect = {(output_width - width) / 2, (output_height - height) / 2, width, height};
  layout.scale_x = WholeFactor(width, frame_width, max_texture_size);
  layout.scale_y = WholeFactor(height, frame_height, max_texture_size);
  return layout;
}

void FrameBox::Add(const FrameBox& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0), y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1), y1 = std::max(y1, other.y1);
}

FrameBox CopyChanges(const uint8_t* source, int width, int first_row, int end_row,
                     uint8_t* target) {
  FrameBox box;
  for (int y = first_row; y < end_row; ++y) {
    const uint8_t* from = source + static_cast<size_t>(y) * width;
    uint8_t* to = target + static_cast<size_t>(y) * width;
    if (std::memcmp(from, to, static_cast<size_t>(width)) == 0) continue;
    int x0 = 0;
    while (from[x0] == to[x0]) ++x0;
    int x1 = width;
    while (from[x1 - 1] == to[x1 - 1]) --x1;
    std::memcpy(to + x0, from + x0, static_cast<size_t>(x1 - x0));
    box.Add({x0, y, x1, y + 1});
  }
  return box;
}

std::vector<Tap> ComputeTaps(int frame, int factor, int output) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(0, output)));
  const int enlarged = frame * factor;
  if (enlarged <= 0) return taps;
  for (int o = 0; o < output; ++o) {
    // The output pixel's centre in the enlarged image, in texel units as a linear filter
    // takes it: the two texels around it and how far along it lies between them.
    const double u = (o + 0.5) * enlarged / output - 0.5;
    const double below = std::floor(u);
    const int i0 = std::clamp(static_cast<int>(below), 0, enlarged - 1);
    const int i1 = std::clamp(static_cast<int>(below) + 1, 0, enlarged - 1);
    Tap& tap = taps[static_cast<size_t>(o)];
    tap.first = i0 / factor;
    tap.second = i1 / factor;
    tap.weight = static_cast<int>(std::lround((u - below) * 256));
    // A tap that does not blend names its one pixel twice, so a changed pixel redraws
    // exactly the output pixels that show it.
    if (tap.weight >= 256) tap.first = tap.second;
    if (tap.weight == 0 || tap.weight >= 256 || tap.first == tap.second) {
      tap.second = tap.first;
      tap.weight = 0;
    }
  }
  return taps;
}

Display::~Display() {
  ReleaseTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Display::Open(bool renderer_only, std::string* error) {
  // The window's size when Alt+Enter leaves full screen: the largest whole multiple of
  // 640x480 that leaves a margin on the desktop.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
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
  refresh_ns_ = 1000000000ull / static_cast<unsigned>(hertz);
}

bool Display::TakeRows(const uint8_t* pixels, int width, int height, int first_row, int end_row) {
  const size_t size = static_cast<size_t>(width) * height;
  std::lock_guard<std::mutex> lock(mutex_);
  if (width != frame_width_ || height != frame_height_ || frame_.size() != size) {
    frame_.assign(pixels, pixels + size);
    frame_width_ = width;
    frame_height_ = height;
    dirty_ = FrameBox{};
    redraw_ = true;
  } else {
    const FrameBox changed = CopyChanges(pixels, width, std::max(first_row, 0),
                                         std::min(end_row, height), frame_.data());
    if (changed.empty()) return false;
    dirty_.Add(changed);
  }
  texture_stale_ = true;
  stalled_ = false;
  return true;
}

void Display::Invalidate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    redraw_ = true;
    stalled_ = false;
  }
  ReadRefreshRate();  // the window may be on another display now
}

bool Display::Pending() const {
  return redraw_ || !dirty_.empty();
}

int64_t Display::DueIn(uint64_t now_ns) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return DueInLocked(now_ns);
}

int64_t Display::DueInLocked(uint64_t now_ns) const {
  if (!visible_ || stalled_ || !Pending()) return -1;
  if (!updated_) return 0;
  const uint64_t due = last_update_ns_ + refresh_ns_;
  return now_ns >= due ? 0 : static_cast<int64_t>(due - now_ns);
}

int64_t Display::RefreshLeft(uint64_t now_ns) const {
  if (!visible_ || !updated_) return -1;
  const uint64_t end = last_update_ns_ + refresh_ns_;
  return now_ns < end ? static_cast<int64_t>(end - now_ns) : -1;
}

void Display::Update(uint64_t now_ns, bool at_once) {
  std::unique_lock<std::mutex> lock(mutex_);
  const int64_t due = DueInLocked(now_ns);
  if (due < 0 || (due > 0 && !at_once)) return;
  // Taken now: what the game changes while this is drawn waits for the next update.
  const FrameBox dirty = dirty_;
  const bool redraw = redraw_;
  dirty_ = FrameBox{};
  redraw_ = false;
  bool drawn = true;
  if (renderer_) {
    RenderWithRenderer(lock);
  } else {
    drawn = DrawSurface(lock, dirty, redraw);
  }
  if (!drawn) {
    if (!lock.owns_lock()) lock.lock();
    stalled_ = true;
    redraw_ = true;
  }
  last_update_ns_ = now_ns;
  updated_ = true;
}

// Computes picture columns [x0, x1) of rows [y0, y1) into the window surface.
void Display::FillPicture(SDL_Surface* surface, int x0, int y0, int x1, int y1) {
  const SDL_PixelFormat* format = surface->format;
  const int bytes = format->BytesPerPixel;
  const int count = x1 - x0;
  line_.resize(static_cast<size_t>(std::max(0, count)));
  const Tap* previous = nullptr;
  for (int y = y0; y < y1; ++y) {
    const Tap& row = rows_[static_cast<size_t>(y)];
    // Rows of the same taps are the same: a whole factor repeats each one.
    if (!previous || !(*previous == row)) {
      const uint8_t* a = frame_.data() + static_cast<size_t>(row.first) * frame_width_;
      const uint8_t* b = frame_.data() + static_cast<size_t>(row.second) * frame_width_;
      for (int x = x0; x < x1; ++x) {
        const Tap& column = columns_[static_cast<size_t>(x)];
        Uint32 pixel;
        if (row.weight == 0 && column.weight == 0) {
          pixel = mapped_[a[column.first] & 15];
        } else {
          auto rgb = [](uint8_t index) { return pc::kPalette[index & 15]; };
          uint32_t colour = rgb(a[column.first]);
          if (column.weight) colour = Mix(colour, rgb(a[column.second]), column.weight);
          if (row.weight) {
            uint32_t below = rgb(b[column.first]);
            if (column.weight) below = Mix(below, rgb(b[column.second]), column.weight);
            colour = Mix(colour, below, row.weight);
          }
          pixel = MapRgb(format, colour);
        }
        line_[static_cast<size_t>(x - x0)] = pixel;
      }
    }
    previous = &row;
    uint8_t* target = static_cast<uint8_t*>(surface->pixels) +
                      static_cast<size_t>(layout_.rect.y + y) * surface->pitch +
                      static_cast<size_t>(layout_.rect.x + x0) * bytes;
    StoreLine(target, line_.data(), count, bytes);
  }
}

// Called with the lock held; lets it go before the picture is sent to the window system.
bool Display::DrawSurface(std::unique_lock<std::mutex>& lock, const FrameBox& dirty, bool redraw) {
  // Asked for each time: SDL makes it anew after the window's size changed.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
    redraw = true;
  }
  const bool has_frame = !frame_.empty();
  if (redraw) {
    surface_ = surface;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    layout_ = has_frame
                  ? ComputeLayout(frame_width_, frame_height_, surface->w, surface->h, INT_MAX)
                  : ScreenLayout{};
    columns_ = ComputeTaps(frame_width_, layout_.scale_x, layout_.rect.w);
    rows_ = ComputeTaps(frame_height_, layout_.scale_y, layout_.rect.h);
    for (int i = 0; i < 16; ++i) mapped_[i] = MapRgb(surface->format, pc::kPalette[i]);
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  SDL_Rect changed{0, 0, 0, 0};
  if (redraw) {
    const SDL_Rect& r = layout_.rect;
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bars[4] = {
        {0, 0, surface->w, r.y},
        {0, r.y + r.h, surface->w, surface->h - r.y - r.h},
        {0, r.y, r.x, r.h},
        {r.x + r.w, r.y, surface->w - r.x - r.w, r.h},
    };
    if (has_frame) {
      SDL_FillRects(surface, bars, 4, black);
      FillPicture(surface, 0, 0, r.w, r.h);
    } else {
      SDL_FillRect(surface, nullptr, black);
    }
    changed = {0, 0, surface->w, surface->h};
  } else if (has_frame && !dirty.empty()) {
    // The picture's columns and rows that sample a changed pixel, blends included. Both
    // taps only ever grow along the picture, so each set is one run.
    auto first_using = [](const std::vector<Tap>& taps, int from) {
      return static_cast<int>(
          std::partition_point(taps.begin(), taps.end(),
                               [from](const Tap& t) { return t.second < from; }) -
          taps.begin());
    };
    auto end_using = [](const std::vector<Tap>& taps, int to) {
      return static_cast<int>(std::partition_point(taps.begin(), taps.end(),
                                                   [to](const Tap& t) { return t.first < to; }) -
                              taps.begin());
    };
    const int x0 = first_using(columns_, dirty.x0), x1 = end_using(columns_, dirty.x1);
    const int y0 = first_using(rows_, dirty.y0), y1 = end_using(rows_, dirty.y1);
    if (x1 > x0 && y1 > y0) {
      FillPicture(surface, x0, y0, x1, y1);
      changed = {layout_.rect.x + x0, layout_.rect.y + y0, x1 - x0, y1 - y0};
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  lock.unlock();
  if (changed.w <= 0 || changed.h <= 0) return true;
  return SDL_UpdateWindowSurfaceRects(window_, &changed, 1) == 0;
}

bool Display::EnsureFrameTexture(int width, int height) {
  if (frame_texture_ && width == texture_width_ && height == texture_height_) return true;
  if (frame_texture_) SDL_DestroyTexture(frame_texture_);
  frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
  texture_width_ = frame_texture_ ? width : 0;
  texture_height_ = frame_texture_ ? height : 0;
  texture_stale_ = true;
  return frame_texture_ != nullptr;
}

bool Display::EnsureScaledTexture(int width, int height) {
  if (scaled_ && width == scaled_width_ && height == scaled_height_) return true;
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                              height);
  scaled_width_ = scaled_ ? width : 0;
  scaled_height_ = scaled_ ? height : 0;
  return scaled_ != nullptr;
}

// Called with the lock held; lets it go once the frame is in its texture.
void Display::RenderWithRenderer(std::unique_lock<std::mutex>& lock) {
  bool has_frame = !frame_.empty() && EnsureFrameTexture(frame_width_, frame_height_);
  if (has_frame && texture_stale_) {
    void* raw;
    int pitch;
    if (SDL_LockTexture(frame_texture_, nullptr, &raw, &pitch) == 0) {
      for (int y = 0; y < frame_height_; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(raw) + y * pitch);
        const uint8_t* source = frame_.data() + static_cast<size_t>(y) * frame_width_;
        for (int x = 0; x < frame_width_; ++x) row[x] = 0xFF000000u | pc::kPalette[source[x] & 15];
      }
      SDL_UnlockTexture(frame_texture_);
      texture_stale_ = false;
    } else {
      has_frame = false;
    }
  }
  const int frame_width = frame_width_;
  const int frame_height = frame_height_;
  lock.unlock();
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
    if (targets_ && (width != frame_width || height != frame_height) &&
        EnsureScaledTexture(width, height) && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
      source = scaled_;
      source_width = width;
      source_height = height;
    }
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source) {
    // At exactly the picture's size nothing is smoothed, so 640x480 stays pixel for pixel.
    const bool exact = source_width == layout.rect.w && source_height == layout.rect.h;
    SDL_SetTextureScaleMode(source, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, source, nullptr, &layout.rect);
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

void Display::ReleaseTextures() {
  if (frame_texture_) SDL_DestroyTexture(frame_texture_);
  if (scaled_) SDL_DestroyTexture(scaled_);
  frame_texture_ = scaled_ = nullptr;
  texture_width_ = texture_height_ = scaled_width_ = scaled_height_ = 0;
  texture_stale_ = true;
}

void Display::DropTextures() {
  ReleaseTextures();
  Invalidate();
}

}  // namespace quorvane::host

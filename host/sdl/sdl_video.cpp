#include "host/sdl/sdl_video.h"

#include <algorithm>

namespace quorvane::host {
namespace {

// The 16 colours of the PC's colour monitor, as 0xAARRGGBB.
constexpr uint32_t kPalette[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

int WholeFactor(int picture, int frame, int max_texture_size) {
  int factor = std::max(1, (picture + frame - 1) / frame);
  return std::min(factor, std::max(1, max_texture_size / frame));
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

Display::~Display() {
  DropTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Display::Open(std::string* error) {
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
  // Shown only now: making the renderer may remake the window, which should not flash.
  SDL_ShowWindow(window_);
  SDL_ShowCursor(SDL_DISABLE);  // the game has no mouse; the cursor comes back in a window
  return true;
}

bool Display::EnsureFrameTexture(int width, int height) {
  if (frame_ && width == frame_width_ && height == frame_height_) return true;
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             width, height);
  frame_width_ = frame_ ? width : 0;
  frame_height_ = frame_ ? height : 0;
  return frame_ != nullptr;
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

void Display::SetFrame(const uint8_t* pixels, int width, int height) {
  has_frame_ = false;
  if (!EnsureFrameTexture(width, height)) return;
  void* raw;
  int pitch;
  if (SDL_LockTexture(frame_, nullptr, &raw, &pitch) != 0) return;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(raw) + y * pitch);
    const uint8_t* source = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) row[x] = kPalette[source[x] & 15];
  }
  SDL_UnlockTexture(frame_);
  has_frame_ = true;
}

void Display::Render() {
  if (!visible_) return;
  SDL_Texture* source = nullptr;
  ScreenLayout layout;
  int source_width = frame_width_;
  int source_height = frame_height_;
  if (has_frame_) {
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    layout =
        ComputeLayout(frame_width_, frame_height_, output_width, output_height, max_texture_size_);
    source = frame_;
    SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
    const int width = frame_width_ * layout.scale_x;
    const int height = frame_height_ * layout.scale_y;
    if (targets_ && (width != frame_width_ || height != frame_height_) &&
        EnsureScaledTexture(width, height) && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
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
}

void Display::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    SDL_ShowWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
}

void Display::DropTextures() {
  if (frame_) SDL_DestroyTexture(frame_);
  if (scaled_) SDL_DestroyTexture(scaled_);
  frame_ = scaled_ = nullptr;
  frame_width_ = frame_height_ = scaled_width_ = scaled_height_ = 0;
  has_frame_ = false;
}

}  // namespace quorvane::host

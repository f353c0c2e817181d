// The window and its picture: the PC palette, the 4:3 monitor shape and sharp scaling.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace quorvane::host {

// Where a frame goes in the output, and the whole-number factors of the sharp pass.
struct ScreenLayout {
  SDL_Rect rect{0, 0, 0, 0};  // the 4:3 picture, centred; the rest is black
  int scale_x = 1;            // nearest-neighbour factors into the intermediate texture
  int scale_y = 1;
};

// The picture keeps the original monitor's 4:3 shape whatever the frame's size. The frame
// is first enlarged by whole factors to at least the picture's size, then smoothed down
// to it: integer scales stay exact, any other scale blends at most one output pixel at
// each edge, so every PC pixel keeps the same size on screen.
ScreenLayout ComputeLayout(int frame_width, int frame_height, int output_width, int output_height,
                           int max_texture_size);

class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Opens the full-screen window; on failure says why in *error.
  bool Open(std::string* error);
  // Converts an indexed frame (colour numbers 0-15) into the frame texture.
  void SetFrame(const uint8_t* pixels, int width, int height);
  // Draws the last frame (black before the first) and presents it at the next refresh.
  void Render();
  void ToggleFullScreen();
  void SetVisible(bool visible);
  bool visible() const { return visible_; }
  // The renderer lost its textures (SDL_RENDER_DEVICE_RESET): they are made anew, and
  // the caller gives the frame again.
  void DropTextures();

 private:
  bool EnsureFrameTexture(int width, int height);
  bool EnsureScaledTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // the frame, one texel a PC pixel
  SDL_Texture* scaled_ = nullptr;  // the frame enlarged by whole factors
  int frame_width_ = 0;
  int frame_height_ = 0;
  bool has_frame_ = false;
  int scaled_width_ = 0;
  int scaled_height_ = 0;
  int max_texture_size_ = 4096;
  bool targets_ = false;
  bool fullscreen_ = true;
  bool visible_ = true;
  int windowed_width_ = 640;
  int windowed_height_ = 480;
};

}  // namespace quorvane::host

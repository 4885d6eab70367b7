// Texts and pictures drawn straight on the scene, for the screens that have no theme
// document (the credits, the donate page): the game's presentation draws through
// this, and so do the tests that check those screens on a recording device.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "menus/menu_context.h"

namespace graphics {
struct SceneContext;
}
namespace platform::gfx {
class RenderDevice;
class Texture;
}  // namespace platform::gfx

namespace menus {

// A texture on device holding the picture's pixels (null when the device cannot make
// one). Call it only on the thread that draws.
std::unique_ptr<platform::gfx::Texture> MakeTexture(platform::gfx::RenderDevice& device, const Picture& picture);

class SceneDrawing {
 public:
  SceneDrawing();
  ~SceneDrawing();
  SceneDrawing(const SceneDrawing&) = delete;
  SceneDrawing& operator=(const SceneDrawing&) = delete;

  // Both draw nothing without a scene (or its fonts, quad or device).
  void Text(graphics::SceneContext* scene, const std::u16string& font, const std::u16string& text,
            const DrawPlace& at);
  void Picture(graphics::SceneContext* scene, const std::shared_ptr<const menus::Picture>& picture,
               const DrawPlace& at);

 private:
  // Each picture's texture, made at its first draw on the thread that draws, for as
  // long as the picture lives and the device stays the same.
  struct Made {
    std::weak_ptr<const menus::Picture> picture;
    platform::gfx::RenderDevice* device = nullptr;
    std::unique_ptr<platform::gfx::Texture> texture;
  };
  std::map<const menus::Picture*, Made> textures_;
};

}  // namespace menus

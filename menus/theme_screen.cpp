/*
 * Presents a loaded MenuTheme as a ScreenTheme: most calls forward straight to the theme, while
 * images set from any thread wait in a map and become textures only inside Render. LoadMenuTheme
 * builds the screen and returns null when the theme document fails to load.
 */
#include "menus/theme_screen.h"

#include <map>

#include "core/utils.h"
#include "graphics/scene_context.h"
#include "graphics/transform.h"
#include "menus/scene_drawing.h"
#include "platform/gfx/render_device.h"
#include "theme/menu_theme.h"

namespace menus {
namespace {

class MenuThemeScreen : public ScreenTheme {
 public:
  explicit MenuThemeScreen(graphics::SceneContext* scene) : scene_(scene), theme_(scene) {}
  bool Load(const std::u16string& folder, const std::string& document) { return theme_.Load(folder, ToWide(document)); }

  // The theme takes the list's name last, so the forwarding reorders the arguments.
  void SetListItems(const std::string& list, const ListRow* rows, const int32_t* selected, int32_t count) override {
    theme_.SetListItems(rows, selected, count, list);
  }
  void TriggerEvent(const std::string& element, const std::string& row, const std::string& event) override {
    theme_.TriggerEvent(element, row, event);
  }
  void SetText(const std::string& element, const std::u16string& text) override { theme_.SetText(element, text); }
  std::u16string GetText(const std::string& element) const override { return theme_.GetText(element); }
  std::u16string FitListTail(const std::string& list, const std::u16string& path) const override {
    return theme_.FitListTail(list, path);
  }
  void SetTextHighlight(const std::string& element, int32_t first, int32_t last) override {
    theme_.SetTextHighlight(first, last, element);
  }
  // The decoded picture is turned into a texture at the next draw, on the main thread
  // (the only one that may touch the device); null gives the element its own image.
  void SetImage(const std::string& element, std::shared_ptr<const Picture> picture) override {
    // A second picture for the same element before the next draw replaces the first; only the
    // latest is uploaded.
    pending_[element] = std::move(picture);
  }
  void StopAnimations() override { theme_.StopAnimations(); }
  void ResetElements() override { theme_.ResetElements(); }
  void ControlVideo(int32_t command) override { theme_.ControlVideo(command); }
  void Render(float x, float y, float scale) override {
    // Uploads first, so images set since the last frame show in this one.
    UploadPendingImages();
    // The theme draws under a parent transform that places it at (x, y) and scales it evenly in x
    // and y, with z left at 1.
    graphics::Transform parent;
    parent.position = glm::vec3(x, y, 0.0f);
    parent.scale = glm::vec3(scale, scale, 1.0f);
    theme_.Render(&parent);
  }

 private:
  void UploadPendingImages() {
    for (auto& [element, picture] : pending_) {
      std::shared_ptr<const platform::gfx::Texture> texture;
      // With no picture, no scene or no device, or when MakeTexture yields nothing, the element
      // gets a null texture, which gives it its own image.
      if (picture && scene_ && scene_->device) texture = MakeTexture(*scene_->device, *picture);
      if (texture) theme_.SetImageTexture(std::move(texture), element);
      else theme_.SetImageTexture(nullptr, element);
    }
    // Cleared so each queued picture is uploaded once.
    pending_.clear();
  }

  graphics::SceneContext* scene_;
  theme::MenuTheme theme_;
  std::map<std::string, std::shared_ptr<const Picture>> pending_;
};

}  // namespace

std::unique_ptr<ScreenTheme> LoadMenuTheme(graphics::SceneContext* scene, const std::string& document,
                                           const std::u16string& dynamicFolder) {
  auto screen = std::make_unique<MenuThemeScreen>(scene);
  if (!screen->Load(dynamicFolder, document)) return nullptr;
  return screen;
}

}  // namespace menus

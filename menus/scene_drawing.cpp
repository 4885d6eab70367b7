/*
 * Draws texts and pictures onto a scene without a theme document. Text passes a position, scale
 * and alpha to the scene's fonts. Picture keeps one texture per picture, keyed by its address, and
 * makes it again when the picture or the device changes. Before each picture draw it drops cached
 * textures whose pictures no longer live.
 */
#include "menus/scene_drawing.h"

#include "graphics/image.h"
#include "graphics/scene_context.h"
#include "graphics/transform.h"
#include "platform/gfx/render_device.h"

namespace menus {

// The picture's pixels are copied into the image data, which is then moved into the device's call.
std::unique_ptr<platform::gfx::Texture> MakeTexture(platform::gfx::RenderDevice& device, const Picture& picture) {
  platform::gfx::ImageData image;
  image.width = picture.width;
  image.height = picture.height;
  image.rgba.assign(picture.rgba.begin(), picture.rgba.end());
  return device.CreateTexture(std::move(image));
}

SceneDrawing::SceneDrawing() = default;
SceneDrawing::~SceneDrawing() = default;

void SceneDrawing::Text(graphics::SceneContext* scene, const std::u16string& font, const std::u16string& text,
                        const DrawPlace& at) {
  if (!scene) return;
  graphics::Transform t;
  t.position = glm::vec3(at.x, at.y, at.z);
  t.scale = glm::vec3(at.scale, at.scale, 1.0f);
  t.alpha = at.alpha;
  // Size 0: every letter at its picture's own size, times the scale.
  scene->fonts.DrawText(&t, 0, 0, -1, -1, text, font, 0.0f);
}

void SceneDrawing::Picture(graphics::SceneContext* scene, const std::shared_ptr<const menus::Picture>& picture,
                           const DrawPlace& at) {
  if (!scene || !scene->device || !scene->quad || !picture || picture->width <= 0 || picture->height <= 0) return;
  // Textures of pictures gone are let go.
  for (auto it = textures_.begin(); it != textures_.end();)
    it = it->second.picture.expired() ? textures_.erase(it) : std::next(it);
  // A picture's first draw creates an empty entry, and its null texture makes the check below
  // build one.
  Made& made = textures_[picture.get()];
  // The lock comparison catches a different picture at a reused address, and the device comparison
  // catches a device replaced since the texture was made.
  if (made.picture.lock() != picture || made.device != scene->device || !made.texture) {
    made.picture = picture;
    made.device = scene->device;
    made.texture = MakeTexture(*scene->device, *picture);
  }
  // When the device could not make a texture nothing is drawn, and the next draw tries again.
  if (!made.texture) return;
  graphics::Image drawn;
  drawn.texture = made.texture.get();
  drawn.ownTexture = made.texture.get();
  drawn.width = picture->width;
  drawn.height = picture->height;
  drawn.ResetMaterial();
  drawn.material.diffuse.a = at.alpha;
  drawn.transform.position = glm::vec3(at.x, at.y, at.z);
  // The scale is uniform here, z included, whereas text keeps z at 1.
  drawn.transform.scale = glm::vec3(at.scale);
  drawn.transform.alpha = at.alpha;
  scene->quad->Render3D(drawn, false, 0.0f);
}

}  // namespace menus

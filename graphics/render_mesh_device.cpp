// The mesh code's drawing calls on the renderer's device.
#include "graphics/render_mesh_device.h"

#include "graphics/image_decode_pool.h"

namespace graphics {

namespace gfx = platform::gfx;

// Turning sharing off drops the pool and every kept decode, so later textures decode afresh.
// Turning it on without a pool still shares pixels, but decodes them here on first use.
void RenderMeshDevice::ShareDecodes(bool on, ImageDecodePool* pool) {
  shareDecodes_ = on;
  pool_ = on ? pool : nullptr;
  if (!on) decoded_.clear();
}

// With a pool, a model it queued comes from it. kDecoded fills out, and kFailed hands the pool's
// reason to error (when one is given) and fails without reading the file. Only kNotQueued falls
// back to the base loader.
bool RenderMeshDevice::LoadModelFile(std::string_view path, platform::model::XModel& out, std::string* error) {
  if (pool_) {
    std::string reason;
    switch (pool_->TakeModel(std::string(path), out, reason)) {
      case ImageDecodePool::Taken::kDecoded: return true;
      case ImageDecodePool::Taken::kFailed:
        if (error) *error = std::move(reason);
        return false;
      case ImageDecodePool::Taken::kNotQueued: break;
    }
  }
  return MeshDevice::LoadModelFile(path, out, error);
}

std::unique_ptr<gfx::Texture> RenderMeshDevice::CreateTextureFromFile(std::string_view path) {
  if (!device_) return nullptr;
  // With sharing off, each call decodes through the device, however often the same path is asked
  // for.
  if (!shareDecodes_) return device_->CreateTextureFromFile(path);
  const std::string key(path);
  // Kept pixels are keyed by the path text as given, so only an identical string finds them.
  auto it = decoded_.find(key);
  if (it == decoded_.end()) {
    auto image = std::make_shared<gfx::ImageData>();
    // Without a pool, every miss counts as not queued and is decoded here.
    const ImageDecodePool::Taken taken = pool_ ? pool_->Take(key, *image) : ImageDecodePool::Taken::kNotQueued;
    // A file that does not decode is tried again next time, as without sharing.
    if (taken == ImageDecodePool::Taken::kFailed) return nullptr;
    if (taken == ImageDecodePool::Taken::kNotQueued && !gfx::DecodeImageFile(path, *image)) return nullptr;
    // Only a successful decode is kept; later calls for this path skip decoding and reuse the same
    // image.
    it = decoded_.emplace(key, std::move(image)).first;
  }
  // Each call still returns a texture object of its own, built from the one shared image.
  return device_->CreateSharedTexture(it->second);
}

void RenderMeshDevice::SetWorldTransform(const glm::mat4& world) {
  // A column-vector glm matrix holds the same floats as our row-vector one.
  if (device_) device_->SetTransform(gfx::TransformKind::kWorld, gfx::Matrix(world));
}

void RenderMeshDevice::SetMaterial(const MeshMaterial& m) {
  if (device_) device_->SetMaterial(gfx::Material{m.diffuse, m.ambient, m.specular, m.emissive, m.power});
}

void RenderMeshDevice::SetTexture(int stage, const gfx::Texture* texture) {
  if (device_) device_->SetTexture(stage, texture);
}

void RenderMeshDevice::SetTextureTransform(int stage, const glm::mat4* matrix) {
  // Stages outside 0 to kTextureStages - 1 are ignored. Stage 0 uses the first texture transform
  // and any other stage in range the second.
  if (!device_ || stage < 0 || stage >= gfx::kTextureStages) return;
  auto kind = stage == 0 ? gfx::TransformKind::kTexture0 : gfx::TransformKind::kTexture1;
  // A null matrix leaves the stored transform untouched and only switches transforming off for the
  // stage.
  if (matrix) device_->SetTransform(kind, gfx::Matrix(*matrix));
  device_->SetTextureStageState(stage, gfx::TextureStageState::kTextureTransformFlags,
                                uint32_t(matrix ? gfx::TextureTransform::kCount2 : gfx::TextureTransform::kDisable));
}

void RenderMeshDevice::DrawTriangles(const platform::model::XVertex* vertices, size_t vertexCount,
                                     const uint32_t* indices, size_t indexCount) {
  // The stride and vertex format below assume this layout: ten 4-byte floats, three for position,
  // three for the normal and two for each coordinate pair.
  static_assert(sizeof(platform::model::XVertex) == 40, "position, normal and two coordinate pairs");
  // indexCount / 3 drops a trailing partial triangle, e.g. 8 indices draw 2 triangles.
  if (!device_ || !vertices || !indices || indexCount < 3 || vertexCount == 0) return;
  device_->SetFVF(gfx::fvf::kXyz | gfx::fvf::kNormal | gfx::fvf::kTex2);
  device_->DrawIndexedPrimitiveUP(gfx::PrimitiveType::kTriangleList, uint32_t(vertexCount),
                                  uint32_t(indexCount / 3), indices, vertices, sizeof(platform::model::XVertex));
}

namespace {

void MakeGeometry(gfx::RenderDevice& device, std::unique_ptr<gfx::StaticGeometry>& geometry,
                  const platform::model::XMesh& mesh) {
  // Geometry is built from the whole mesh only while the slot is empty; once made, it is reused as
  // it stands.
  if (!geometry)
    geometry = device.CreateStaticGeometry(mesh.vertices.data(), uint32_t(mesh.vertices.size()),
                                           sizeof(platform::model::XVertex), mesh.indices.data(),
                                           uint32_t(mesh.indices.size()));
}

}  // namespace

void RenderMeshDevice::PrepareMeshGeometry(std::unique_ptr<gfx::StaticGeometry>& geometry,
                                           const platform::model::XMesh& mesh) {
  if (!device_ || mesh.vertices.empty() || mesh.indices.empty()) return;
  MakeGeometry(*device_, geometry, mesh);
  // If creation returned null, nothing is preloaded, and the next draw or prepare tries creating
  // it again.
  if (geometry) device_->Preload(*geometry);
}

void RenderMeshDevice::DrawMeshTriangles(std::unique_ptr<gfx::StaticGeometry>& geometry,
                                         const platform::model::XMesh& mesh, size_t firstIndex,
                                         size_t indexCount) {
  if (!device_ || indexCount < 3 || mesh.vertices.empty()) return;
  MakeGeometry(*device_, geometry, mesh);
  if (!geometry) return;
  device_->SetFVF(gfx::fvf::kXyz | gfx::fvf::kNormal | gfx::fvf::kTex2);
  // firstIndex is passed as the first index into the mesh's index list, and the count rounds down
  // to whole triangles.
  device_->DrawStaticGeometry(*geometry, gfx::PrimitiveType::kTriangleList, uint32_t(firstIndex),
                              uint32_t(indexCount / 3));
}

}  // namespace graphics

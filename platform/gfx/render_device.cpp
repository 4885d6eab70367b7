// What every back end shares: vertex format sizes, primitive counts, textures from
// files, and the Null back end.
#include "platform/gfx/render_device.h"

#include "platform/gfx/state_device.h"

#include <algorithm>

namespace platform::gfx {

// Gathers what every back end shares: the byte size of a vertex format, the vertices a primitive
// count needs, trace kind names, rectangle intersection, and the Null back end. StaticGeometry
// scans its indices once when made, so that RangeInBounds can usually answer without a scan. The
// base DrawStaticGeometry checks that scan and then hands the indices to DrawIndexedPrimitiveUP,
// so back ends that keep no copy of the geometry still draw it. CreateTextureFromFile decodes an
// image and passes it on to the back end's CreateTexture.
uint32_t VertexStride(uint32_t format) {
  uint32_t bytes = 0;
  // Position is required and kXyz is tested first, so a format with both position bits counts 12
  // bytes; for example 0x112 gives 12 + 12 (normal) + 8 (one pair) = 32.
  if (format & fvf::kXyz) bytes += 12;
  else if (format & fvf::kXyzRhw) bytes += 16;
  else return 0;
  if (format & fvf::kNormal) bytes += 12;
  if (format & fvf::kDiffuse) bytes += 4;
  if (format & fvf::kSpecular) bytes += 4;
  // Bits 8 to 11 hold the number of coordinate pairs (kTex1 gives 1, kTex2 gives 2); any larger
  // count makes the format undrawable.
  uint32_t texCount = (format & fvf::kTexCountMask) >> 8;
  if (texCount > 2) return 0;
  return bytes + texCount * 8;
}

// For example, four triangles need 12 vertices as a list and 6 as a strip or fan.
uint32_t VertexCountOf(PrimitiveType type, uint32_t n) {
  // Zero primitives yield 0 even for strips and fans, which callers take as nothing to draw.
  if (n == 0) return 0;
  switch (type) {
    case PrimitiveType::kPointList: return n;
    case PrimitiveType::kLineList: return n * 2;
    case PrimitiveType::kLineStrip: return n + 1;
    case PrimitiveType::kTriangleList: return n * 3;
    case PrimitiveType::kTriangleStrip:
    case PrimitiveType::kTriangleFan: return n + 2;
  }
  return 0;
}

const char* TraceKindName(TraceKind kind) {
  switch (kind) {
    case TraceKind::kProgram: return "program compiled";
    case TraceKind::kNewState: return "first draw under a new state";
    case TraceKind::kTextureUpload: return "texture upload";
    case TraceKind::kGeometryUpload: return "geometry upload";
    case TraceKind::kRingMove: return "streaming ring moved on";
    case TraceKind::kDraw: return "draw";
    case TraceKind::kClear: return "clear";
    case TraceKind::kPicture: return "picture copy";
    case TraceKind::kCount: break;
  }
  return "?";
}

ScissorRect Intersect(const ScissorRect& a, const ScissorRect& b) {
  ScissorRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  // Disjoint rectangles give a zero-size one at the clamped corner: {0,0,100,100} and
  // {150,0,200,50} give {150,0,150,0}.
  if (r.Empty()) return ScissorRect{r.left, r.top, r.left, r.top};
  return r;
}

StaticGeometry::StaticGeometry(const void* vertices, uint32_t vertexCount, uint32_t stride,
                               const uint32_t* indices, uint32_t indexCount)
    : vertices_(static_cast<const uint8_t*>(vertices)),
      vertexCount_(vertexCount),
      stride_(stride),
      indices_(indices),
      indexCount_(indexCount) {
  // The scan stops at the first index past the vertices; one such index is enough to set the flag.
  for (uint32_t i = 0; i < indexCount && !anyIndexPastEnd_; ++i) anyIndexPastEnd_ = indices[i] >= vertexCount;
}

bool StaticGeometry::RangeInBounds(uint32_t first, uint32_t count) const {
  // first is tested first so the subtraction cannot wrap, and first + count never overflows; with
  // 6 indices, first 3 takes count 3 but refuses 4.
  if (first > indexCount_ || count > indexCount_ - first) return false;
  // A mesh with no bad index skips the per-draw loop.
  if (!anyIndexPastEnd_) return true;
  for (uint32_t i = first; i < first + count; ++i)
    if (indices_[i] >= vertexCount_) return false;
  return true;
}

std::unique_ptr<StaticGeometry> RenderDevice::CreateStaticGeometry(const void* vertices, uint32_t vertexCount,
                                                                   uint32_t stride, const uint32_t* indices,
                                                                   uint32_t indexCount) {
  if (!vertices || !indices || vertexCount == 0 || indexCount == 0 || stride == 0) return nullptr;
  return std::make_unique<StaticGeometry>(vertices, vertexCount, stride, indices, indexCount);
}

void RenderDevice::DrawStaticGeometry(const StaticGeometry& g, PrimitiveType type, uint32_t firstIndex,
                                      uint32_t primitiveCount) {
  const uint32_t count = VertexCountOf(type, primitiveCount);
  // The check covers indices from firstIndex only; the whole vertex array is passed, so the
  // indices keep their meaning.
  if (count == 0 || !g.RangeInBounds(firstIndex, count)) return;
  DrawIndexedPrimitiveUP(type, g.VertexCount(), primitiveCount, g.Indices() + firstIndex, g.Vertices(), g.Stride());
}

std::unique_ptr<Texture> RenderDevice::CreateTextureFromFile(std::string_view path) {
  ImageData image;
  if (!DecodeImageFile(path, image)) return nullptr;
  return CreateTexture(std::move(image));
}

namespace {

// Draws and clears are dropped; the state setters it does not override stay with StateDevice.
// Textures carry only size, kind and samples.
class NullRenderDevice : public StateDevice {
 public:
  using StateDevice::StateDevice;
  BackEnd Kind() const override { return BackEnd::kNull; }
  void Clear(uint32_t, uint32_t, float, uint32_t) override {}
  void DrawPrimitive(PrimitiveType, uint32_t, uint32_t) override {}
  void DrawPrimitiveUP(PrimitiveType, uint32_t, const void*, uint32_t) override {}
  void DrawIndexedPrimitiveUP(PrimitiveType, uint32_t, uint32_t, const uint32_t*, const void*, uint32_t) override {}
  std::unique_ptr<Texture> CreateTexture(const ImageData& image) override {
    return std::make_unique<Texture>(image.width, image.height, TextureKind::kStatic);
  }
  std::unique_ptr<Texture> CreateTexture(ImageData&& image) override {
    return std::make_unique<Texture>(image.width, image.height, TextureKind::kStatic);
  }
  std::unique_ptr<Texture> CreateDynamicTexture(int w, int h) override {
    return std::make_unique<Texture>(w, h, TextureKind::kDynamic);
  }
  void UpdateTexture(Texture&, const uint8_t*, int, int) override {}
  std::unique_ptr<Texture> CreateRenderTexture(int w, int h, int samples = 0) override {
    return std::make_unique<Texture>(w, h, TextureKind::kRenderTarget, samples);
  }
  bool ReadPixels(ImageData&) override { return false; }
  void BeginScene() override {}
  void EndScene() override {}
};

}  // namespace

std::unique_ptr<RenderDevice> CreateNullRenderDevice(int width, int height) {
  return std::make_unique<NullRenderDevice>(width, height);
}

}  // namespace platform::gfx

#include "platform/gfx/device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "platform/image_probe.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace platform::gfx {
namespace {
// What the general reader may take for one allocation while it decodes one picture,
// set from the picture's header before each decode (0: no picture is being decoded).
// A compressed stream that inflates past what the header's size can hold is refused
// at the allocation that would pass the bound, not after gigabytes were taken.
thread_local size_t t_allocationBound = 0;
thread_local size_t t_largestAllocation = 0;
thread_local bool t_boundRefused = false;

void* BoundedMalloc(size_t bytes) {
  if (t_allocationBound != 0 && bytes > t_allocationBound) {
    t_boundRefused = true;
    return nullptr;
  }
  t_largestAllocation = std::max(t_largestAllocation, bytes);
  return std::malloc(bytes);
}

void* BoundedRealloc(void* p, size_t bytes) {
  if (t_allocationBound != 0 && bytes > t_allocationBound) {
    t_boundRefused = true;
    return nullptr;
  }
  t_largestAllocation = std::max(t_largestAllocation, bytes);
  return std::realloc(p, bytes);
}
}  // namespace
}  // namespace platform::gfx

#define STBI_MALLOC(bytes) platform::gfx::BoundedMalloc(bytes)
#define STBI_REALLOC(p, bytes) platform::gfx::BoundedRealloc(p, bytes)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
// The built-in JPEG and PNM readers write out of bounds and overflow on hostile
// files: JPEG goes to libjpeg-turbo, and no game file is PNM, PSD, PIC, HDR or GIF.
#define STBI_NO_JPEG
#define STBI_NO_PNM
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_HDR
#define STBI_NO_GIF
#define STBI_NO_LINEAR
#include <stb_image.h>

#include "platform/gfx/jpeg_decoder.h"
#include "platform/gfx/png_plain.h"
#include "platform/gfx/render_device.h"

namespace platform::gfx {

RenderDevice& Device::Render() {
  if (!render_) {
    std::unique_ptr<RenderDevice> made = hasContext_ ? CreateGlRenderDevice(width_, height_)
                                                     : CreateNullRenderDevice(width_, height_);
    made->SetBackBufferSamples(samples_);
    render_ = std::move(made);
  }
  return *render_;
}

void Device::SetBackBufferSize(int width, int height) {
  width_ = width;
  height_ = height;
  if (render_) render_->SetBackBufferSize(width, height);
}

void Device::SetBackBufferSamples(int samples) {
  samples_ = samples > 1 ? samples : 0;
  if (render_) render_->SetBackBufferSamples(samples_);
}


namespace {
// Image files larger than this are not game content.
constexpr size_t kMaxImageFileBytes = size_t(256) << 20;
// Neither side of a texture may exceed this (also bounds the decoded allocation).
constexpr int kMaxImageSide = 16384;

// The most one allocation of the general reader may take for a picture of this size
// held in a file of this many bytes: the compressed data gathered from its chunks (the
// reader doubles that buffer as it goes), and the inflated rows at up to 8 bytes a pixel
// (16-bit RGBA) plus a filter byte a row for each of the 7 interlace passes.
size_t GeneralReaderBound(size_t fileBytes, int width, int height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  return 2 * fileBytes + w * h * 8 + 8 * h + 8 * w + 4096;
}

bool IsJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8 &&
         static_cast<uint8_t>(bytes[2]) == 0xFF;
}

// Why this thread's last decode failed.
thread_local std::string t_imageFailure;

bool Refused(std::string reason) {
  t_imageFailure = std::move(reason);
  return false;
}

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

bool DecodeImageFile(std::string_view path, ImageData& out) {
  out = ImageData();
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, kMaxImageFileBytes))
    return Refused(platform::PathExists(path) ? "cannot be read" : "no such file");
  if (bytes.empty()) return Refused("empty file");
  return DecodeImageBytes(bytes, path, out);
}

std::string ImageFailure() { return t_imageFailure; }

bool DecodeImageBytes(std::string_view bytes, std::string_view nameForLog, ImageData& out) {
  out = ImageData();
  t_imageFailure.clear();
  if (bytes.empty()) return Refused("empty file");
  if (!platform::ImageFitsTheGame(bytes, nameForLog)) {
    platform::ImageHeader size;
    return Refused(platform::ProbeImage(bytes, &size) == platform::ImageProbe::kTooLarge
                       ? "too large: " + SizeText(size.width, size.height)
                       : "not a picture");
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Refused("file too large");
  if (IsJpeg(bytes)) return DecodeJpeg(bytes, out.width, out.height, out.rgba) || Refused("damaged");
  // The game's own pictures take the fast path; every other file the general reader.
  if (DecodePlainPng(bytes, kMaxImageSide, out) == PlainPng::kDecoded) return true;
  out = ImageData();  // what the fast path left half-written goes; a refusal leaves out empty
  if (!PngFitsTheGeneralReader(bytes)) return Refused("damaged");
  int w = 0, h = 0, channels = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return Refused("not a picture");
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return Refused("too large: " + SizeText(w, h));
  const int headerWidth = w, headerHeight = h;
  t_allocationBound = GeneralReaderBound(bytes.size(), w, h);
  t_largestAllocation = 0;
  t_boundRefused = false;
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
  t_allocationBound = 0;
  if (t_boundRefused) {
    platform::FileNotice("Image data larger than its size, not loaded: " + std::string(nameForLog) + " (" +
                         SizeText(headerWidth, headerHeight) + ")");
  }
  if (!pixels) return Refused(t_boundRefused ? "data larger than its size" : "damaged");
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

size_t LargestGeneralReaderAllocation() { return t_largestAllocation; }

bool ReadImageInfo(std::string_view path, int& width, int& height) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, kMaxImageFileBytes) || bytes.empty()) return false;
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  if (IsJpeg(bytes)) {
    platform::ImageHeader header;
    if (platform::ProbeImage(bytes, &header) != platform::ImageProbe::kFits) return false;
    width = header.width;
    height = header.height;
    return true;
  }
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                             &channels))
    return false;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
  width = w;
  height = h;
  return true;
}

void TextureRegistry::Add(Texture* texture) {
  std::lock_guard<std::mutex> lock(mutex_);
  textures_.insert(texture);
}

void TextureRegistry::Remove(Texture* texture) {
  std::lock_guard<std::mutex> lock(mutex_);
  textures_.erase(texture);
}

size_t TextureRegistry::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return textures_.size();
}

void Texture::Track(std::shared_ptr<TextureRegistry> registry) {
  if (registry_) registry_->Remove(this);
  registry_ = std::move(registry);
  if (registry_) registry_->Add(this);
}

void Texture::ForgetDeviceCopy(PixelVector pixels) {
  glName_ = 0;
  framebuffer_ = 0;
  depthRenderbuffer_ = 0;
  colorRenderbuffer_ = 0;
  resolveFramebuffer_ = 0;
  resolvePending_ = false;
  uploaded_ = false;
  shared_.reset();
  pending_ = std::move(pixels);
}

PixelVector& Texture::PendingPixels() {
  if (shared_) {
    pending_ = shared_->rgba;
    shared_.reset();
  }
  return pending_;
}

const uint8_t* Texture::PendingData() const {
  if (shared_) return shared_->rgba.empty() ? nullptr : shared_->rgba.data();
  return pending_.empty() ? nullptr : pending_.data();
}

void Texture::SharePendingPixels(std::shared_ptr<const ImageData> image) {
  pending_.clear();
  pending_.shrink_to_fit();
  shared_ = std::move(image);
}

void Texture::DropPendingPixels() {
  pending_.clear();
  pending_.shrink_to_fit();
  shared_.reset();
}

ImagePrefetch::ImagePrefetch(std::vector<std::string> paths) {
  entries_.reserve(paths.size());
  for (std::string& p : paths) {
    Entry e;
    e.path = std::move(p);
    entries_.push_back(std::move(e));
  }
  // The list does not change after this point; only the results are shared.
  thread_ = std::thread([this] {
    platform::SetCurrentThreadName("vl-pictures");
    platform::RunAtOrdinaryPriority();
    for (Entry& e : entries_) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
      }
      ImageData image;
      const bool ok = DecodeImageFile(e.path, image);
      std::lock_guard<std::mutex> lock(mutex_);
      e.ok = ok;
      e.image = std::move(image);
      e.done = true;
      decoded_.notify_all();
    }
  });
}

ImagePrefetch::~ImagePrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) thread_.join();
}

bool ImagePrefetch::Take(std::string_view path, ImageData& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (Entry& e : entries_) {
    if (e.path != path || e.taken) continue;
    decoded_.wait(lock, [&] { return e.done; });
    e.taken = true;
    out = std::move(e.image);
    return e.ok;
  }
  lock.unlock();
  return DecodeImageFile(path, out);
}

Texture::~Texture() {
  TextureReleasing(this);
  if (registry_) registry_->Remove(this);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (resolveFramebuffer_) glDeleteFramebuffers(1, &resolveFramebuffer_);
  if (depthRenderbuffer_) glDeleteRenderbuffers(1, &depthRenderbuffer_);
  if (colorRenderbuffer_) glDeleteRenderbuffers(1, &colorRenderbuffer_);
  if (glName_) {
    GLuint name = glName_;
    glDeleteTextures(1, &name);
  }
}

uint64_t Texture::NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void Device::BeginFrame() {
  if (!hasContext_) return;
  if (render_) {
    render_->BeginFrameRecording();
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool Device::EndFrame(bool force) {
  if (!hasContext_ || !render_) return true;
  return render_->EndFrameRecording(force);
}

void Device::SetFillMode(FillMode mode) {
  fillMode_ = mode;
  if (hasContext_) glPolygonMode(GL_FRONT_AND_BACK, mode == FillMode::kWireframe ? GL_LINE : GL_FILL);
}

std::unique_ptr<Texture> Device::CreateTextureFromFile(std::string_view path) {
  ImageData image;
  if (!DecodeImageFile(path, image)) return nullptr;
  return CreateTexture(image);
}

std::unique_ptr<Texture> Device::CreateTexture(const ImageData& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return nullptr;
  // Made through the drawing interface, which uploads it at its first use and takes it
  // along when the device is made again; uploaded now, as the caller may read its name.
  std::unique_ptr<Texture> texture = Render().CreateTexture(image);
  if (texture) Render().Preload(*texture);
  return texture;
}

std::shared_ptr<RenderDevice> Device::HandOverRender() {
  if (render_) render_->DetachContext();
  return std::move(render_);
}

bool Device::TakeOverRender(std::shared_ptr<RenderDevice> render) {
  if (!render) return false;
  if ((render->Kind() == BackEnd::kOpenGL) != hasContext_) return false;
  render_ = std::move(render);
  render_->AttachContext();
  // A new device starts from the default states, as a device made for the first time.
  render_->ResetStates();
  render_->SetBackBufferSize(width_, height_);
  render_->SetBackBufferSamples(samples_);
  return true;
}

}  // namespace platform::gfx

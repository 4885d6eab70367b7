// The size check before decoding: headers of pictures too large for the game are
// refused from their first bytes, whatever the file claims to hold after them.
#include "platform/image_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::PngHeader;

// A BMP's file and info headers.
std::string BmpHeader(int32_t width, int32_t height) {
  // Builds exactly 54 bytes. "BM" is 2, six 32-bit fields (file size 54, reserved, pixel offset
  // 54, info size 40, width, height) bring it to 26, planes and bit count bring it to 30, and 24
  // zeros fill out the 40-byte info header.
  std::string out = "BM";
  auto put32 = [&](uint32_t v) {
    // Each field goes out lowest byte first, as BMP stores it: 40 becomes 0x28 0 0 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put32(54);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  out += std::string("\x01\x00\x18\x00", 4);  // one plane, 24 bits
  out += std::string(24, '\0');
  return out;
}

// A JPEG's start, an application block, then its frame header.
std::string JpegHeader(uint16_t width, uint16_t height) {
  // The application block's length 4 counts its own two length bytes plus "ab". A probe has to
  // skip it by that length to reach the frame header.
  std::string out("\xFF\xD8\xFF\xE0\x00\x04" "ab", 8);
  // The frame header's length 17 is 2 length bytes, 1 precision byte (8), 4 size bytes and the 10
  // filler bytes added below.
  out += std::string("\xFF\xC0\x00\x11\x08", 5);
  // Height goes before width, high byte first: 600 becomes 0x02 0x58.
  out.push_back(static_cast<char>(height >> 8));
  out.push_back(static_cast<char>(height & 0xFF));
  out.push_back(static_cast<char>(width >> 8));
  out.push_back(static_cast<char>(width & 0xFF));
  out += std::string(10, '\x01');
  return out;
}

}  // namespace

TEST(ImageProbe, SizesTheGameCannotDrawAreRefusedFromTheHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    platform::ImageProbe expected;
    int width, height;
  };
  // The cases keep two limits apart. A side of kMaxImageSide fits and one more does not, while
  // 4096x4096 (16,777,216 pixels) fits and 4097x4096 (16,781,312) does not.
  const int side = platform::kMaxImageSide;
  const std::vector<Case> cases = {
      {"small PNG", PngHeader(640, 480), platform::ImageProbe::kFits, 640, 480},
      {"largest square", PngHeader(4096, 4096), platform::ImageProbe::kFits, 4096, 4096},
      {"longest strip", PngHeader(side, 16), platform::ImageProbe::kFits, side, 16},
      {"16384 square", PngHeader(16384, 16384), platform::ImageProbe::kTooLarge, 16384, 16384},
      // Pixels past a gigabyte: the general header reader gives no size for these.
      {"30000 square", PngHeader(30000, 30000), platform::ImageProbe::kTooLarge, 30000, 30000},
      {"one pixel too many", PngHeader(4097, 4096), platform::ImageProbe::kTooLarge, 4097, 4096},
      {"side too long", PngHeader(side + 1, 1), platform::ImageProbe::kTooLarge, side + 1, 1},
      {"BMP too large", BmpHeader(20000, 20000), platform::ImageProbe::kTooLarge, 20000, 20000},
      {"BMP small", BmpHeader(32, 32), platform::ImageProbe::kFits, 32, 32},
      {"JPEG", JpegHeader(800, 600), platform::ImageProbe::kFits, 800, 600},
      {"JPEG too large", JpegHeader(16384, 16384), platform::ImageProbe::kTooLarge, 16384, 16384},
      // A Huffman table claiming more codes than fit, and no frame header.
      {"JPEG with a bad table first", std::string("\xFF\xD8\xFF\xC4\xD8\xFF", 6) + std::string(100, '\0'),
       platform::ImageProbe::kNotImage, 0, 0},
      {"not an image", std::string("hello, not a picture"), platform::ImageProbe::kNotImage, 0, 0},
      {"empty", std::string(), platform::ImageProbe::kNotImage, 0, 0},
      {"PNG cut in its header", PngHeader(64, 64).substr(0, 20), platform::ImageProbe::kNotImage, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ImageHeader header;
    EXPECT_EQ(platform::ProbeImage(c.bytes, &header), c.expected);
    // Sizes are compared only when the bytes were taken as an image, so refused pictures must
    // still report their true width and height.
    if (c.expected != platform::ImageProbe::kNotImage) {
      EXPECT_EQ(header.width, c.width);
      EXPECT_EQ(header.height, c.height);
    }
    // ImageFitsTheGame must agree with the probe, true only for kFits.
    EXPECT_EQ(platform::ImageFitsTheGame(c.bytes, c.name), c.expected == platform::ImageProbe::kFits);
  }
}

TEST(ImageProbe, FilesAreProbedAndRefusalsLogged) {
  testsupport::TempDir dir;
  // Static because the sink is a lambda without captures. It is cleared because the vector
  // outlives each run of the test.
  static std::vector<std::string> lines;
  lines.clear();
  platform::SetFileNoticeSink([](const std::string& line) { lines.push_back(line); });
  dir.WriteBytes("huge.png", PngHeader(16384, 16384));
  dir.WriteBytes("fine.png", PngHeader(256, 128));
  platform::ImageHeader header;
  EXPECT_EQ(platform::ProbeImageFile(dir.Path("fine.png"), &header), platform::ImageProbe::kFits);
  EXPECT_EQ(header.width, 256);
  EXPECT_EQ(platform::ProbeImageFile(dir.Path("huge.png")), platform::ImageProbe::kTooLarge);
  EXPECT_EQ(platform::ProbeImageFile(dir.Path("missing.png")), platform::ImageProbe::kNotImage);
  // One notice line is expected across both refusals of huge.png, naming the file as given here
  // with its width x height.
  EXPECT_FALSE(platform::ImageFitsTheGame(dir.ReadBytes("huge.png"), "huge.png"));
  // The sink is reset before the assertions, since a failing ASSERT returns early and would leave
  // it writing into this test's vector.
  platform::SetFileNoticeSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Image too large, not loaded: huge.png (16384x16384)");
}

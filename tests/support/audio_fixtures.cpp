/*
 * Builds sound files for tests in memory. MakeOgg runs a Signal through the libvorbis encoder and
 * collects the Ogg pages it produces. WithClaimedLength and ChainedOgg rewrite header fields of a
 * finished stream and recompute each touched page's checksum through SetPageCrc, so they expect
 * MakeOgg output or another well-formed stream. MakeWav assembles RIFF chunks with PutChunk, and
 * any size field set in the WavSpec replaces the true value. Sine, BurstAt, NoiseBytes and
 * Pcm16Bytes supply the samples and bytes.
 */
#include "tests/support/audio_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace testsupport {
namespace {

void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12.
void PutU16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& s, uint64_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A non-negative sizeField changes only the size that is written, never the bytes that follow. The
// pad byte after an odd body is not counted in the size, as RIFF requires.
void PutChunk(std::string& s, const std::string& id, const std::string& body, int64_t sizeField = -1) {
  s += id.substr(0, 4);
  PutU32(s, sizeField >= 0 ? static_cast<uint64_t>(sizeField) : body.size());
  s += body;
  if (body.size() & 1) s.push_back('\0');
}

// Sets the checksum of the page at `page`, `length` bytes long: polynomial 0x04C11DB7,
// most significant bit first, over the page with its own checksum field zero.
void SetPageCrc(std::string& ogg, size_t page, size_t length) {
  // The checksum covers the whole page, including its own field, so that field must be zero while
  // the sum is taken.
  for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = '\0';
  uint32_t crc = 0;
  for (size_t i = page; i < page + length; ++i) {
    // Each byte enters the top eight bits, with no reflection, a zero start and no final xor,
    // which is the Ogg page checksum.
    crc ^= static_cast<uint32_t>(static_cast<uint8_t>(ogg[i])) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
}

}  // namespace

std::string WithClaimedLength(std::string ogg, int64_t frames) {
  // The last "OggS" is taken as the start of the last page; 27 bytes is its fixed header. A
  // shorter tail comes back unchanged.
  const size_t page = ogg.rfind("OggS");
  if (page == std::string::npos || ogg.size() < page + 27) return ogg;
  // Bytes 6..13 hold the page's granule position, little-endian, which for Vorbis is the sample
  // count at the page's end.
  for (int i = 0; i < 8; ++i) ogg[page + 6 + i] = static_cast<char>((static_cast<uint64_t>(frames) >> (8 * i)) & 0xFF);
  // The page is assumed to run to the end of the string.
  SetPageCrc(ogg, page, ogg.size() - page);
  return ogg;
}

std::string ChainedOgg(const std::string& ogg, int links) {
  std::string out;
  // A zero or negative links runs no loop and returns an empty string.
  out.reserve(ogg.size() * static_cast<size_t>(std::max(links, 0)));
  for (int link = 0; link < links; ++link) {
    std::string copy = ogg;
    // Each link gets its own serial: 0x5000, 0x5001, and so on.
    const uint32_t serial = 0x5000u + static_cast<uint32_t>(link);
    size_t page = 0;
    while (page + 27 <= copy.size() && copy.compare(page, 4, "OggS") == 0) {
      const size_t segments = static_cast<uint8_t>(copy[page + 26]);
      // Length is 27 plus the segment table plus its lacing values: two segments of 255 and 10
      // give 27+2+265 = 294.
      size_t length = 27 + segments;
      for (size_t i = 0; i < segments && page + 27 + i < copy.size(); ++i)
        length += static_cast<uint8_t>(copy[page + 27 + i]);
      // A truncated page stops the walk and is left as it was.
      if (page + length > copy.size()) break;
      for (int i = 0; i < 4; ++i) copy[page + 14 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
      SetPageCrc(copy, page, length);
      page += length;
    }
    out += copy;
  }
  return out;
}

std::string NoiseBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // Four bytes per draw, in host byte order. For size 6, bytes 0..3 come from one draw and bytes
  // 4..5 from the next.
  for (size_t i = 0; i < size; i += 4) {
    const uint32_t r = static_cast<uint32_t>(random());
    std::memcpy(&bytes[i], &r, std::min<size_t>(4, size - i));
  }
  return bytes;
}

std::string MakeOgg(const OggSpec& params) {
  vorbis_info info;
  vorbis_info_init(&info);
  // Only info has been set up at this point, so only info is cleared.
  if (vorbis_encode_init_vbr(&info, params.channels, params.rate, params.quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state os;
  // The serial is fixed here; ChainedOgg rewrites it per link.
  ogg_stream_init(&os, 1234);

  std::string out;
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComment);
  ogg_stream_packetin(&os, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

  // Pulls each finished block through analysis and the bitrate manager, and writes only complete
  // pages.
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) Append(out, page);
      }
    }
  };

  const int64_t chunk = 4096;
  // 10000 frames are fed as 4096, 4096 and then 1808.
  for (int64_t done = 0; done < params.frames; done += chunk) {
    const int n = static_cast<int>(std::min<int64_t>(chunk, params.frames - done));
    float** buffer = vorbis_analysis_buffer(&dsp, n);
    for (int c = 0; c < params.channels; ++c) {
      // The signal receives the absolute frame index done+i, so its time runs on across chunks.
      for (int i = 0; i < n; ++i) buffer[c][i] = params.signal ? params.signal(done + i, c) : 0.0f;
    }
    vorbis_analysis_wrote(&dsp, n);
    drain();
  }
  // Writing zero frames ends the stream; the final flush then writes the last, partly filled page.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

  ogg_stream_clear(&os);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

Signal Sine(double frequency, float amplitude, int rate) {
  return [=](int64_t frame, int) {
    return amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(frame) / rate));
  };
}

Signal BurstAt(int64_t at, int64_t length, int rate) {
  return [=](int64_t frame, int) {
    // The burst covers the half-open range [at, at+length), with its phase starting at zero at
    // `at`.
    if (frame < at || frame >= at + length) return 0.0f;
    return 0.8f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(frame - at) / rate));
  };
}

std::string MakeWav(const WavSpec& params) {
  std::string fmt;
  // Block align is channels times bytes per sample: 2 channels of 16 bits give 4, and the byte
  // rate is rate*4.
  const uint16_t align = static_cast<uint16_t>(params.channels * (params.bits / 8));
  PutU16(fmt, params.formatTag);
  PutU16(fmt, params.channels);
  PutU32(fmt, params.rate);
  PutU32(fmt, static_cast<uint64_t>(params.rate) * align);
  // An override changes only this field; the byte rate above still uses the true align.
  PutU16(fmt, params.blockAlignField >= 0 ? static_cast<uint32_t>(params.blockAlignField) : align);
  PutU16(fmt, params.bits);
  if (params.formatTag == 0xFFFE) {
    static const unsigned char kTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Extension size 22: valid bits (2), channel mask (4), then a 16-byte sub-format made of the
    // 2-byte code and the 14 fixed bytes of kTail.
    PutU16(fmt, 22);
    PutU16(fmt, params.bits);
    PutU32(fmt, params.channelMask);
    PutU16(fmt, params.subFormat);
    fmt.append(reinterpret_cast<const char*>(kTail), sizeof kTail);
  }
  std::string body = "WAVE";
  for (const auto& [id, bytes] : params.chunksBefore) PutChunk(body, id, bytes);
  if (!params.omitFormat) PutChunk(body, "fmt ", fmt);
  for (const auto& [id, bytes] : params.chunksBetween) PutChunk(body, id, bytes);
  if (!params.omitData) PutChunk(body, "data", params.data, params.dataSizeField);
  std::string file = "RIFF";
  // The RIFF size counts everything after this field, "WAVE" included.
  PutU32(file, params.riffSizeField >= 0 ? static_cast<uint64_t>(params.riffSizeField) : body.size());
  return file + body;
}

std::string Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::string out;
  out.reserve(samples.size() * 2);
  // The cast keeps the two's-complement bits: -1 is written as 0xFF 0xFF.
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace testsupport

// One Ogg Vorbis stream read through libvorbisfile from an open file: the stream's
// format, its length, 16-bit little-endian signed PCM in chunks, and seeking. Used by
// the song stems, which stream from disk. Not thread-safe: one reader at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace platform::audio {

class VorbisStream {
 public:
  // What Read returns for a gap in the stream (the reader may go on after it).
  static constexpr long kHole = -3;

  VorbisStream();
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  // How much a stream may cost to open. libvorbisfile reads a whole seekable file for
  // its links and length, and on bytes after the last page it searches backwards a
  // chunk at a time: a small stem with a long tail of junk takes minutes. It also
  // keeps every link's headers (tens of kilobytes each) for as long as the stream is
  // open: a file chained from thousands of tiny streams holds a gigabyte. No stem of
  // a song is anywhere near these.
  struct OpenBounds {
    int64_t maxFileBytes = int64_t(256) << 20;
    std::chrono::milliseconds maxOpenTime{5000};
    int32_t maxLinks = 64;
  };
  enum class OpenResult {
    kOpen,
    kNotVorbis,     // the bytes are not an Ogg Vorbis stream
    kUnreadable,    // the file could not be read
    kTooLarge,      // the file is larger than maxFileBytes (nothing of it was read)
    kTooSlow,       // finding the stream's links and length took longer than maxOpenTime
    kTooManyLinks,  // the file is chained from more than maxLinks streams (counted
                    // before the decoder saw any of it)
  };

  // Opens the stream over `file`, which it then owns and closes. On any other result
  // than kOpen the file stays the caller's to close.
  OpenResult Open(FILE* file, const OpenBounds& bounds);
  bool Open(FILE* file) { return Open(file, OpenBounds()) == OpenResult::kOpen; }
  // Closes the stream and its file; nothing when none is open.
  void Close();

  // The channel count and sample rate of the current link; 0 when unknown.
  int Channels() const;
  long Rate() const;
  // The length in seconds (below 0 when unknown) and in frames (below 0 when unknown).
  double TotalSeconds();
  int64_t TotalFrames();
  // Decodes up to `bytes` bytes: the bytes written, 0 at the end, kHole for a gap, any
  // other negative value for a broken stream.
  long Read(uint8_t* buffer, int bytes);
  // Moves to a time; false when the stream cannot be positioned.
  bool SeekSeconds(double seconds);
  // The frame the next Read starts at; below 0 when unknown.
  int64_t TellFrames();

 private:
  struct File;
  std::unique_ptr<File> file_;
};

}  // namespace platform::audio

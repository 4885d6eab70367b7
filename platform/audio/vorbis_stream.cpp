#include "platform/audio/vorbis_stream.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/clock.h"

namespace platform::audio {

namespace {

// What libvorbisfile reads through: the file, and while the stream is being opened,
// the time by which opening must be done (the platform's counter, in nanoseconds).
struct Source {
  FILE* file = nullptr;
  bool opening = false;
  int64_t deadline = 0;
  bool overTime = false;
};

size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
  auto* s = static_cast<Source*>(source);
  if (s->opening && PerformanceCounter() > s->deadline) {
    // A read error ends libvorbisfile's search at once.
    s->overTime = true;
    errno = EIO;
    return 0;
  }
  return std::fread(ptr, size, count, s->file);
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  if (!source) return -1;
  return fseeko(static_cast<Source*>(source)->file, static_cast<off_t>(offset), whence);
}

int CloseCallback(void* source) {
  auto* s = static_cast<Source*>(source);
  FILE* file = s->file;
  s->file = nullptr;
  return file ? std::fclose(file) : 0;
}

long TellCallback(void* source) { return static_cast<long>(ftello(static_cast<Source*>(source)->file)); }

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

static_assert(VorbisStream::kHole == OV_HOLE, "the gap code is libvorbisfile's");

// The file's Ogg pages that begin a stream ("OggS", version 0, the first-page flag),
// counted up to `limit` + 1 from the file's start; the file is put back where it was.
// Every page is found, however much junk lies between them, as libvorbisfile finds
// them. Bytes of a packet that happen to read as such a page only count one more
// (2^-41 a byte in coded audio), never one less.
enum class Count { kCounted, kOverTime, kUnreadable };
Count CountStreamStarts(FILE* file, int64_t limit, int64_t deadline, int64_t* starts) {
  constexpr size_t kChunk = size_t(256) << 10;
  constexpr size_t kHeader = 6;  // capture pattern, version, flags
  *starts = 0;
  const off_t back = ftello(file);
  if (back < 0 || fseeko(file, 0, SEEK_SET) != 0) return Count::kUnreadable;
  std::vector<uint8_t> buffer(kChunk + kHeader);
  size_t kept = 0;  // the end of the last chunk, where a page header may begin
  for (;;) {
    if (PerformanceCounter() > deadline) return Count::kOverTime;
    const size_t got = std::fread(buffer.data() + kept, 1, kChunk, file);
    const uint8_t* at = buffer.data();
    const uint8_t* end = buffer.data() + kept + got;
    // A match needs its version and flags in the buffer: it starts at most kHeader
    // bytes before the end.
    while (end - at >= static_cast<ptrdiff_t>(kHeader)) {
      const void* found = memmem(at, static_cast<size_t>(end - at) - (kHeader - 4), "OggS", 4);
      if (!found) break;
      at = static_cast<const uint8_t*>(found);
      if (at[4] == 0 && (at[5] & 0x02) != 0 && ++*starts > limit) break;
      ++at;
    }
    if (*starts > limit) break;
    if (got < kChunk) {
      if (std::ferror(file)) return Count::kUnreadable;
      break;
    }
    kept = kHeader - 1;
    std::memmove(buffer.data(), end - kept, kept);
  }
  return fseeko(file, back, SEEK_SET) == 0 ? Count::kCounted : Count::kUnreadable;
}

}  // namespace

struct VorbisStream::File {
  OggVorbis_File vf;
  Source source;
  bool open = false;
};

VorbisStream::VorbisStream() : file_(std::make_unique<File>()) { std::memset(&file_->vf, 0, sizeof(OggVorbis_File)); }

VorbisStream::~VorbisStream() { Close(); }

VorbisStream::OpenResult VorbisStream::Open(FILE* file, const OpenBounds& bounds) {
  Close();
  std::memset(&file_->vf, 0, sizeof(OggVorbis_File));
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > bounds.maxFileBytes)
    return OpenResult::kTooLarge;
  const int64_t bound = std::chrono::duration_cast<std::chrono::nanoseconds>(bounds.maxOpenTime).count();
  const int64_t deadline = PerformanceCounter() + bound;
  if (fseeko(file, 0, SEEK_CUR) == 0) {
    // libvorbisfile takes in every link of a file it can seek in before it opens the
    // first: the links are counted before it sees the file.
    int64_t links = 0;
    const Count counted = CountStreamStarts(file, bounds.maxLinks, deadline, &links);
    if (counted == Count::kOverTime) return OpenResult::kTooSlow;
    if (counted == Count::kUnreadable) return OpenResult::kUnreadable;
    if (links > bounds.maxLinks) return OpenResult::kTooManyLinks;
  }
  file_->source = Source{file, true, deadline, false};
  const int opened = ov_open_callbacks(&file_->source, &file_->vf, nullptr, 0, kCallbacks);
  file_->source.opening = false;
  if (opened < 0) {
    // On failure libvorbisfile leaves the file open, and the caller closes it.
    file_->source.file = nullptr;
    if (file_->source.overTime) return OpenResult::kTooSlow;
    return opened == OV_EREAD ? OpenResult::kUnreadable : OpenResult::kNotVorbis;
  }
  file_->open = true;
  return OpenResult::kOpen;
}

void VorbisStream::Close() {
  if (!file_->open) return;
  ov_clear(&file_->vf);
  file_->open = false;
}

int VorbisStream::Channels() const {
  if (!file_->open) return 0;
  const vorbis_info* info = ov_info(&file_->vf, -1);
  return info && info->channels > 0 ? info->channels : 0;
}

long VorbisStream::Rate() const {
  if (!file_->open) return 0;
  const vorbis_info* info = ov_info(&file_->vf, -1);
  return info ? info->rate : 0;
}

double VorbisStream::TotalSeconds() { return file_->open ? ov_time_total(&file_->vf, -1) : -1.0; }

int64_t VorbisStream::TotalFrames() { return file_->open ? ov_pcm_total(&file_->vf, -1) : -1; }

long VorbisStream::Read(uint8_t* buffer, int bytes) {
  if (!file_->open) return 0;
  int link = 0;
  return ov_read(&file_->vf, reinterpret_cast<char*>(buffer), bytes, 0, 2, 1, &link);
}

bool VorbisStream::SeekSeconds(double seconds) { return file_->open && ov_time_seek(&file_->vf, seconds) == 0; }

int64_t VorbisStream::TellFrames() { return file_->open ? ov_pcm_tell(&file_->vf) : -1; }

}  // namespace platform::audio

// Files of the platform layer: opening with the case-insensitive resolver, whole-file
// reads with a size bound, and saves that replace a file only once the new content is
// safely on disk.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// One line about a file the platform layer refused or set aside (a FIFO, an
// oversize file, a read-only target, a damaged file kept). The game's log installs
// itself here; without a sink the lines go nowhere.
using FileNoticeSink = void (*)(const std::string& line);
void SetFileNoticeSink(FileNoticeSink sink);
void FileNotice(const std::string& line);

// A save that failed, told to the player: "Disk full, not saved: <file>", "Folder is
// read-only, nothing is saved in it: <folder>", "File is read-only, not saved: <file>"
// or "Not saved: <file>", naming the file or folder by its last two parts. The note
// carries the kind and the place apart, so the game can say them in the player's
// language, and the whole text in English. The game shows it on screen (the log may be
// as unwritable as the file); every failed save says it once, whatever the log line
// does. Without a sink it goes nowhere.
enum class SaveFailure { kOther, kFolderReadOnly, kFileReadOnly, kDiskFull, kNotSaved };
struct SaveFailureNote {
  SaveFailure kind = SaveFailure::kOther;
  std::string place;  // the file or folder (ShownPath); empty for kOther
  std::string text;   // the whole message in English
};
using SaveFailureSink = void (*)(const SaveFailureNote& note);
void SetSaveFailureSink(SaveFailureSink sink);
// The English words of a kind, before its place ("Disk full, not saved:").
const char* SaveFailureWords(SaveFailure kind);
// Says a save's failure to the player through the sink: the file layer's own by kind
// and place, and a refusal of a layer above (a file it could not read and keeps) in
// its own words, as kOther.
void TellSaveFailure(SaveFailure kind, const std::string& place);
void TellSaveFailure(const std::string& text);
// A file or folder as the player is shown it: its last two parts ("profiles/rita.dat").
std::string ShownPath(std::string_view path);

// fopen through the resolver. Reading opens regular files only: a FIFO would block
// for ever and a device such as /dev/zero never ends, so both are refused (logged). For writing and appending the folder part is resolved
// and an existing file of another case is reused.
FILE* OpenFile(std::string_view path, const char* mode);
FILE* OpenFile(std::u16string_view path, const char* mode);

// Reads a whole file. Fails (false, `out` cleared) when it cannot be opened, cannot be
// read, or is larger than maxBytes (logged, and never allocated).
bool ReadWholeFile(std::string_view path, std::string& out, size_t maxBytes = size_t(1) << 30);
bool ReadWholeFile(std::u16string_view path, std::string& out, size_t maxBytes = size_t(1) << 30);

// Writes to a temporary file beside the target and renames it over the target on
// Commit. Every write, the flush, the sync and the close are checked; any failure
// makes Commit return false and leaves the old file as it was.
// Open refuses to replace a file that its owner made read-only (no write permission
// bit at all in its mode, or no write access for this process): the rename would
// otherwise replace it anyway. The refusal is logged and `RefusedReadOnly` says so.
// Whatever stops a save is logged and said to the player (SetSaveFailureSink), once
// for the save.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(std::string_view path);
  bool Open(std::u16string_view path);
  // The file is none of the player's (the log itself): its failures are only logged.
  void LogFailuresOnly() { logFailuresOnly_ = true; }
  bool IsOpen() const { return file_ != nullptr; }
  // The file, or the folder it would be saved in, is read-only. A read-only folder is
  // named in one line a run; a read-only file in one line a save.
  bool RefusedReadOnly() const { return refusedReadOnly_; }
  // A write failed for want of space (logged once a save as "Disk full").
  bool DiskFull() const { return diskFull_; }
  bool Write(const void* data, size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  bool Commit();
  void Abort();

 private:
  FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
  bool failed_ = false;
  bool refusedReadOnly_ = false;
  bool diskFull_ = false;
  bool told_ = false;  // this save's failure has been said
  bool logFailuresOnly_ = false;
  void NoteDiskFull();
  void NoteFailure(int error);
  void Tell(SaveFailure kind, const std::string& place);
};

// True when an existing file may not be replaced: its mode has no write bit, or this
// process may not write it. Root passes every access check, so the mode bits are
// what tells a file the user protected.
bool IsWriteProtected(std::string_view path);

// A file that could not be read whole is about to be replaced: keep its bytes beside
// it as path + ".bad" (".bad2", ".bad3"... when that is taken) and log where. True
// when the copy exists afterwards, or when there was no file to keep.
bool KeepDamagedCopy(std::string_view path);
bool KeepDamagedCopy(std::u16string_view path);

// Removes the temporary files of saves that never finished (the process was killed
// between writing and renaming) from a folder: only names of the atomic writer's own
// form ("<name>.tmp<pid>_<n>"), and of those only the ones whose process has ended or
// whose last change is at least `minAgeSeconds` old (a living process may be saving).
// Returns how many were removed.
int RemoveStaleTempFiles(std::string_view folder, long long minAgeSeconds = 3600);

// True when the name has the atomic writer's temporary form.
bool IsAtomicTempName(std::string_view name);

bool WriteFileAtomic(std::string_view path, std::string_view bytes);
bool WriteFileAtomic(std::u16string_view path, std::string_view bytes);

// UTF-16LE encoding of a text, as bytes.
std::string EncodeUtf16LE(std::u16string_view text);
// Decodes UTF-16LE bytes into code units; a trailing odd byte is ignored.
std::u16string DecodeUtf16LE(std::string_view bytes);

namespace testing {
// Makes the atomic writer fail once this many more bytes were written (-1: never).
void FailWritesAfter(long long bytes);
}  // namespace testing

}  // namespace platform

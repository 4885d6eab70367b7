/*
 * Lists folders for the game's file browser and for random picks. Enumerate reads one folder
 * through the platform layer, filtered by an attribute mask, and RowOf turns each match into a row
 * with a path and a shown name. When the browser's path is empty, the rows come from
 * ListTopLevelFolders instead: the home folder, the root, then mount points under /media and /mnt.
 * A test can replace the home folder and mount table through ScopedTopLevel. FolderBrowser keeps
 * the rows, the current path, a selection and a visible window [first, end). Fill rebuilds the
 * rows, and Open, Enter and GoToParent call it before placing the window.
 */
#include "core/folders.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/log.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {

struct Match {
  std::string name;
  bool isFolder;
};

// Gives the attribute bit that the caller's mask is tested against.
uint32_t AttributesOf(bool isFolder) { return isFolder ? kFolderAttribute : kFileAttribute; }

// The entries of a folder that the listings take, or nullopt when it cannot be read.
std::optional<std::vector<Match>> Enumerate(uint32_t mask, std::u16string_view folder, std::u16string_view pattern) {
  const std::string native = platform::PathToNative(folder);
  // An empty folder means the working directory ".".
  const std::string resolved = platform::ResolvePath(native.empty() ? std::string(".") : native);
  if (!platform::IsDirectory(resolved)) return std::nullopt;
  std::vector<platform::DirEntry> listed;
  if (!platform::ReadDirectory(resolved, platform::PathToNative(pattern), listed)) return std::nullopt;
  std::vector<Match> out;
  for (platform::DirEntry& e : listed) {
    // A mask of 0 takes every entry. Otherwise an entry stays only when its attribute bit is in
    // the mask.
    if (mask != 0 && (AttributesOf(e.isDirectory) & mask) == 0) continue;
    out.push_back({std::move(e.name), e.isDirectory});
  }
  return out;
}

// A function-local static, so ScopedTopLevel can set and clear it. While it is set,
// ListTopLevelFolders() uses it in place of HOME and /proc/self/mounts.
std::optional<std::pair<std::string, std::string>>& TopLevelOverride() {
  static std::optional<std::pair<std::string, std::string>> source;
  return source;
}

// Mount points are written with octal escapes for blanks and backslashes.
std::string UnescapeMountPath(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Example: "\040" gives 0*64 + 4*8 + 0 = 32, a blank. The first digit is limited to 0-3 so the
    // value fits in a byte. A backslash not followed by three octal digits is copied as it is.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
        s[i + 3] >= '0' && s[i + 3] <= '7') {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Trailing slashes are trimmed, except on "/" itself, and the path gets exactly one back. Example:
// "/home/u//" becomes the name "/home/u" and the path "/home/u/".
FolderEntry TopRow(const std::string& folder) {
  FolderEntry e;
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  e.name = platform::PathFromNative(name);
  e.path = platform::PathFromNative(name == "/" ? name : name + "/");
  return e;
}

// The row of one listed entry: its path (a folder's with its final '/') and the name
// shown (a file's without its extension when asked).
FolderEntry RowOf(const Match& m, std::u16string_view folder, bool stripExtension) {
  FolderEntry e;
  std::u16string name = platform::PathFromNative(m.name);
  e.path = std::u16string(folder) + name;
  if (m.isFolder) e.path += u'/';
  if (stripExtension && !m.isFolder) {
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.erase(dot);
  }
  e.name = std::move(name);
  return e;
}

}  // namespace

int32_t CountFolderEntries(uint32_t attributeMask, std::u16string_view folder, std::u16string_view pattern) {
  const auto matches = Enumerate(attributeMask, folder, pattern);
  // A folder that cannot be read counts 0, the same as an empty one.
  return matches ? static_cast<int32_t>(matches->size()) : 0;
}

bool ListFolderEntries(std::span<FolderEntry> entries, uint32_t attributeMask, bool stripExtension,
                       std::u16string_view folder, std::u16string_view pattern) {
  const auto matches = Enumerate(attributeMask, folder, pattern);
  if (!matches) return false;
  // Fills only as many rows as both the span and the listing hold. Rows past the listing keep
  // whatever they held, and the result is still true.
  const size_t n = std::min(entries.size(), matches->size());
  for (size_t i = 0; i < n; ++i) entries[i] = RowOf((*matches)[i], folder, stripExtension);
  return true;
}

std::u16string PickRandomFile(uint32_t attributeMask, std::u16string_view folder, std::u16string_view name,
                              std::u16string_view pattern) {
  // FAULT-FIX: an empty name would name the folder itself, which is no file to
  // show; it picks at random like a missing one.
  const std::u16string direct = std::u16string(folder) + std::u16string(name);
  // "[Random]", compared ignoring ASCII case, always asks for a random pick, even if a file of
  // that name exists.
  if (!name.empty() && !platform::EqualsNoCaseAscii(name, u"[Random]") &&
      platform::PathExists(platform::PathToNative(direct)))
    return direct;

  const int32_t n = CountFolderEntries(attributeMask, folder, pattern);
  if (n <= 0) {
    Log(0, u"ERROR:No Random Files Found:" + std::u16string(folder));
    return std::u16string();
  }
  std::vector<FolderEntry> list(static_cast<size_t>(n));
  ListFolderEntries(list, attributeMask, false, folder, pattern);
  // The generator is reseeded from the millisecond clock at every pick. The index below is in
  // range because n > 0 here.
  platform::SRand(platform::TimeGetTime());
  const FolderEntry& pick = list[static_cast<size_t>(platform::Rand() % n)];
  // FAULT-FIX: the folder lost entries between count and list; the empty row the
  // list leaves names no file.
  if (pick.name == u"NO NAME") {
    Log(0, u"ERROR:No Random Files Found:" + std::u16string(folder));
    return std::u16string();
  }
  return std::u16string(folder) + pick.name;
}

std::vector<FolderEntry> ListTopLevelFolders(std::string_view home, std::string_view mountTable) {
  std::vector<FolderEntry> rows;
  std::vector<std::string> seen;
  // Rows are de-duplicated by the native form of their path, so a home folder of "/" or a repeated
  // mount point shows once. The first one added wins, in the order home, root, sorted mounts.
  auto add = [&](const std::string& folder) {
    FolderEntry row = TopRow(folder);
    const std::string key = platform::PathToNative(row.path);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
    seen.push_back(key);
    rows.push_back(std::move(row));
  };
  // The home folder is only taken when it is an absolute path.
  if (!home.empty() && home[0] == '/') add(std::string(home));
  add("/");

  std::vector<std::string> media;
  size_t pos = 0;
  while (pos < mountTable.size()) {
    // A last line without a newline is still read.
    size_t eol = mountTable.find('\n', pos);
    if (eol == std::string_view::npos) eol = mountTable.size();
    const std::string_view line = mountTable.substr(pos, eol - pos);
    pos = eol + 1;
    // "device mount-point type options dump pass": the second field.
    const size_t a = line.find(' ');
    if (a == std::string_view::npos) continue;
    const size_t b = line.find(' ', a + 1);
    const std::string point =
        UnescapeMountPath(line.substr(a + 1, (b == std::string_view::npos ? line.size() : b) - a - 1));
    // Takes "/media" or "/mnt" itself and anything under "/media/" or "/mnt/". "/mediax" does not
    // match.
    for (const char* root : {"/media", "/mnt"}) {
      const std::string r = root;
      if (point == r || (point.size() > r.size() && point.compare(0, r.size(), r) == 0 && point[r.size()] == '/'))
        media.push_back(point);
    }
  }
  // Sorting byte-wise makes the row order independent of the order of the mount table.
  std::sort(media.begin(), media.end());
  for (const std::string& m : media) add(m);
  return rows;
}

std::vector<FolderEntry> ListTopLevelFolders() {
  if (const auto& o = TopLevelOverride()) return ListTopLevelFolders(o->first, o->second);
  const char* home = std::getenv("HOME");
  std::string mounts;
  // The read is capped at 4 MiB (4 << 20). If it fails, the table is empty and only home and root
  // are listed.
  if (!platform::ReadWholeFile(std::string_view("/proc/self/mounts"), mounts, size_t(4) << 20)) mounts.clear();
  return ListTopLevelFolders(home ? std::string_view(home) : std::string_view(), mounts);
}

namespace folder_testing {
ScopedTopLevel::ScopedTopLevel(std::string home, std::string mountTable) {
  TopLevelOverride() = std::make_pair(std::move(home), std::move(mountTable));
}
ScopedTopLevel::~ScopedTopLevel() { TopLevelOverride().reset(); }
}  // namespace folder_testing

// The path is given forward slashes and one trailing '/', except an empty path, which means the
// top level. With labels shown, rows 0 and 1 are the two labels and real entries start at 2.
void FolderBrowser::Fill(std::u16string_view pathIn) {
  std::u16string path = platform::ToSlashes(pathIn);
  if (!path.empty() && path.back() != u'/') path += u'/';
  entries.clear();
  currentPath = path;

  if (showLabels) {
    entries.resize(2);
    entries[0].name = selectLabel;
    entries[1].name = exitLabel;
  }
  if (path.empty()) {
    for (FolderEntry& row : ListTopLevelFolders()) entries.push_back(std::move(row));
  } else if (const auto matches = Enumerate(attributeMask, path, pattern)) {
    // One listing for both the count and the rows: a folder that changes between
    // two listings (the temporary folder of a busy machine) would otherwise leave
    // rows unfilled or cut. A folder that cannot be read lists nothing: its labels
    // alone.
    entries.reserve(entries.size() + matches->size());
    for (const Match& m : *matches) entries.push_back(RowOf(m, path, true));
  }
  // `count` includes the label rows.
  count = static_cast<int32_t>(entries.size());
  // The root has no last part of its own: it goes by its path.
  shownName = currentPath == u"/" ? currentPath : FolderName(currentPath);
}

// The window shows up to visibleCount rows, starting from row 0.
void FolderBrowser::ResetWindow() {
  selected = 0;
  first = 0;
  end = std::min(visibleCount, count);
}

bool FolderBrowser::Open(std::u16string_view path) {
  Fill(path);
  ResetWindow();
  return true;
}

// Descends only into a row whose path ends in '/'. Label rows, file rows and a selection out of
// range give false and change nothing.
bool FolderBrowser::Enter() {
  if (count < 1 || selected < 0 || selected >= count) return false;
  const std::u16string path = entries[static_cast<size_t>(selected)].path;
  // Label rows keep "NO PATH"; file rows have no '/' at the end.
  if (path.empty() || path.back() != u'/') return false;
  Fill(path);
  ResetWindow();
  return true;
}

// Example: "/home/u/music/" gives `cut` "/home/u/music", `left` "music" and `parent` "/home/u/".
// At "/" the parent is empty, so the top level is listed with the root's row selected.
void FolderBrowser::GoToParent() {
  std::u16string parent, left;
  if (currentPath == u"/") {
    left = u"/";  // the root's own row at the top level
  } else if (!currentPath.empty()) {
    std::u16string cut = currentPath;
    if (cut.back() == u'/') cut.pop_back();
    const size_t slash = cut.rfind(u'/');
    if (slash == std::u16string::npos) {
      left = cut;
    } else {
      left = cut.substr(slash + 1);
      parent = cut.substr(0, slash + 1);
    }
  }
  Fill(parent);
  if (!SelectByName(left)) selected = 0;
  // The selected row goes to the top of the window, unless that would run past the end, in which
  // case the last visibleCount rows are shown.
  if (count <= visibleCount) {
    first = 0;
    end = count;
  } else if (selected + visibleCount < count) {
    first = selected;
    end = selected + visibleCount;
  } else {
    end = count;
    first = count - visibleCount;
  }
}

bool FolderBrowser::SelectByName(std::u16string_view name) {
  for (int32_t i = 0; i < count; ++i) {
    if (entries[static_cast<size_t>(i)].name == name) {
      selected = i;
      return true;
    }
  }
  return false;
}

bool FolderBrowser::MoveUp() {
  if (count <= 0) return true;
  if (selected > 0) {
    // Moving up from the window's top row scrolls the window up by one.
    if (selected == first) {
      --first;
      --end;
    }
    --selected;
  } else {
    // Moving up from the first row wraps to the last row, with the window at the end.
    selected = count - 1;
    if (count <= visibleCount) {
      first = 0;
      end = count;
    } else {
      end = count;
      first = count - visibleCount;
    }
  }
  return true;
}

bool FolderBrowser::MoveDown() {
  if (count <= 0) return true;
  if (selected + 1 < count) {
    ++selected;
    if (selected >= end) {
      ++first;
      ++end;
    }
  } else {
    // Moving down from the last row wraps to the first row and the window's start.
    ResetWindow();
  }
  return true;
}

bool FolderBrowser::ChooseCurrentFolder(std::u16string& folder) const {
  // The top level has no folder of its own to choose.
  if (currentPath.empty()) return false;
  folder = currentPath;
  return true;
}

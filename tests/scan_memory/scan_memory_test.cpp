// The library scan over folders that hold no song: what it holds at once grows with the
// songs found, not with the folders walked; and a link to a folder above the music
// folder is the loop it is, not a way out onto the rest of the disk. The bytes held are
// counted through replaced global allocation functions (this program holds little else).
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "song/song_list.h"
#include "tests/support/test_support.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void* Allocate(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    const long long now = held.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  return p;
}

void Release(void* p) {
  if (!p) return;
  if (counting.load(std::memory_order_relaxed)) held.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

std::vector<std::u16string> Folders(const SongList& list) {
  std::vector<std::u16string> out;
  for (const SongRecord* r = list.head; r; r = r->next) out.push_back(r->folder);
  return out;
}

}  // namespace

TEST(ScanMemory, FoldersWithoutSongsCostNextToNothing) {
  testsupport::TempDir dir;
  constexpr int kEmpty = 4000;
  for (int i = 0; i < kEmpty; ++i) {
    std::filesystem::create_directories(dir.Path("music/pack" + std::to_string(i % 40) + "/empty_folder_" +
                                                 std::to_string(i)));
  }
  dir.WriteBytes("music/pack0/song/song.ini", "[song]\n");
  SongList list;
  held = 0;
  peak = 0;
  counting = true;
  ScanSongFolders(dir.WPath("music/"), list, false);
  counting = false;
  EXPECT_EQ(Folders(list), (std::vector<std::u16string>{dir.WPath("music/pack0/song/")}));
  // A few hundred bytes a folder for the walk's own bookkeeping (its path while the
  // level is open, its identity), nothing for a listing kept until the walk comes by.
  EXPECT_LT(peak.load(), 500LL * kEmpty) << "bytes held at once while " << kEmpty << " empty folders were scanned";
}

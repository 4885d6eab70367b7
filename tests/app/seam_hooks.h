// The hooks of the seam tables, as the build reads them from the seam headers
// (seam_hooks_gen writes AllHooks), and the check each one needs against an object of
// its table: a std::function member is bound when it is not empty, a virtual method
// when the object's class overrides it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace seamhooks {

struct Hook {
  const char* table;   // the class, qualified
  const char* member;
  const char* header;  // where the table is declared
  bool isVirtual;
  bool (*bound)(const void* table);  // given an object of `table`
};

const std::vector<Hook>& AllHooks();

// Whether the dynamic class of `object` overrides `method` of T: the slot of the
// method in the object's virtual table holds another function than the slot of a
// plain T does. A pointer to a virtual member holds the slot's place in the table
// (Itanium C++ ABI, as GCC and Clang lay it out on this platform: an odd pointer is a
// virtual one, 1 + the slot's byte offset; on ARM the low bit of the adjustment says
// so and the pointer is the offset itself).
template <class T, class Method>
bool Overridden(const T& object, Method T::*method) {
  struct Representation {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  };
  static_assert(sizeof(method) == sizeof(Representation), "a member pointer of the Itanium C++ ABI");
  Representation r;
  std::memcpy(&r, &method, sizeof r);
#if defined(__arm__) || defined(__aarch64__)
  const bool isVirtual = (r.adjustment & 1) != 0;
  const uintptr_t offset = r.pointer;
#else
  const bool isVirtual = (r.pointer & 1) != 0;
  const uintptr_t offset = r.pointer - 1;
#endif
  if (!isVirtual) return false;
  static const T plain{};
  void* const* mine = *reinterpret_cast<void* const* const*>(&object);
  void* const* theirs = *reinterpret_cast<void* const* const*>(&plain);
  return mine[offset / sizeof(void*)] != theirs[offset / sizeof(void*)];
}

}  // namespace seamhooks

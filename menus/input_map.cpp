#include "menus/input_map.h"

#include "devices/input/device_files.h"
#include "devices/input_event.h"

namespace menus {
namespace {

// The lowest note id that maps by its place in the octave.
constexpr uint32_t kFirstNote = button::kMidiNoteBase + 1;

// The note's place in the octave, or -1 for a plain button.
int32_t NoteStep(uint32_t id) {
  return id >= kFirstNote ? static_cast<int32_t>((id - button::kMidiNoteBase) % 12) : -1;
}

// Controller kinds whose yellow and blue pads move the cursor up and down: the two drum
// kits of the menus' rule. On every other kind (the real drum kit the players' kind 13
// names included) yellow and blue only play.
bool PadsMoveCursor(int32_t controllerKind) {
  return controllerKind == kind::kDrums || controllerKind == kind::kRealDrums;
}

}  // namespace

MenuActions MapButton(uint32_t id, int32_t kind) {
  using namespace button;
  const int32_t note = NoteStep(id);
  MenuActions a;
  a.up = (id == kYellow && PadsMoveCursor(kind)) || id == kYellowTom || id == kStrumUp || id == kUp ||
         id == kStringVelocity1 || note == 4;
  a.down = (id == kBlue && PadsMoveCursor(kind)) || id == kBlueTom || id == kStrumDown || id == kDown ||
           id == kStringVelocity1 + 1 || note == 5;
  a.confirm = id == kGreen || id == kGreenTom || note == 0;
  a.back = id == kRed || note == 2;
  a.left = id == kLeft;
  a.right = id == kRight;
  a.profileBox = id == kStart;
  a.extra = id == kBack;
  return a;
}

bool IsSearchButton(uint32_t id) { return id == button::kOrange || NoteStep(id) == 7; }

}  // namespace menus

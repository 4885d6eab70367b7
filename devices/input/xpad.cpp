/*
 * Turns XInput gamepad reports into queued input events for one controller and holds the queue
 * they wait in. Translate hands the change from previous to current to the routine for the
 * controller's kind, and each change becomes a Push onto a singly linked list capped at
 * kQueueBound. Commit must follow each Translate so the next report is compared with this one.
 * Drain gives queued events to the caller, oldest first, and frees them. Digital buttons go out as
 * 128 or 0, drum hits carry a velocity taken from an axis, and real guitars and keys unpack bit
 * fields from the triggers and sticks.
 */
#include "devices/input/xpad.h"

#include "devices/input/device_files.h"
#include "platform/input/input_backend.h"

using namespace platform::input;

// Frees any events that were never drained.
XPad::~XPad() {
  while (head_) {
    InputEvent* next = head_->next;
    delete head_;
    head_ = next;
  }
}

bool XPad::Push(uint32_t id, uint32_t value) {
  // A full queue is left as it is.
  if (queued_ >= kQueueBound) return false;
  InputEvent* e = new InputEvent();
  e->id = id;
  e->value = static_cast<int32_t>(value);
  e->pressed = value != 0;
  const uint32_t k = kind.load(std::memory_order_relaxed);
  // For kind 1, -1 arrives as 0xFFFFFFFF and leaves as 32767, and -32768 leaves as 0. For kind 4,
  // the tilt bit gets a range of 128.
  if (k == 1 && (id == button::kWhammy || id == button::kYGyro)) {
    // The signed stick value becomes 0..65535.
    e->value = static_cast<int32_t>(value + 32768u);
    e->range = 65535;
    e->rest = 0;
  } else if (k == 4 && id == button::kYGyro) {
    e->range = 128;
    e->rest = 0;
  }
  // An empty queue has no tail, so the new event becomes the head as well.
  if (tail_) tail_->next = e;
  else head_ = e;
  tail_ = e;
  ++queued_;
  return true;
}

// Takes at most kMaxFetchEvents and leaves the rest for the next call; count is always written.
bool XPad::Drain(InputEvent* out, uint32_t* count) {
  uint32_t n = 0;
  while (head_ && n < kMaxFetchEvents) {
    InputEvent* e = head_;
    head_ = e->next;
    out[n] = *e;
    out[n].next = nullptr;  // the link means nothing outside the queue
    delete e;
    ++n;
  }
  // Clearing tail once the list is empty makes the next Push start a fresh list instead of linking
  // to a freed node.
  if (!head_) tail_ = nullptr;
  queued_ -= static_cast<int>(n);
  *count = n;
  return true;
}

// Stops when the sink is full and counts queued_ down one event at a time.
bool XPad::Drain(EventSink& sink) {
  while (head_ && !sink.Full()) {
    InputEvent* e = head_;
    head_ = e->next;
    InputEvent* out = sink.Append();
    *out = *e;
    out->next = nullptr;
    delete e;
    --queued_;
  }
  if (!head_) tail_ = nullptr;
  return true;
}

// Changed and the axis tests compare against previous, so without this each change would be pushed
// again with every report.
void XPad::Commit() {
  previous = current;
  previousGuitar = guitar;
  for (int i = 0; i < 26; ++i) previousKeys[i] = keys[i];
}

// Keyboard, real drums, dance pad and any other number push nothing.
void XPad::Translate() {
  switch (kind.load(std::memory_order_relaxed)) {
    case kind::kDrums: TranslateDrums(); break;
    case kind::kGuitar: TranslateGuitar(); break;
    case kind::kGamepad: TranslatePad(); break;
    case kind::kKeys: TranslateKeys(); break;
    case kind::kRealGuitar: TranslateRealGuitar(); break;
    default: break;
  }
}

void XPad::PadButtons() {
  if (current.buttons == previous.buttons) return;
  // The drum kit reports its cymbals as d-pad up/down together with the right shoulder.
  const bool shoulder = Changed(kXRightShoulder);
  // Up and down are reported only when the right shoulder did not change in the same report,
  // whatever the kind.
  if (Changed(kXDpadUp) && !shoulder) P(button::kUp, Digital(kXDpadUp));
  if (Changed(kXDpadDown) && !shoulder) P(button::kDown, Digital(kXDpadDown));
  if (Changed(kXDpadLeft)) P(button::kLeft, Digital(kXDpadLeft));
  if (Changed(kXDpadRight)) P(button::kRight, Digital(kXDpadRight));
  if (Changed(kXStart)) P(button::kStart, Digital(kXStart));
  if (Changed(kXBack)) P(button::kBack, Digital(kXBack));
}

// A, B, X and Y become green, red, blue and yellow.
void XPad::FaceButtons() {
  if (current.buttons == previous.buttons) return;
  if (Changed(kXA)) P(button::kGreen, Digital(kXA));
  if (Changed(kXB)) P(button::kRed, Digital(kXB));
  if (Changed(kXX)) P(button::kBlue, Digital(kXX));
  if (Changed(kXY)) P(button::kYellow, Digital(kXY));
}

void XPad::TranslatePad() {
  PadButtons();
  FaceButtons();
  // Tested again because PadButtons and FaceButtons return without stopping their caller.
  if (current.buttons == previous.buttons) return;
  if (Changed(kXLeftShoulder)) P(button::kBass, Digital(kXLeftShoulder));
  if (Changed(kXRightShoulder)) P(button::kOrange, Digital(kXRightShoulder));
}

void XPad::TranslateGuitar() {
  PadButtons();
  FaceButtons();
  if (Changed(kXLeftShoulder)) P(button::kOrange, Digital(kXLeftShoulder));
  // Sign-extends the stick value so Push can shift whammy and tilt; the slider is not shifted and
  // stays sign-extended.
  auto raw = [](int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); };
  if (current.rightY != previous.rightY) P(button::kYGyro, raw(current.rightY));
  if (current.rightX != previous.rightX) P(button::kWhammy, raw(current.rightX));
  if (current.leftX != previous.leftX) P(button::kSlider, raw(current.leftX));
}

namespace {
// s is 0..65536; the velocity is worked out in single precision.
uint32_t Velocity(int32_t s) {
  float v = static_cast<float>(s) * (1.0f / 32768.0f);
  if (v < 0.15f) v = 0.15f;
  return static_cast<uint32_t>(v * 1.3f * 128.0f);
}
}  // namespace

// A report with no button change pushes nothing, so axis movement alone never makes a hit. The
// right shoulder marks a cymbal, the right thumb a tom, and d-pad up or down picks the cymbal.
void XPad::TranslateDrums() {
  PadButtons();
  if (current.buttons == previous.buttons) return;
  const uint16_t b = current.buttons;
  const bool cymbal = (b & kXRightShoulder) != 0;
  const bool pad = (b & kXRightThumb) != 0;
  const bool up = (b & kXDpadUp) != 0;
  const bool down = (b & kXDpadDown) != 0;
  // A press carries the velocity of its axis, and a release goes out as 0.
  auto vel = [&](uint16_t bit, int32_t s) { return (b & bit) ? Velocity(s) : 0u; };

  if (Changed(kXLeftShoulder)) P(button::kBass, Digital(kXLeftShoulder));
  if (Changed(kXLeftThumb)) P(button::kBass2, Digital(kXLeftThumb));
  if (Changed(kXA)) {
    // Each colour takes its strength from its own axis, moved to 0..65536: rightY for green, leftX
    // inverted for red, rightX inverted for blue, leftY for yellow. rightY 0 gives s = 32768 and
    // velocity 166.
    const int32_t s = current.rightY + 32768;
    // Green is a cymbal while the shoulder is held, unless the tom flag comes with up or down;
    // with the tom flag it is the green tom; otherwise it is a plain button.
    if (cymbal && !(pad && (up || down))) P(button::kGreen, vel(kXA, s));
    else if (pad) P(button::kGreenTom, vel(kXA, s));
    else P(button::kGreen, Digital(kXA));
  }
  if (Changed(kXB)) {
    const int32_t s = 32768 - current.leftX;
    if (pad) P(button::kRed, vel(kXB, s));
    else P(button::kRed, Digital(kXB));
  }
  if (Changed(kXX)) {
    const int32_t s = 32768 - current.rightX;
    if (cymbal && down) P(button::kBlue, vel(kXX, s));
    else if (pad) P(button::kBlueTom, vel(kXX, s));
    else P(button::kBlue, Digital(kXX));
  }
  if (Changed(kXY)) {
    const int32_t s = current.leftY + 32768;
    if (cymbal && up) P(button::kYellow, vel(kXY, s));
    else if (pad) P(button::kYellowTom, vel(kXY, s));
    else P(button::kYellow, Digital(kXY));
  }
  // Orange follows the right shoulder, but only while the left thumb is held.
  if (Changed(kXRightShoulder) && (b & kXLeftThumb)) P(button::kOrange, Digital(kXRightShoulder));
}

// Unpacks key bits from the most significant bit down: the left trigger gives keys 0..7, the right
// trigger 8..15, leftX's low byte 16..23, and the top bit of leftX's high byte key 24; the top bit
// of rightY's low byte is sent as tilt. A left trigger of 0x81 holds keys 0 and 7.
void XPad::TranslateKeys() {
  PadButtons();
  FaceButtons();
  const uint16_t lx = static_cast<uint16_t>(current.leftX);
  const uint8_t lxLow = lx & 0xFF;
  const uint8_t lxHigh = lx >> 8;
  const uint8_t ryLow = static_cast<uint16_t>(current.rightY) & 0xFF;
  for (int k = 0; k < 8; ++k) {
    // An entry keeps the masked bit itself (0x80 for key 0); each index always masks the same bit,
    // so comparing with previousKeys still finds changes.
    keys[k] = current.leftTrigger & (0x80 >> k);
    keys[8 + k] = current.rightTrigger & (0x80 >> k);
    keys[16 + k] = lxLow & (0x80 >> k);
  }
  keys[24] = lxHigh & 0x80;
  keys[25] = ryLow & 0x80;
  for (int k = 0; k < 25; ++k)
    if (keys[k] != previousKeys[k]) P(button::kKey1 + static_cast<uint32_t>(k), keys[k] ? 128u : 0u);
  if (keys[25] != previousKeys[25]) P(button::kYGyro, keys[25] ? 128u : 0u);
}

void XPad::TranslateRealGuitar() {
  if (current.buttons == 0 && current.leftTrigger == 0 && current.rightTrigger == 0 && current.leftX == 0 &&
      current.leftY == 0 && current.rightX == 0 && current.rightY == 0) {
    // An all-zero report carries nothing: keep the last one.
    const uint32_t packet = current.packet;
    // Putting back previous and previousGuitar lets Commit keep the last real state, while the new
    // packet number is kept.
    current = previous;
    current.packet = packet;
    guitar = previousGuitar;
    return;
  }
  PadButtons();
  FaceButtons();
  const uint8_t lt = current.leftTrigger, rt = current.rightTrigger;
  const uint16_t lx = static_cast<uint16_t>(current.leftX), ly = static_cast<uint16_t>(current.leftY);
  const uint16_t rx = static_cast<uint16_t>(current.rightX), ry = static_cast<uint16_t>(current.rightY);
  const uint8_t lxl = lx & 0xFF, lxh = lx >> 8, lyl = ly & 0xFF, lyh = ly >> 8;
  const uint8_t rxl = rx & 0xFF, rxh = rx >> 8, ryl = ry & 0xFF, ryh = ry >> 8;
  RealGuitarState& g = guitar;
  // Six fret numbers are packed low bits first across lt, rt and leftX: lt = 0xE3 and rt = 0x02
  // give fret 0 = 3, fret 1 = 7 + 2 × 8 = 23 and fret 2 = 0.
  g.fret[0] = lt & 31;
  g.fret[1] = (lt >> 5) + (rt & 3) * 8;
  g.fret[2] = rt >> 2;
  g.fret[3] = lxl & 31;
  g.fret[4] = (lxl >> 5) + (lxh & 3) * 8;
  g.fret[5] = (lxh >> 2) & 31;
  // Each byte of leftY and rightX, and rightY's low byte, carries a 7-bit velocity under a colour
  // flag in its top bit; a flag goes out as 128 or 0.
  g.velocity[0] = lyl & 127;
  g.velocity[1] = lyh & 127;
  g.velocity[2] = rxl & 127;
  g.velocity[3] = rxh & 127;
  g.velocity[4] = ryl & 127;
  g.velocity[5] = ryh & 127;
  g.green = lyl & 128;
  g.red = lyh & 128;
  g.yellow = rxl & 128;
  g.blue = rxh & 128;
  g.orange = ryl & 128;
  const RealGuitarState& o = previousGuitar;
  // Colours go first, then frets, then velocities, each only when it differs from previousGuitar.
  if (g.green != o.green) P(button::kGreen, g.green);
  if (g.red != o.red) P(button::kRed, g.red);
  if (g.yellow != o.yellow) P(button::kYellow, g.yellow);
  if (g.blue != o.blue) P(button::kBlue, g.blue);
  if (g.orange != o.orange) P(button::kOrange, g.orange);
  for (int s = 0; s < 6; ++s)
    if (g.fret[s] != o.fret[s]) P(button::kStringFret1 + static_cast<uint32_t>(s), g.fret[s]);
  for (int s = 0; s < 6; ++s)
    if (g.velocity[s] != o.velocity[s]) P(button::kStringVelocity1 + static_cast<uint32_t>(s), g.velocity[s]);
}

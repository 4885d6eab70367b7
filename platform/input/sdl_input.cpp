/*
 * Bridges SDL's joystick, game controller and keyboard events into the device store. Each opened
 * device becomes a Stick keyed by its SDL instance id. Its raw axes, buttons and hats go into the
 * DirectInput view with a per-device sequence number. A game controller that the event-device
 * source does not claim also takes an XInput slot, and its running report is sent whole on every
 * controller event. The constructor sets up the keyboard, the pad script and the event-device
 * source before opening SDL's devices, so scripted pads get slots before any SDL controller.
 * Events must be handled on the thread that pumps SDL.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/input/keys.h"
#include "platform/paths.h"

namespace platform::input {

namespace {

// Indexed by SDL's axis number: axes 0 to 7 map in order to these offsets, and HandleEvent drops
// higher axes.
constexpr uint32_t kAxisOffsets[8] = {kOfsX, kOfsY, kOfsZ, kOfsRx, kOfsRy, kOfsRz, kOfsSlider0, kOfsSlider1};

// Hat positions become POV values in hundredths of a degree clockwise from up, so right-down is
// 13500; centred and any position not listed give kPovCentre.
uint32_t PovFromHat(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentre;
  }
}

// The XInput capability subtype that stands for SDL's joystick type.
uint8_t SubtypeOf(SDL_JoystickType t) {
  // Types with no case here, throttles and unknown devices among them, count as gamepads.
  switch (t) {
    case SDL_JOYSTICK_TYPE_WHEEL: return kSubtypeWheel;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: return kSubtypeArcadeStick;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return kSubtypeFlightStick;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: return kSubtypeDancePad;
    case SDL_JOYSTICK_TYPE_GUITAR: return kSubtypeGuitar;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return kSubtypeDrumKit;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: return kSubtypeArcadePad;
    default: return kSubtypeGamepad;
  }
}

// Maps controller buttons that fit the sixteen report bits and gives 0 for the rest, including
// those ExtraButton maps.
uint16_t XButton(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return kXA;
    case SDL_CONTROLLER_BUTTON_B: return kXB;
    case SDL_CONTROLLER_BUTTON_X: return kXX;
    case SDL_CONTROLLER_BUTTON_Y: return kXY;
    case SDL_CONTROLLER_BUTTON_BACK: return kXBack;
    case SDL_CONTROLLER_BUTTON_START: return kXStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return kXLeftThumb;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return kXRightThumb;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return kXLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return kXRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kXDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kXDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kXDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kXDpadRight;
    case SDL_CONTROLLER_BUTTON_GUIDE: return kXGuide;
    case SDL_CONTROLLER_BUTTON_MISC1: return kXMisc;
    default: return 0;
  }
}

// The buttons beyond the sixteen bits.
uint8_t ExtraButton(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_PADDLE1: return kXPaddle1;
    case SDL_CONTROLLER_BUTTON_PADDLE2: return kXPaddle2;
    case SDL_CONTROLLER_BUTTON_PADDLE3: return kXPaddle3;
    case SDL_CONTROLLER_BUTTON_PADDLE4: return kXPaddle4;
    case SDL_CONTROLLER_BUTTON_TOUCHPAD: return kXTouchpad;
    default: return 0;
  }
}

// SDL's Y axes grow downwards, XInput's upwards.
int16_t Flip(int16_t v) { return v == -32768 ? int16_t(32767) : static_cast<int16_t>(-v); }

// Maps SDL's trigger range 0..32767 to 0..255 with rounding: 16384 gives 128, 32767 gives 255, and
// any value of zero or below gives 0.
uint8_t TriggerByte(int16_t v) {
  if (v <= 0) return 0;
  return static_cast<uint8_t>((static_cast<int32_t>(v) * 255 + 16383) / 32767);
}

}  // namespace

SdlInputBackend::SdlInputBackend() {
  // On failure ok_ stays false: keyboard events still work, but no SDL device is opened below.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
    ok_ = true;
  } else {
    error_ = SDL_GetError();
  }
  DeviceInfo k;
  k.instanceId = "keyboard";
  k.productId = 0;
  k.type = kTypeKeyboard;
  k.productName = "Keyboard";
  AttachDevice(k);
  TakeDeviceChange();  // the keyboard is there from the start
  // The controller kind table of the run folder: read from the program's folder, which
  // the game makes its working folder only after the input layer is started.
  PadSubtypeTable table;
  // Read errors are kept in padTableErrors_ for the log; a file that cannot be read leaves the
  // table empty, so every pad counts as a gamepad.
  table.Load(ExecutableFolder() + kPadSubtypesPath, &padTableErrors_);
  // A test's scripted pads take their slots first, before the first scan of the game.
  script_ = PadScript::FromEnvironment(this, table);
  // A poller is added only when the script variable is set; otherwise script_ stays null.
  if (script_) AddSourcePoller([this] { script_->Poll(); });
  // The script received its own copy of the table, so the table can now be moved into the
  // event-device source.
  evdev_ = std::make_unique<EvdevPadSource>(this, std::move(table));
  AddSourcePoller([this] { evdev_->Poll(); });
  // Rescan requests go only to the event-device source; SDL devices arrive and leave through SDL's
  // own added and removed events.
  AddSourceRescan([this] { evdev_->RescanNow(); });
  if (ok_) {
    // Devices present now are announced by SDL as added events on the next pump;
    // open them at once so the first scan sees them.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Added(i);
  }
}

SdlInputBackend::~SdlInputBackend() {
  // The event-device source goes first. Each stick is then closed once: through its controller
  // when it has one, since that joystick came from the controller, and directly otherwise.
  evdev_.reset();
  for (auto& [id, s] : sticks_) {
    if (s.controller) SDL_GameControllerClose(s.controller);
    else if (s.joystick) SDL_JoystickClose(s.joystick);
  }
  sticks_.clear();
  // Shuts down the subsystem only if it started.
  if (ok_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

uint32_t SdlInputBackend::DeliveryMs(uint32_t sdlTimestamp) const {
  // SDL stamps events with its own tick count; move that onto the game's clock.
  const uint32_t age = SDL_GetTicks() - sdlTimestamp;
  return platform::TimeGetTime() - (age < 60000 ? age : 0);
}

uint32_t SdlInputBackend::Sequence(Stick& s, uint32_t sdlTimestamp) {
  // Changes SDL read from one device report carry the same time stamp.
  if (s.sequence == 0 || sdlTimestamp != s.lastTimestamp) ++s.sequence;
  s.lastTimestamp = sdlTimestamp;
  return s.sequence;
}

void SdlInputBackend::Added(int deviceIndex) {
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // The constructor opens devices already present and SDL later announces them as added, so a
  // known instance is skipped; a negative id means the index was not valid.
  if (instance < 0 || sticks_.count(instance)) return;
  Stick s;
  if (SDL_IsGameController(deviceIndex)) {
    s.controller = SDL_GameControllerOpen(deviceIndex);
    if (s.controller) s.joystick = SDL_GameControllerGetJoystick(s.controller);
  }
  // Falls back to a plain joystick when the device is no game controller or the controller would
  // not open; a device that opens neither way is not tracked.
  if (!s.joystick) s.joystick = SDL_JoystickOpen(deviceIndex);
  if (!s.joystick) return;

  const uint16_t vid = SDL_JoystickGetVendor(s.joystick);
  const uint16_t pid = SDL_JoystickGetProduct(s.joystick);
  // A stable identity: the device node when SDL knows it, else the GUID and serial.
  std::string id;
  if (const char* path = SDL_JoystickPath(s.joystick)) id = path;
  if (id.empty()) {
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(s.joystick), guid, sizeof guid);
    id = guid;
    if (const char* serial = SDL_JoystickGetSerial(s.joystick)) id += std::string("#") + serial;
    // Two identical devices without a path or serial: number them.
    int n = 0;
    // Counts the ids that start with this one, so identical devices whose GUID string is G get G,
    // G#1 and G#2 in order of arrival.
    for (const auto& [other, st] : sticks_)
      if (st.instanceId.rfind(id, 0) == 0) ++n;
    if (n) id += "#" + std::to_string(n);
  }
  s.instanceId = id;

  DeviceInfo info;
  info.instanceId = id;
  // Packs the vendor into the low 16 bits and the product into the high 16, the same order
  // PadSubtypeTable uses for its keys.
  info.productId = static_cast<uint32_t>(vid) | static_cast<uint32_t>(pid) << 16;
  const SDL_JoystickType type = SDL_JoystickGetType(s.joystick);
  // Flight sticks and throttles are joysticks in the DirectInput view; every other type counts as
  // a gamepad there.
  info.type = (type == SDL_JOYSTICK_TYPE_FLIGHT_STICK || type == SDL_JOYSTICK_TYPE_THROTTLE) ? kTypeJoystick
                                                                                              : kTypeGamepad;
  if (const char* name = SDL_JoystickName(s.joystick)) info.productName = name;
  AttachDevice(info);

  // The pad driver's devices have their slot through the event-device source.
  const char* node = SDL_JoystickPath(s.joystick);
  // Only game controllers can take a slot, and only those the event-device source does not claim;
  // pad stays -1 when it claims them or AttachFreePad gives a negative slot.
  if (s.controller && !evdev_->Claims(node ? node : "", vid, pid))
    s.pad = AttachFreePad(info.productId, SubtypeOf(type));
  // The map owns the handles from here on; Removed or the destructor closes them.
  sticks_[instance] = s;
}

void SdlInputBackend::Removed(int32_t instance) {
  auto it = sticks_.find(instance);
  if (it == sticks_.end()) return;
  Stick& s = it->second;
  // Both views drop the device before its SDL handles are closed.
  DetachDevice(s.instanceId);
  if (s.pad >= 0) DetachPad(static_cast<uint32_t>(s.pad));
  if (s.controller) SDL_GameControllerClose(s.controller);
  else if (s.joystick) SDL_JoystickClose(s.joystick);
  sticks_.erase(it);
}

bool SdlInputBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return true;  // the system's repeat is not a new press
      // Keys with no DirectInput code are swallowed, but the event still counts as handled.
      const uint32_t dik = DikFromScancode(e.key.keysym.scancode);
      if (!dik) return true;
      // 0x80 marks a key as down; one sequence counter is shared by all keys.
      const uint32_t data = e.type == SDL_KEYDOWN ? 0x80u : 0u;
      AddRecord("keyboard", DiRecord{dik, data, DeliveryMs(e.key.timestamp), ++keySequence_});
      return true;
    }
    case SDL_JOYDEVICEADDED:
      Added(e.jdevice.which);
      return true;
    case SDL_JOYDEVICEREMOVED:
      Removed(e.jdevice.which);
      return true;
    case SDL_JOYAXISMOTION: {
      auto it = sticks_.find(e.jaxis.which);
      // Events from unknown instances and axes past the eighth are consumed without effect.
      if (it == sticks_.end() || e.jaxis.axis >= 8) return true;
      // Shifts SDL's signed axis value to 0..65535: -32768 gives 0 and the centre, 0, gives 32768.
      const uint32_t data = static_cast<uint32_t>(static_cast<int32_t>(e.jaxis.value) + 32768);
      const uint32_t ofs = kAxisOffsets[e.jaxis.axis];
      ApplyToState(it->second.instanceId, ofs, data);
      AddRecord(it->second.instanceId,
                DiRecord{ofs, data, DeliveryMs(e.jaxis.timestamp), Sequence(it->second, e.jaxis.timestamp)});
      return true;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      auto it = sticks_.find(e.jbutton.which);
      // Buttons 0 to 127 each take one offset from kOfsButton0 upward; higher buttons are ignored.
      if (it == sticks_.end() || e.jbutton.button >= 128) return true;
      const uint32_t ofs = kOfsButton0 + e.jbutton.button;
      const uint32_t data = e.jbutton.state == SDL_PRESSED ? 0x80u : 0u;
      ApplyToState(it->second.instanceId, ofs, data);
      AddRecord(it->second.instanceId,
                DiRecord{ofs, data, DeliveryMs(e.jbutton.timestamp), Sequence(it->second, e.jbutton.timestamp)});
      return true;
    }
    case SDL_JOYHATMOTION: {
      auto it = sticks_.find(e.jhat.which);
      if (it == sticks_.end() || e.jhat.hat >= 4) return true;
      // Up to four hats, each offset four bytes after the one before.
      const uint32_t ofs = kOfsPov0 + 4u * e.jhat.hat;
      const uint32_t data = PovFromHat(e.jhat.value);
      ApplyToState(it->second.instanceId, ofs, data);
      AddRecord(it->second.instanceId,
                DiRecord{ofs, data, DeliveryMs(e.jhat.timestamp), Sequence(it->second, e.jhat.timestamp)});
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = sticks_.find(e.cbutton.which);
      // Controller events matter only to sticks that hold an XInput slot; the raw joystick events
      // carry the same input to the DirectInput view.
      if (it == sticks_.end() || it->second.pad < 0) return true;
      const uint16_t bit = XButton(e.cbutton.button);
      const uint8_t extra = ExtraButton(e.cbutton.button);
      if (!bit && !extra) return true;
      XReport& r = it->second.report;
      const bool pressed = e.cbutton.state == SDL_PRESSED;
      // report is the stick's running state, so each event changes one field and then sends the
      // whole report. A button that maps into only one group gives 0 for the other, whose mask ~0
      // then leaves that group unchanged.
      if (pressed) r.buttons |= bit;
      else r.buttons &= static_cast<uint16_t>(~bit);
      if (pressed) r.extraButtons |= extra;
      else r.extraButtons &= static_cast<uint8_t>(~extra);
      r.timeMs = DeliveryMs(e.cbutton.timestamp);
      AddReport(static_cast<uint32_t>(it->second.pad), r);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto it = sticks_.find(e.caxis.which);
      if (it == sticks_.end() || it->second.pad < 0) return true;
      XReport& r = it->second.report;
      const int16_t v = e.caxis.value;
      // Both Y axes are flipped to point upwards; any other axis returns without a report.
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: r.leftX = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: r.leftY = Flip(v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: r.rightX = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: r.rightY = Flip(v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: r.leftTrigger = TriggerByte(v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: r.rightTrigger = TriggerByte(v); break;
        default: return true;
      }
      r.timeMs = DeliveryMs(e.caxis.timestamp);
      AddReport(static_cast<uint32_t>(it->second.pad), r);
      return true;
    }
    default:
      // Non-input events are left for the caller.
      return false;
  }
}

void SdlInputBackend::PumpEvents() {
  SDL_PumpEvents();
  SDL_Event events[64];
  for (;;) {
    // Takes only the events whose type lies between SDL_KEYDOWN and SDL_CONTROLLERDEVICEREMAPPED,
    // in batches of 64, and leaves window and other events in the queue.
    const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_CONTROLLERDEVICEREMAPPED);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) HandleEvent(events[i]);
  }
}

}  // namespace platform::input

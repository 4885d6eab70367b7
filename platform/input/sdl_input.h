// The SDL2 input back end. Joysticks appear in the DirectInput view (raw buttons,
// axes and hats, SDL's product name, vendor and product id); the ones SDL knows as
// game controllers also take one of the four XInput user slots, whose reports are
// built from SDL's controller events, one report per event so that nothing is
// coalesced. The keyboard is one device of the DirectInput view with DirectInput key
// codes; the system's key repeat is filtered out.
//
// Controllers of Linux's pad driver (xpad) (pads, guitars, drum kits,
// keys, real guitars) take their XInput slots through the event-device source
// instead (evdev_pads.h), which rebuilds their reports exactly; SDL's view of them
// stays in the DirectInput view only. That source is read by PollSources, on the
// thread that reads the pads.
//
// SDL events arrive on the thread that pumps them (the main thread): the window's
// event loop hands every event to HandleEvent; programs without one call PumpEvents.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/device_store.h"
#include "platform/input/evdev_pads.h"
#include "platform/input/pad_script.h"

union SDL_Event;
struct _SDL_Joystick;
struct _SDL_GameController;

namespace platform::input {

class SdlInputBackend : public DeviceStore {
 public:
  SdlInputBackend();
  ~SdlInputBackend() override;
  SdlInputBackend(const SdlInputBackend&) = delete;
  SdlInputBackend& operator=(const SdlInputBackend&) = delete;

  // False when SDL's joystick subsystem could not start (keyboard input still works
  // through HandleEvent).
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

  // Takes the input events of SDL; other events are ignored. Returns true when the
  // event was an input event.
  bool HandleEvent(const SDL_Event& event);
  // Pumps SDL and handles the input events waiting in its queue (for programs that
  // have no event loop of their own).
  void PumpEvents();
  // Lines of the controller kind table that could not be read (or the reason the
  // file could not be), for the log.
  const std::vector<std::string>& PadTableErrors() const { return padTableErrors_; }
  EvdevPadSource& PadSource() { return *evdev_; }

 private:
  struct Stick {
    _SDL_Joystick* joystick = nullptr;
    _SDL_GameController* controller = nullptr;
    std::string instanceId;
    int pad = -1;  // XInput user slot, -1 none
    XReport report;
    uint32_t lastTimestamp = 0;
    uint32_t sequence = 0;
  };
  void Added(int deviceIndex);
  void Removed(int32_t instance);
  uint32_t DeliveryMs(uint32_t sdlTimestamp) const;
  uint32_t Sequence(Stick& s, uint32_t sdlTimestamp);

  bool ok_ = false;
  std::string error_;
  // Touched on the thread that handles SDL's events only.
  std::map<int32_t, Stick> sticks_;  // by SDL instance id
  std::vector<std::string> padTableErrors_;
  std::unique_ptr<EvdevPadSource> evdev_;
  // The end-to-end runs' pads (pad_script.h); null in normal play.
  std::unique_ptr<PadScript> script_;
  uint32_t keySequence_ = 0;
};

}  // namespace platform::input

/*
 * Converts SDL2 events into Windows-style window messages and appends them to a caller's vector.
 * ScancodeToVirtualKey maps physical key positions to virtual-key codes. TranslateSdlEvent uses
 * those codes for key events, packs sizes and mouse coordinates into lParam as low and high 16-bit
 * halves, and unpacks posted user events whose code, data1 and data2 carry message, wParam and
 * lParam. Each event adds at most one message; unmapped keys and unlisted events add none.
 */
#include "platform/gfx/sdl_events.h"

#include "platform/key_modifiers.h"

namespace platform::gfx {

// Goes by key position, not by the character the layout gives. Letters, digits and F1–F12 come
// from contiguous scancode ranges: SDL_SCANCODE_C is two past A, so it yields 'A' + 2 = 'C'. A key
// with no code returns 0, which TranslateSdlEvent drops.
uint32_t ScancodeToVirtualKey(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + static_cast<uint32_t>(sc - SDL_SCANCODE_A);
  // 0 gets its own case further down because SDL places its scancode after 9, outside this range.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + static_cast<uint32_t>(sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + static_cast<uint32_t>(sc - SDL_SCANCODE_F1);
  // KP_5 yields VK_NUMPAD0 + 5. KP_0 is handled in the switch because SDL places it after KP_9.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return VK_NUMPAD0 + 1 + static_cast<uint32_t>(sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    // Keypad Enter shares VK_RETURN, so the two Enter keys cannot be told apart from the code
    // alone.
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    // The key beside Enter: '#' and '~' on the United Kingdom layout.
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_7;
    // Both scancodes for the key beside Enter give VK_OEM_7, whichever one arrives.
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_7;
    // The key left of Z: '\' and '|'.
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    // The key right of ';': the apostrophe and '@'.
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_3;
    case SDL_SCANCODE_GRAVE: return VK_OEM_8;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    // Left and right Ctrl, Shift and Alt collapse to one code each. The side of Shift and Ctrl
    // survives only in the modifier bits added in TranslateSdlEvent. The GUI keys keep separate
    // codes.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    default: return 0;
  }
}

// Only appends and never clears out. A userEventType of 0 turns off the pass-through of posted
// events.
void TranslateSdlEvent(const SDL_Event& e, uint32_t userEventType, std::vector<WindowMessage>& out) {
  switch (e.type) {
    case SDL_QUIT:
      // A quit request and a window's close event produce the same message.
      out.push_back({WM_CLOSE, 0, 0});
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.push_back({WM_CLOSE, 0, 0}); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Width goes in the low 16 bits and height in the high 16 bits: 800x600 packs to
          // 0x02580320. Sizes outside 1..65535 are dropped rather than truncated.
          if (e.window.data1 > 0 && e.window.data2 > 0 && e.window.data1 <= 0xFFFF && e.window.data2 <= 0xFFFF)
            out.push_back({WM_SIZE, 0,
                           static_cast<intptr_t>((static_cast<uint32_t>(e.window.data2) << 16) |
                                                 static_cast<uint32_t>(e.window.data1))});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: out.push_back({WM_PAINT, 0, 0}); break;
        // wParam is 1 when focus is gained and 0 when it is lost.
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({WM_ACTIVATEAPP, 1, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({WM_ACTIVATEAPP, 0, 0}); break;
        default: break;
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const uint32_t vk = ScancodeToVirtualKey(e.key.keysym.scancode);
      if (vk == 0) return;
      const bool down = e.type == SDL_KEYDOWN;
      // Keys pressed with Alt held are system keys, as is Alt itself; they never
      // reach the text field. (F10 stays an ordinary key: the game uses it.)
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
      // Sets a repeat count of 1 in bit 0 and the low byte of the scancode in bits 16–23. For A
      // (scancode 4) this gives 0x00040001.
      intptr_t lParam = 1 | (static_cast<intptr_t>(e.key.keysym.scancode & 0xFF) << 16);
      if (alt) lParam |= kKeyAltDownBit;
      if (e.key.repeat) lParam |= kKeyRepeatBit;
      const uint32_t msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
      // The event's own modifier state: by the time the message is handled, the live
      // state may already have the modifier up again.
      const Uint16 mod = e.key.keysym.mod;
      // Alt is not a modifier bit here; it travels in the message type and the alt bit of lParam.
      const int modifiers = ((mod & KMOD_LSHIFT) ? platform::kModLShift : 0) |
                            ((mod & KMOD_RSHIFT) ? platform::kModRShift : 0) |
                            ((mod & KMOD_LCTRL) ? platform::kModLControl : 0) |
                            ((mod & KMOD_RCTRL) ? platform::kModRControl : 0);
      out.push_back({msg, vk, lParam, modifiers});
      return;
    }
    case SDL_MOUSEMOTION: {
      // Each coordinate is cut to 16 bits before shifting, so a negative x such as -1 becomes
      // 0xFFFF and cannot spill into y's half.
      const intptr_t lParam = static_cast<intptr_t>(static_cast<uint16_t>(e.motion.x)) |
                              (static_cast<intptr_t>(static_cast<uint16_t>(e.motion.y)) << 16);
      out.push_back({WM_MOUSEMOVE, 0, lParam});
      return;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      // All four joystick and controller device events become one generic rescan message.
      out.push_back({WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0});
      return;
    default:
      // Reverses the packing of posted events: code becomes the message, data1 becomes wParam and
      // data2 becomes lParam.
      if (userEventType != 0 && e.type == userEventType) {
        out.push_back({static_cast<uint32_t>(e.user.code), reinterpret_cast<uintptr_t>(e.user.data1),
                       reinterpret_cast<intptr_t>(e.user.data2)});
      }
      return;
  }
}

}  // namespace platform::gfx

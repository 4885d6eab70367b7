/*
 * Implements the single text-entry field and the UTF-8 helpers it relies on. A screen calls Bind,
 * which copies the bound string into saved. Each key then reaches OnKey, which appends through
 * Room and Append, removes the last character with PopChar, pastes or copies through the
 * clipboard, and ends the entry on Enter or Esc by calling Clear and setting done (and cancelled
 * for Esc). The options live on the field and Clear resets them, so each new entry sets them
 * again.
 */
#include "devices/input/text_field.h"

#include "core/utils.h"
#include "platform/input/keys.h"

TextField g_TextField;

namespace TextEntry {
void Reset() { g_TextField.Reset(); }
void Clear() { g_TextField.Clear(); }
void OnKey(uint32_t vk) { g_TextField.OnKey(vk); }
}  // namespace TextEntry

namespace {

// kSymbols holds exactly the characters that the shifted digits and punctuation keys in OnKey can
// type, so Accepts and the keyboard agree.
constexpr char32_t kPound = 0xA3;
constexpr std::u32string_view kSymbols = U"!\"\u00A3$%^&*();:=+,<-_>/?'@[{\\|]}#~";

// Decodes one character at i (moving i past it); a byte that does not start a valid
// sequence is taken as Latin-1.
char32_t NextChar(std::string_view s, size_t& i) {
  // i must be below s.size(). The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9 and move i by 2; a
  // lone A3 gives 0xA3 and moves i by 1.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // Tests that byte i+k exists and has the form 10xxxxxx, so a sequence cut short by the end of
  // the text is never read past that end.
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (c < 0x80) {
    ++i;
    return c;
  }
  if ((c & 0xE0) == 0xC0 && c >= 0xC2 && cont(1)) {
    char32_t v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
    i += 2;
    return v;
  }
  if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    char32_t v = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
    i += 3;
    return v;
  }
  if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    char32_t v = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
    i += 4;
    return v;
  }
  ++i;
  return c;
}

// Writes one to three bytes, chosen by range; kPound (0xA3) becomes C2 A3.
void PushUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Walks forward from the start, because only NextChar's rule tells where the last character
// begins. For "a£" (61 C2 A3) the last start is 1, which leaves "a".
void PopChar(std::string& s) {
  if (s.empty()) return;
  size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    NextChar(s, i);
  }
  s.erase(last);
}

}  // namespace

// Counts one per NextChar step, so C3 A9 31 counts 2.
size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) NextChar(text, i);
  return n;
}

void TextField::Reset() {
  saved.clear();
  Clear();
}

// Drops target and puts maxLength and every option back to their defaults. Because done is zeroed
// here, a caller that ends an entry sets done after this call.
void TextField::Clear() {
  active = 0;
  target = nullptr;
  maxLength = 12;
  allowPeriod = allowSymbols = digitsOnly = noSpaces = 0;
  done = 0;
  cancelled = 0;
}

// With a null target the field is still active, but OnKey then ignores every key. Options are not
// touched here.
bool TextField::Bind(std::string* t) {
  target = t;
  if (t != &saved) saved = t ? *t : std::string();
  active = 1;
  done = 0;
  return true;
}

// Counts characters, not bytes: with maxLength 12 the field takes twelve é, which is 24 bytes.
// target must be bound before this is called.
bool TextField::Room() const {
  return maxLength > 0 && Utf8Length(*target) < static_cast<size_t>(maxLength);
}

void TextField::Append(char32_t c) { PushUtf8(*target, c); }

// Characters outside these groups, control characters among them, are always refused.
bool TextField::Accepts(char32_t c) const {
  if (c >= '0' && c <= '9') return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return !digitsOnly;
  if (c == ' ') return !noSpaces;
  if (c == '.') return allowPeriod != 0;
  return allowSymbols && kSymbols.find(c) != std::u32string_view::npos;
}

void TextField::Paste() {
  // Pasted text obeys the same rules as typed text: what the field would refuse from
  // the keyboard is left out, and nothing goes past the maximum length. Taken whole,
  // a clipboard could put control characters such as CR and LF, or a path's slashes,
  // into a name, a chat line or an address, which then splits the lines of the files
  // and messages it is written to (unsafe input).
  const std::string clip = GetClipboardText();
  // NextChar advances i, and copying stops once the field is full; refused characters take up no
  // room.
  for (size_t i = 0; i < clip.size() && Room();) {
    const char32_t c = NextChar(clip, i);
    if (Accepts(c)) Append(c);
  }
}

void TextField::OnKey(uint32_t vk) {
  if (!active || !target) return;
  using platform::input::AsyncKeyDown;
  // Shift and Control are read as the keys stand at the moment OnKey runs.
  const bool upper = AsyncKeyDown(platform::input::kVkLShift) || AsyncKeyDown(platform::input::kVkRShift);
  const bool control = AsyncKeyDown(platform::input::kVkLControl) || AsyncKeyDown(platform::input::kVkRControl);
  // Because these tests come first, V and C are not typed while Control is held; any other letter
  // types as usual.
  if (control && vk == 'V') {
    Paste();
    return;
  }
  if (control && vk == 'C') {
    SetClipboardText(*target);
    return;
  }
  if (vk >= '0' && vk <= '9') {
    if (!upper) {
      if (Room()) Append(vk);
    } else if (allowSymbols && Room()) {
      // Shift+3 gives £ (index 3), and Shift+0 gives ')'.
      static constexpr char32_t kShifted[10] = {')', '!', '"', kPound, '$', '%', '^', '&', '*', '('};
      Append(kShifted[vk - '0']);
    }
    return;
  }
  if (vk >= 'A' && vk <= 'Z') {
    // vk is the upper-case ASCII letter, and adding 32 gives lower case: 0x41 becomes 'a' without
    // Shift.
    if (!digitsOnly && Room()) Append(upper ? vk : vk + ('a' - 'A'));
    return;
  }
  auto symbol = [&](char32_t plain, char32_t shifted) {
    if (allowSymbols && Room()) Append(upper ? shifted : plain);
  };
  switch (vk) {
    // Backspace and Delete both remove the last character; an empty text stays empty.
    case 0x08:
    case 0x2E:
      PopChar(*target);
      break;
    // Clear zeroes done, so done is set after it; the text stays as typed.
    case 0x0D:
      Clear();
      done = 1;
      cancelled = 0;
      break;
    // The saved copy goes back before Clear drops target.
    case 0x1B:
      if (target != &saved) *target = saved;
      Clear();
      done = 1;
      cancelled = 1;
      break;
    case 0x20:
      if (!noSpaces && Room()) Append(' ');
      break;
    // The numeric keypad operators and decimal point ignore Shift.
    case 0x6A: if (allowSymbols && Room()) Append('*'); break;
    case 0x6B: if (allowSymbols && Room()) Append('+'); break;
    case 0x6D: if (allowSymbols && Room()) Append('-'); break;
    case 0x6F: if (allowSymbols && Room()) Append('/'); break;
    case 0x6E: if (allowPeriod && Room()) Append('.'); break;
    case 0xBA: symbol(';', ':'); break;
    case 0xBB: symbol('=', '+'); break;
    case 0xBC: symbol(',', '<'); break;
    case 0xBD: symbol('-', '_'); break;
    case 0xBE:
      if (Room()) {
        if (!upper && allowPeriod) Append('.');
        else if (upper && allowSymbols) Append('>');
      }
      break;
    case 0xBF: symbol('/', '?'); break;
    case 0xC0: symbol('\'', '@'); break;
    case 0xDB: symbol('[', '{'); break;
    case 0xDC: symbol('\\', '|'); break;
    case 0xDD: symbol(']', '}'); break;
    case 0xDE: symbol('#', '~'); break;
    default:
      // Keypad digits 0x60..0x69 append whatever the Shift and digitsOnly settings; 0x63 appends
      // '3'.
      if (vk >= 0x60 && vk <= 0x69 && Room()) Append(U'0' + (vk - 0x60));
      break;
  }
}

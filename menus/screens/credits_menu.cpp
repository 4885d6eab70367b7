/*
 * Runs a looping slide show of 22 fixed credit sections, drawn directly through Presentation, and
 * listens for a hidden five-symbol sequence. The constructor decodes the logo and fills the
 * sections from SectionTexts; Enter restarts the show at section 0. Each Update advances the
 * current section's own fade state; when that state reports kDone, the next section (wrapping to
 * the first) is begun. Render draws only the current section. Presses become symbols through
 * SymbolOf and go to EnterSymbol, which counts matches against kSequence and toggles the board
 * flip once all five match.
 */
#include "menus/screens/credits_menu.h"

#include <algorithm>
#include <vector>

#include "core/settings.h"
#include "devices/input_event.h"
#include "menus/menu_services.h"

namespace menus {
namespace {

struct SectionText {
  std::u16string title;
  std::vector<std::u16string> lines;
};

// Who made the game, what it is made of, the libraries it stands on with their licences,
// and how its art, music and sounds are made. Names of projects and licences stay as
// their makers write them. The font draws Latin-1 only, so the lines keep to it.
std::array<SectionText, CreditsMenu::kSections> SectionTexts() {
  // There must be exactly kSections entries, in show order. The second-to-last is the closing
  // words, and the last, with no lines, is the logo section.
  return {{
      {u"velorin", {u"A music rhythm game for one to fifteen players", u"Made by the velorin developers"}},
      {u"Design and Programming", {u"The velorin developers"}},
      {u"Songs and Charts", {u"The velorin demo team"}},
      {u"Licence", {u"velorin is free software under the MIT licence", u"Its full text comes with the game: LICENSE"}},
      {u"The Game",
       {u"Quickplay, playlists and search", u"Careers in tiers for every instrument", u"Player profiles and achievements",
        u"Practice at slower speeds", u"A music studio to mix the stems"}},
      {u"Instruments",
       {u"Guitar, bass, rhythm and co-op guitar", u"Real guitar and real bass on six strings",
        u"Drums, advanced drums and real drums", u"Keys and real keys", u"Vocals with harmonies, and dance"}},
      {u"Controllers",
       {u"Keyboard and game pads", u"Guitar, drum and dance controllers", u"MIDI keyboards and drum kits",
        u"Each mapped by a profile of its own"}},
      {u"Network Play",
       {u"Host a game for up to fifteen players", u"or run velorin_server on its own", u"A lobby with chat and the next song",
        u"A public list of servers with their pings", u"Your public address at a press",
        u"A check for a newer version"}},
      {u"Window, Input and Drawing",
       {u"SDL2 - zlib licence", u"libepoxy - MIT licence", u"OpenGL 3.3, core profile",
        u"OpenGL Mathematics (GLM) - MIT licence", u"Boards, stages and menus in one renderer",
        u"Frames drawn again only where they change"}},
      {u"Sound",
       {u"OpenAL Soft - GNU LGPL 2 or later", u"libvorbis - BSD-style licence", u"libogg - BSD-style licence",
        u"Song stems streamed while they play", u"Misses, crowd and effects mixed live",
        u"Audio and video delays calibrated by ear and eye"}},
      {u"Pictures, Fonts and Models",
       {u"FreeType - FreeType licence or GNU GPL 2", u"DejaVu fonts - Bitstream Vera licence",
        u"Open Asset Import Library - BSD licence", u"libjpeg-turbo - IJG and BSD-style licences",
        u"stb_image - public domain or MIT licence", u"zlib - zlib licence"}},
      {u"Video",
       {u"FFmpeg: libavformat, libavcodec,", u"libavutil and libswscale", u"GNU LGPL 2.1 or later",
        u"(GNU GPL 2 or later in some builds)", u"Song videos and moving backgrounds"}},
      {u"MIDI and Controllers",
       {u"RtMidi - MIT-style licence", u"MIDI through ALSA or JACK, by way of RtMidi", u"Game pads through SDL2",
        u"Raw pad reports from the Linux input layer", u"The keyboard's keys through SDL2"}},
      {u"Network",
       {u"libcurl - curl licence", u"POSIX sockets for the game server", u"ICMP echo for the server pings",
        u"HTTP for the server list and the version", u"One TCP port for every game"}},
      {u"Generated Art",
       {u"Every picture painted by our own generators", u"Notes, frets, boards and meters",
        u"Menus, logos and album covers", u"Seasonal dress for Halloween and Christmas",
        u"Stage and board models written by a generator"}},
      {u"Generated Music",
       {u"Six demo songs arranged by our own program", u"Drums, bass, guitars, keys and voices",
        u"Synthesised from plucked strings and drum recipes", u"Encoded with libvorbis - BSD-style licence",
        u"Charts written from the same arrangement"}},
      {u"Generated Sounds",
       {u"Six drum kits, each from classic recipes", u"Guitar and bass from plucked-string synthesis",
        u"Piano, electric piano, organ, lead and pad", u"Menu clicks, alerts, wins and misses",
        u"Cowbell, sleigh bells, fireworks and a harp"}},
      {u"Testing",
       {u"GoogleTest - BSD 3-clause licence", u"Google Benchmark - Apache 2.0 licence",
        u"Xvfb, xdotool and ImageMagick", u"for end-to-end runs of the real game",
        u"libFuzzer for every reader of outside bytes"}},
      {u"Built With",
       {u"CMake - BSD 3-clause, Ninja - Apache 2.0", u"GCC - GNU GPL 3, Clang - Apache 2.0",
        u"ccache - GNU GPL 3 or later", u"on Debian GNU/Linux"}},
      {u"Thanks",
       {u"To everyone who writes free software", u"To the makers of every library above",
        u"To everyone who reports a fault", u"To every band that plays along", u"And to you, for reading this far"}},
      {u"Thank You for Playing", {u"Pick up an instrument", u"and play along", u"Back returns to the extras"}},
      {u"velorin", {}},
  }};
}

void FillSections(std::array<theme::CreditsSection, CreditsMenu::kSections>& sections) {
  const std::array<SectionText, CreditsMenu::kSections> texts = SectionTexts();
  for (size_t i = 0; i < sections.size(); ++i) {
    theme::CreditsSection& s = sections[i];
    s.title = texts[i].title;
    // A section with more lines than s.lines can hold shows only as many as fit.
    s.lineCount = static_cast<int32_t>(std::min(texts[i].lines.size(), s.lines.size()));
    for (size_t k = 0; k < static_cast<size_t>(s.lineCount); ++k) s.lines[k] = texts[i].lines[k];
  }
  // The last words stay a little longer; the logo closes the show slowly.
  sections[sections.size() - 2].holdMs = 7000;
  sections.back().holdMs = 30000;
  sections.back().fadeSpeed = 0.5f;
  sections.back().logo = 1;
}

}  // namespace

CreditsMenu::CreditsMenu(ScreenHost& host)
    : Screen(host), logo_(owner_.presentation().DecodePicture(u"data/2d/logo_0.png")) {
  FillSections(sections_);
}

void CreditsMenu::Enter(menu::Id from) {
  (void)from;
  // Whatever the origin, the show starts over at its first section.
  Start();
}

void CreditsMenu::Start() {
  section = 0;
  BeginSection();
}

void CreditsMenu::BeginSection() {
  theme::CreditsSection& s = sections_[static_cast<size_t>(section)];
  // Read at every section, so a method chosen meanwhile applies from the next one.
  s.secondValueEnabled = owner_.settings().Record().STEREOSCOPICMETHOD != 0 ? 1 : 0;
  s.Start();
  // The state is set after Start, so every section begins by fading in.
  s.state = theme::CreditsState::kFadingIn;
}

void CreditsMenu::Render(float screenWidth, float screenHeight) {
  (void)screenWidth, (void)screenHeight;
  Presentation& p = owner_.presentation();
  p.ClearDepth();
  const theme::CreditsSection& s = Current();
  // The section stands before the menus and, with a stereo method, comes nearer the
  // viewer (negative z) as its depth value grows; its title and lines are centred
  // about the middle of the screen, top to bottom.
  DrawPlace at;
  at.scale = kTextScale;
  // For example, a depth value of 0.5 gives z = -800 - 400 = -1200, nearer the viewer.
  at.z = kNearZ - kDepthTravel * s.secondValue;
  at.alpha = s.fadeValue;
  // With 5 lines, y = (5 * 50 + 70) / 2 = 160: the title is at 160 and the lines at 90, 40, -10,
  // -60 and -110. The next slot, -160, mirrors the title about the middle.
  at.y = static_cast<float>(s.lineCount * kLinePitch + kTitleGap) / 2.0f;
  p.DrawText(kFont, s.title, at);
  at.y -= static_cast<float>(kTitleGap);
  for (int32_t i = 0; i < s.lineCount; ++i) {
    p.DrawText(kFont, s.lines[static_cast<size_t>(i)], at);
    at.y -= static_cast<float>(kLinePitch);
  }
  if (s.logo) {
    // Where the next line would stand.
    at.scale = kLogoScale;
    // In the last section there are no lines: the title stands at y = 35 and the logo at -35.
    p.DrawPicture(logo_, at);
  }
}

void CreditsMenu::Update() {
  theme::CreditsSection& s = sections_[static_cast<size_t>(section)];
  // Each section advances its own fade and hold timers.
  s.Update();
  if (s.state == theme::CreditsState::kDone) {
    // After the last section the show begins again.
    section = (section + 1) % kSections;
    BeginSection();
  }

  // The callback always returns true, so every press of the frame is handled.
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t id, const MenuActions& a) {
    if (const int32_t symbol = SymbolOf(id, a)) EnterSymbol(symbol);
    if (a.back) Request(menu::Id::kExtras);
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
}

int32_t CreditsMenu::SymbolOf(uint32_t id, const MenuActions& a) {
  // MIDI ids above the base map to a pitch class 0..11. Other ids get -1, which no note test below
  // matches.
  const int32_t note = id > button::kMidiNoteBase ? static_cast<int32_t>((id - button::kMidiNoteBase) % 12) : -1;
  // Confirm is checked first, so it enters symbol 1 whatever the button id.
  if (a.confirm) return 1;
  if (id == 3 || id == 7 || (id >= 24 && id <= 27) || note == 4) return 2;
  if (id == 4 || id == 8 || note == 5) return 3;
  // Any other button enters no symbol.
  return 0;
}

void CreditsMenu::EnterSymbol(int32_t symbol) {
  const uint32_t now = owner_.presentation().Now();
  // The first symbol ever, or one 1000 ms or more after the last, restarts the count. For example,
  // presses at 0, 900 and 1950 ms restart at the third press.
  if (!anySymbol_ || now - lastSymbol_ >= kSymbolGapMs) matched = 0;
  // A mismatch resets the count without testing the symbol again as a new start. So 2, 2, 2 ends
  // at 0, and the full sequence 2, 2, 3, 3, 1 must then come again.
  matched = symbol == kSequence[static_cast<size_t>(matched)] ? matched + 1 : 0;
  if (matched >= static_cast<int32_t>(kSequenceLength)) {
    owner_.presentation().PlaySound(Sound::kSecret);
    owner_.session().ToggleBoardFlip();
    // The count resets, so the next full sequence flips the boards back.
    matched = 0;
  }
  // The time is recorded for every symbol, whether it matched or not.
  lastSymbol_ = now;
  anySymbol_ = true;
}
}  // namespace menus

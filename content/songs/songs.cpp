// The six demo songs: invented titles and artists, a tempo, metre and key each, a
// chord per bar and lyrics written for them.
#include "content/songs/arrangement.h"

namespace demo {
namespace {

// Pitch classes as semitones above C, in the 0-11 range that Chord::root and SongSpec::keyRoot
// expect; the "s" suffix marks a sharp, so Fs is 6.
enum PitchClass { C = 0, Cs = 1, D = 2, Ds = 3, E = 4, F = 5, Fs = 6, G = 7, Gs = 8, A = 9, As = 10, B = 11 };

// Maj and Min differ only in the minor flag, so a chord list reads like a chord chart: {Min(E),
// Maj(C)} is E minor then C major.
Chord Maj(int root) { return {root, false}; }
Chord Min(int root) { return {root, true}; }

// Each song function fills one SongSpec by value. Its sections are listed in play order and start
// with an unnamed one-bar lead-in that has no lyrics. Each section has one chord per bar. Sung
// sections pair two lyric lines with four bars, keeping the rule of one line per two bars.
SongSpec CopperLanterns() {
  SongSpec s;
  s.folder = "copper_lanterns";
  s.name = "Copper Lanterns";
  s.artist = "The Quiet Meridian";
  s.album = "Harbour Lights";
  s.genre = "Rock";
  s.year = "2024";
  // The loading phrase states the key and metre in words, so it has to agree with keyRoot,
  // minorKey and beatsPerBar below.
  s.loadingPhrase = "Mid-tempo rock in E minor: steady eighths in the verse, open chords in the chorus.";
  s.bpm = 100.0;
  s.beatsPerBar = 4;
  s.keyRoot = E;
  s.minorKey = true;
  s.style = Style::kRock;
  s.seed = 0x1A2B3C4Du;
  // The chord lists here add up to 17 bars: 1 + 2 + 4 + 4 + 4 + 2. Within a lyric, a hyphen splits
  // a word into syllables, so "wa-ter" is sung as "wa-" joined to "ter".
  s.sections = {
      {"", SectionKind::kLeadIn, {Min(E)}, {}},
      {"Intro", SectionKind::kIntro, {Min(E), Maj(C)}, {}},
      {"Verse 1", SectionKind::kVerse, {Min(E), Maj(C), Maj(G), Maj(D)},
       {"Down by the wa-ter the lan-terns burn low", "Ev-ery light is a name that I know"}},
      {"Chorus 1", SectionKind::kChorus, {Maj(C), Maj(G), Maj(D), Min(E)},
       {"Car-ry me home on the cop-per red tide", "Hold the flame keep it bright-er in-side"}},
      {"Guitar Solo", SectionKind::kSolo, {Min(E), Maj(D), Maj(C), Maj(D)}, {}},
      {"Outro", SectionKind::kOutro, {Min(E), Min(E)}, {}},
  };
  return s;
}

// Shares Style::kDrive with IronComet; of the six songs, only these two use it, and both run at
// the fastest tempos.
SongSpec NightSignal() {
  SongSpec s;
  s.folder = "night_signal";
  s.name = "Night Signal";
  s.artist = "Velvet Static";
  s.album = "Frequencies After Dark";
  s.genre = "Punk";
  s.year = "2023";
  s.loadingPhrase = "Fast and loud in A major: hold on through the double-kick chorus.";
  s.bpm = 140.0;
  s.beatsPerBar = 4;
  s.keyRoot = A;
  s.minorKey = false;
  s.style = Style::kDrive;
  s.seed = 0x5EED1234u;
  // Chorus 2 repeats the chorus lyrics but ends on A major rather than F sharp minor, which leads
  // into the one-bar outro on the tonic. The sections add up to 20 bars.
  s.sections = {
      {"", SectionKind::kLeadIn, {Maj(A)}, {}},
      {"Intro", SectionKind::kIntro, {Maj(A), Maj(E)}, {}},
      {"Verse 1", SectionKind::kVerse, {Maj(A), Maj(E), Min(Fs), Maj(D)},
       {"Ra-di-o hum-ming a-cross the dark", "Turn-ing the di-al to catch a spark"}},
      {"Chorus 1", SectionKind::kChorus, {Maj(D), Maj(A), Maj(E), Min(Fs)},
       {"Send me a sig-nal I'm wide a-wake", "Light up the wire for the mid-night's sake"}},
      {"Guitar Solo", SectionKind::kSolo, {Min(Fs), Maj(D), Maj(A), Maj(E)}, {}},
      {"Chorus 2", SectionKind::kChorus, {Maj(D), Maj(A), Maj(E), Maj(A)},
       {"Send me a sig-nal I'm wide a-wake", "Light up the wire for the mid-night's sake"}},
      {"Outro", SectionKind::kOutro, {Maj(A)}, {}},
  };
  return s;
}

// A waltz needs both beatsPerBar = 3 and Style::kWaltz; the metre and the style are separate
// fields and are set together here.
SongSpec SlowRiverWaltz() {
  SongSpec s;
  s.folder = "slow_river_waltz";
  s.name = "Slow River Waltz";
  s.artist = "Marlow and the Lamplighters";
  s.album = "Mill Town Evenings";
  s.genre = "Folk";
  s.year = "2022";
  s.loadingPhrase = "A slow waltz in D major: count one-two-three and let the chords ring.";
  s.bpm = 76.0;
  s.beatsPerBar = 3;
  s.keyRoot = D;
  s.minorKey = false;
  s.style = Style::kWaltz;
  s.seed = 0xC0FFEE07u;
  // Every waltz bar holds three beats, so the same four chords per section span fewer beats than
  // in a song in four.
  s.sections = {
      {"", SectionKind::kLeadIn, {Maj(D)}, {}},
      {"Intro", SectionKind::kIntro, {Maj(D), Maj(A)}, {}},
      {"Verse 1", SectionKind::kVerse, {Maj(D), Maj(G), Maj(A), Maj(D)},
       {"Slow goes the riv-er soft falls the rain", "Round turns the wheel a-gain and a-gain"}},
      {"Chorus 1", SectionKind::kChorus, {Maj(G), Maj(D), Maj(A), Maj(D)},
       {"Dance my dar-ling the wa-ter is wide", "Three steps a-round to the o-ther side"}},
      {"Guitar Solo", SectionKind::kSolo, {Min(B), Maj(G), Maj(A), Maj(D)}, {}},
      {"Chorus 2", SectionKind::kChorus, {Maj(G), Maj(D), Maj(A), Maj(D)},
       {"Dance my dar-ling the wa-ter is wide", "Three steps a-round to the o-ther side"}},
      {"Outro", SectionKind::kOutro, {Maj(D), Maj(D)}, {}},
  };
  return s;
}

// Has the same section layout as CopperLanterns (one chorus, then the solo and the outro), but in
// A major at 120 bpm.
SongSpec PaperKites() {
  SongSpec s;
  s.folder = "paper_kites";
  s.name = "Paper Kites";
  s.artist = "The Tin Orchard";
  s.album = "Windward";
  s.genre = "Pop Rock";
  s.year = "2025";
  s.loadingPhrase = "Bright pop-rock in A major: keep the eighths light and let the chorus lift.";
  s.bpm = 120.0;
  s.beatsPerBar = 4;
  s.keyRoot = A;
  s.minorKey = false;
  s.style = Style::kRock;
  s.seed = 0x9A11E0F5u;
  s.sections = {
      {"", SectionKind::kLeadIn, {Maj(A)}, {}},
      {"Intro", SectionKind::kIntro, {Maj(A), Maj(E)}, {}},
      {"Verse 1", SectionKind::kVerse, {Maj(A), Maj(E), Min(Fs), Maj(D)},
       {"Pa-per kites a-bove the roof-tops high", "Strings of blue a-cross the sum-mer sky"}},
      {"Chorus 1", SectionKind::kChorus, {Maj(D), Maj(A), Maj(E), Maj(A)},
       {"Let them fly let them climb with the wind", "Hold the line till the eve-ning comes in"}},
      {"Guitar Solo", SectionKind::kSolo, {Min(Fs), Maj(D), Maj(A), Maj(E)}, {}},
      {"Outro", SectionKind::kOutro, {Maj(A), Maj(A)}, {}},
  };
  return s;
}

// The second waltz, and the only one in a minor key; keyRoot A with minorKey true gives A minor.
SongSpec GlassHarbour() {
  SongSpec s;
  s.folder = "glass_harbour";
  s.name = "Glass Harbour";
  s.artist = "The Evening Ferries";
  s.album = "Salt and Lamplight";
  s.genre = "Folk";
  s.year = "2021";
  s.loadingPhrase = "A waltz in A minor: three to the bar, and let the harbour bells ring.";
  s.bpm = 84.0;
  s.beatsPerBar = 3;
  s.keyRoot = A;
  s.minorKey = true;
  s.style = Style::kWaltz;
  s.seed = 0x0DDBA11Au;
  // The solo opens on D minor, a chord the verse and chorus never use.
  s.sections = {
      {"", SectionKind::kLeadIn, {Min(A)}, {}},
      {"Intro", SectionKind::kIntro, {Min(A), Maj(E)}, {}},
      {"Verse 1", SectionKind::kVerse, {Min(A), Maj(F), Maj(C), Maj(G)},
       {"Glass on the har-bour the boats sleep a-way", "Bells on the wa-ter call out the day"}},
      {"Chorus 1", SectionKind::kChorus, {Maj(F), Maj(C), Maj(G), Min(A)},
       {"Turn with me slow-ly the tide comes a-round", "Light on the wa-ter and no oth-er sound"}},
      {"Guitar Solo", SectionKind::kSolo, {Min(D), Maj(F), Maj(G), Min(A)}, {}},
      {"Chorus 2", SectionKind::kChorus, {Maj(F), Maj(C), Maj(G), Min(A)},
       {"Turn with me slow-ly the tide comes a-round", "Light on the wa-ter and no oth-er sound"}},
      {"Outro", SectionKind::kOutro, {Min(A), Min(A)}, {}},
  };
  return s;
}

// The only song with a second verse that has its own lyrics. It has eight sections, adding up to
// 24 bars.
SongSpec IronComet() {
  SongSpec s;
  s.folder = "iron_comet";
  s.name = "Iron Comet";
  s.artist = "The Midnight Foundry";
  s.album = "Sparks Over Steel";
  s.genre = "Metal";
  s.year = "2026";
  s.loadingPhrase = "Fast and heavy in E minor: the double kick never lets go in the chorus.";
  s.bpm = 168.0;
  s.beatsPerBar = 4;
  s.keyRoot = E;
  s.minorKey = true;
  s.style = Style::kDrive;
  s.seed = 0xC0DE5EEDu;
  // Verse 2 reuses Verse 1's chords, so only its lyrics change the melody material.
  s.sections = {
      {"", SectionKind::kLeadIn, {Min(E)}, {}},
      {"Intro", SectionKind::kIntro, {Min(E), Maj(C)}, {}},
      {"Verse 1", SectionKind::kVerse, {Min(E), Maj(D), Maj(C), Maj(D)},
       {"Out of the dark comes a trail of fire", "Hear it roar like a burn-ing wire"}},
      {"Chorus 1", SectionKind::kChorus, {Maj(C), Maj(D), Min(E), Min(E)},
       {"I-ron com-et tear a-cross the night", "Nev-er fall-ing nev-er out of sight"}},
      {"Verse 2", SectionKind::kVerse, {Min(E), Maj(D), Maj(C), Maj(D)},
       {"Sparks in the sky and a storm in the street", "Count it in now and stamp with your feet"}},
      {"Guitar Solo", SectionKind::kSolo, {Min(A), Maj(C), Maj(D), Min(E)}, {}},
      {"Chorus 2", SectionKind::kChorus, {Maj(C), Maj(D), Min(E), Min(E)},
       {"I-ron com-et tear a-cross the night", "Nev-er fall-ing nev-er out of sight"}},
      {"Outro", SectionKind::kOutro, {Min(E)}, {}},
  };
  return s;
}

}  // namespace

// The list is a function-local static, so it is built once on the first call and every caller gets
// a reference to the same vector for the rest of the program. Each song has its own folder name,
// because each is written under that folder.
const std::vector<SongSpec>& DemoSongs() {
  // The order of this list is the order in which the songs are returned.
  static const std::vector<SongSpec> songs = {CopperLanterns(), NightSignal(), SlowRiverWaltz(),
                                              PaperKites(),     GlassHarbour(), IronComet()};
  return songs;
}

}  // namespace demo

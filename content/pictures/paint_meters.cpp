// Meter pictures (streak chunks, multiplier badges, the meter panel, energy bars,
// key-range strips, accuracy markers), the 2D icons, and the fret numbers of the
// real-guitar notes. Bold and legible at 720p; the digits come from the same
// font family as the menus.
#include <cmath>

#include "painters.h"
#include "palette.h"
#include "shapes.h"

namespace velorin::pictures {

namespace {

// Paints the HUD meter pictures and the real-guitar fret numbers, each on a new Canvas, chosen by
// name. PaintMetersJob sends the "meters" job to PaintMeter and the "numbers" job to PaintNumber.
// Those two check the name, either by parsing a numeric suffix or by looking it up in a static
// table, then call one painter from the anonymous namespace. Each painter stacks distance shapes
// on its canvas with fills, outlines, glows and gems, so later calls land on top of earlier ones.
// Text is drawn through the Lettering the caller passes in, styled by BoldText. An unknown or
// malformed name gives std::nullopt.
TextStyle BoldText(const Colour& colour, float outline) {
  TextStyle style;
  style.top = Mix(colour, Hex(0xFFFFFF), 0.35f);
  style.bottom = colour;
  style.outline = outline;
  style.outline_colour = Hex(0x0B0C10, 0.9f);
  style.shadow = outline > 0 ? outline * 0.6f : 0;
  return style;
}

// Captures the box by value, so the returned Distance can be stored or passed on after the call
// returns; hw and hh are half extents and r is the corner radius.
Distance Rounded(float cx, float cy, float hw, float hh, float r) {
  return [=](float x, float y) { return BoxDistance(x, y, cx, cy, hw, hh, r); };
}

Canvas ChunkBar(int lit) {
  Canvas canvas(512, 64);
  FillShape(canvas, Rounded(256, 32, 252, 28, 12), Hex(Palette::kBoardDark, 0.85f));
  for (int i = 0; i < 10; ++i) {
    // Slot centres step by 50.6 px, so i=0 sits at 28 and i=9 at 483.4. With a half width of 21
    // the last chunk ends at 504.4, inside the backing box that ends at 508.
    float cx = 28 + i * 50.6f;
    Distance chunk = Rounded(cx, 32, 21, 18, 5);
    if (i < lit) {
      AddGlow(canvas, chunk, Hex(Palette::kAccent, 0.35f), 8);
      DrawGem(canvas, chunk, cx, 32, 18, {Hex(Palette::kAccent), 0.2f, 0.0f, 0.45f, 0.03f, 51});
    } else {
      FillShape(canvas, chunk, Hex(Palette::kBoardLight));
    }
  }
  return canvas;
}

// Multiplier badges grow warmer and then cooler as the multiplier rises.
Colour MultiplierColour(int value) {
  // Values 5 and 6 share purple, and every value from 7 up takes the energy hue.
  if (value <= 1) return Hex(Palette::kText);
  if (value == 2) return Hex(Palette::kAccent);
  if (value == 3) return HueColour(Hue::Green);
  if (value == 4) return HueColour(Hue::Blue);
  if (value <= 6) return HueColour(Hue::Purple);
  return HueColour(Hue::Energy);
}

Canvas Multiplier(int value, const Lettering& bold) {
  Canvas canvas(256, 256);
  Colour colour = MultiplierColour(value);
  auto disc = [](float x, float y) { return CircleDistance(x, y, 128, 128, 112); };
  AddGlow(canvas, disc, WithAlpha(colour, 0.4f), 12);
  FillShape(canvas, disc, Hex(Palette::kBoardDark, 0.92f));
  // The absolute distance to a circle of radius 104, less 6, gives a 12 px ring from radius 98 to
  // 110, inside the dark disc of radius 112.
  FillShape(canvas, [](float x, float y) { return std::fabs(CircleDistance(x, y, 128, 128, 104)) - 6; }, colour);
  // The label is the prefix byte followed by the decimal value. Values of 10 or more have two or
  // more digits, so they drop from size 120 to 96.
  bold.Draw(canvas, "\xD7" + std::to_string(value), 128, 132, value >= 10 ? 96 : 120, BoldText(colour, 5), 180);
  return canvas;
}

// The rock meter's picture holds two looks side by side: the left half is the dark
// housing the meter stands in, the right half the fill, with a tick every tenth of its
// height. The fill's colour tells the standing by how far it reaches: red at the near
// end (the picture's bottom), through yellow in the middle, to green at the far end.
Canvas RockMeter(int width) {
  Canvas canvas(width, 512);
  // Half splits the picture: the housing fills [0, half) and the fill runs from half to width.
  // Width 128 gives two 64 px halves; 192 gives two 96 px halves.
  const float half = width / 2.0f;
  Distance housing = Rounded(half / 2.0f, 256, half / 2.0f - 2, 254, 10);
  FillShape(canvas, housing, [&](float, float y) {
    return Mix(Hex(Palette::kBoardDark), Hex(0x05060A), y / 512.0f);
  });
  FillShape(canvas, Outline(housing, 3), Hex(0x8E8E93));
  canvas.Over(int(half), 0, width, 512, [&](float x, float y) {
    const float across = (x - half) / half;
    // Brightness is 0.8 at the sides and rises to 1.0 in a Gaussian band centred 35% across the
    // fill half, giving a lengthwise highlight.
    const float shine = 0.8f + 0.2f * std::exp(-std::pow((across - 0.35f) / 0.25f, 2.0f));
    // Ticks fall every 51.2 px (a tenth of 512) and are 3 px thick. The y > 4 test drops the tick
    // at the top edge, leaving nine, from 51.2 to 460.8.
    const bool tick = std::fmod(y, 51.2f) < 3.0f && y > 4.0f;
    const float up = 1.0f - y / 512.0f;  // 0 at the near end, 1 at the far end
    // For example, y=384 gives up=0.25, halfway from red to yellow; y=128 gives up=0.75, halfway
    // from yellow to green.
    const Colour standing = up < 0.5f ? Mix(HueColour(Hue::Red), HueColour(Hue::Yellow), up * 2.0f)
                                      : Mix(HueColour(Hue::Yellow), HueColour(Hue::Green), up * 2.0f - 1.0f);
    return tick ? Hex(0x3A3A3C) : Scaled(standing, shine);
  });
  return canvas;
}

// The mask the level bars are shown through: its left half is clear above the middle
// and solid below it, its right half solid everywhere (see the meter models).
Canvas LevelMask() {
  Canvas canvas(64, 256);
  canvas.Over(0, 128, 32, 256, [](float, float) { return Colour{1, 1, 1, 1}; });
  canvas.Over(32, 0, 64, 256, [](float, float) { return Colour{1, 1, 1, 1}; });
  return canvas;
}

Canvas EnergyBar(const Colour& colour) {
  Canvas canvas(512, 64);
  // The corner radius of 26 equals the half height, so both ends are full semicircles.
  Distance bar = Rounded(256, 32, 250, 26, 26);
  FillShape(canvas, bar, [&](float x, float y) {
    // Bands of constant x+y run at 45 degrees: 20 px at full strength, then 20 px at 0.82.
    float stripe = std::fmod(x + y + 512.0f, 40.0f) < 20.0f ? 1.0f : 0.82f;
    // The boost reaches 1.35 at y=20, above the bar's centre at 32, which lights the upper part.
    float shine = 1.0f + 0.35f * std::exp(-std::pow((y - 20) / 7.0f, 2.0f));
    return Scaled(colour, stripe * shine);
  });
  FillShape(canvas, Outline(bar, 3), Mix(colour, Hex(0xFFFFFF), 0.6f));
  return canvas;
}

Canvas KeysLayout(int lit_from, int lit_to) {
  Canvas canvas(1024, 128);
  const int whites = 14;
  // There are two octaves of seven white keys, each about 73.1 px wide; a key is lit when its
  // index is in [lit_from, lit_to).
  float w = 1024.0f / whites;
  for (int i = 0; i < whites; ++i) {
    float cx = (i + 0.5f) * w;
    bool lit = i >= lit_from && i < lit_to;
    FillShape(canvas, Rounded(cx, 64, w / 2 - 3, 58, 6), lit ? Mix(Hex(0xF2F0EA), Hex(Palette::kAccent), 0.45f) : Hex(0xC7C7CC, 0.85f));
  }
  // Each entry is a white key, within its octave, with a black key on its right edge, giving the
  // group of two and then three. The edge lies at (o*7+k+1)*w; for example, o=1, k=3 gives 11w,
  // about 804.6. Black keys are drawn after the white ones, so they cover them and never take the
  // lit colour.
  const int black_after[] = {0, 1, 3, 4, 5};
  for (int o = 0; o < 2; ++o)
    for (int k : black_after) {
      float cx = (o * 7 + k + 1) * w;
      FillShape(canvas, Rounded(cx, 42, w * 0.3f, 36, 4), Hex(0x1C1C1E));
    }
  return canvas;
}

Canvas Accuracy(const std::string& label, const Colour& colour, int arrows, bool late, const Lettering& bold) {
  Canvas canvas(256, 96);
  Distance pill = Rounded(128, 48, 120, 40, 40);
  FillShape(canvas, pill, Hex(Palette::kBoardDark, 0.85f));
  FillShape(canvas, Outline(pill, 4), colour);
  bold.Draw(canvas, label, 128, 48, 40, BoldText(colour, 2), 150);
  for (int i = 0; i < arrows; ++i) {
    // Arrows sit 14 px apart, centred on x=214 for late or x=42 for early. With arrows=2, late
    // gives 207 and 221, and early gives 49 and 35.
    float ax = late ? 214 + i * 14.0f - 7 * (arrows - 1) : 42 - i * 14.0f + 7 * (arrows - 1);
    // Dir flips the triangle so its tip at ax+6*dir points right for late and left for early. With
    // arrows=0, as for PERFECT, nothing is drawn.
    float dir = late ? 1.0f : -1.0f;
    std::vector<Point> tri = {{ax - 6 * dir, 36}, {ax + 6 * dir, 48}, {ax - 6 * dir, 60}};
    FillShape(canvas, [tri](float x, float y) { return PolygonDistance(x, y, tri); }, colour);
  }
  return canvas;
}

// A round robot face; its badge shows what the bot plays.
Canvas BotIcon(const std::string& badge, const Lettering& bold) {
  Canvas canvas(128, 128);
  Distance head = Rounded(64, 60, 46, 40, 16);
  // The head's top edge is at y=20, so the head, drawn later, hides the lower end of this stalk,
  // which runs from y=8 to 22.
  FillShape(canvas, [](float x, float y) { return SegmentDistance(x, y, 64, 8, 64, 22) - 3; }, Hex(0x8E8E93));
  FillShape(canvas, [](float x, float y) { return CircleDistance(x, y, 64, 8, 6); }, Hex(Palette::kAccent));
  DrawGem(canvas, head, 64, 60, 44, {Hex(0xAEAEB2), 0.1f, 0.0f, 0.4f, 0.02f, 61});
  FillShape(canvas, Rounded(64, 54, 34, 16, 10), Hex(0x1C1C1E));
  // The eyes are glow only, with no solid fill.
  for (float ex : {50.0f, 78.0f}) AddGlow(canvas, [=](float x, float y) { return CircleDistance(x, y, ex, 54, 5); }, Hex(0x5AC8FA), 6);
  // An empty badge, as for bot_full, leaves the face without a tag.
  if (!badge.empty()) {
    Distance tag = Rounded(64, 108, 40, 16, 16);
    FillShape(canvas, tag, Hex(Palette::kAccent));
    TextStyle style = BoldText(Hex(0x1C1C1E), 0);
    // Outline 0 already means no shadow; setting top and bottom to the same value also flattens
    // the gradient into one dark colour on the accent tag.
    style.top = style.bottom = Hex(0x1C1C1E);
    bold.Draw(canvas, badge, 64, 108, 24, style, 72);
  }
  return canvas;
}

Canvas NetIcon() {
  Canvas canvas(128, 128);
  const Point nodes[] = {{64, 24}, {24, 96}, {104, 96}};
  for (int i = 0; i < 3; ++i) {
    // The index (i+1)%3 wraps node 2 back to node 0, which closes the triangle with three edges,
    // each 8 px wide.
    Point a = nodes[i], b = nodes[(i + 1) % 3];
    FillShape(canvas, [=](float x, float y) { return SegmentDistance(x, y, a.x, a.y, b.x, b.y) - 4; }, Hex(0x8E8E93));
  }
  // The nodes come after the edges, so each gem covers the ends of the edges that meet at it.
  for (const Point& n : nodes)
    DrawGem(canvas, [=](float x, float y) { return CircleDistance(x, y, n.x, n.y, 16); }, n.x, n.y, 16,
            {HueColour(Hue::Blue), 0.2f, 0.06f, 0.5f, 0.02f, 62});
  return canvas;
}

Canvas FretNumber(const std::string& text, const Colour& colour, const Lettering& bold) {
  Canvas canvas(128, 128);
  // Text of more than one character, such as a two-digit fret, drops from size 92 to 76.
  bold.Draw(canvas, text, 64, 64, text.size() > 1 ? 76 : 92, BoldText(colour, 6), 116);
  return canvas;
}

enum class Mark { Frame, Hopo, Palm, Harmonic, Tappable };

// When frame is true this draws the backing outline; when false it draws the smaller symbol.
// Mark::Frame ignores the flag.
Canvas NumberMark(Mark mark, bool frame, const Lettering& bold) {
  Canvas canvas(128, 128);
  const Colour white = Hex(Palette::kText);
  Distance square = Rounded(64, 64, 56, 56, 16);
  auto diamond_points = StarPoints(64, 64, 60, 4, 1.0f, 0.0f);
  Distance diamond = [diamond_points](float x, float y) { return PolygonDistance(x, y, diamond_points); };
  switch (mark) {
    case Mark::Frame:
      FillShape(canvas, square, Hex(Palette::kBoardDark, 0.55f));
      FillShape(canvas, Outline(square, 6), white);
      break;
    case Mark::Hopo:
      if (frame) {
        FillShape(canvas, square, Hex(0xFFFFFF, 0.25f));
        FillShape(canvas, Outline(square, 10), white);
      } else {
        std::vector<Point> chevron = {{64, 20}, {104, 60}, {88, 60}, {64, 36}, {40, 60}, {24, 60}};
        FillShape(canvas, [chevron](float x, float y) { return PolygonDistance(x, y, chevron); }, white);
      }
      break;
    case Mark::Palm:
      if (frame) {
        FillShape(canvas, square, [](float x, float y) {
          // Cells where x+y mod 16 is under 5 get alpha 0.55 and the rest 0.2, which makes
          // diagonal hatching.
          return Hex(0x8E8E93, std::fmod(x + y, 16.0f) < 5.0f ? 0.55f : 0.2f);
        });
        FillShape(canvas, Outline(square, 6), Hex(0xAEAEB2));
      } else {
        bold.Draw(canvas, "PM", 64, 64, 56, BoldText(white, 4), 112);
      }
      break;
    case Mark::Harmonic:
      if (frame) {
        FillShape(canvas, diamond, Hex(Palette::kBoardDark, 0.55f));
        FillShape(canvas, Outline(diamond, 6), Hex(0x5AC8FA));
      } else {
        // Adding 30 to the distance shrinks the diamond inward by 30 px, leaving a small solid
        // diamond.
        FillShape(canvas, [=](float x, float y) { return diamond(x, y) + 30; }, Hex(0x5AC8FA));
      }
      break;
    case Mark::Tappable:
      if (frame) {
        FillShape(canvas, square, Hex(Palette::kBoardDark, 0.7f));
        FillShape(canvas, Outline(square, 6), Hex(Palette::kAccent));
        for (float cx : {20.0f, 108.0f})
          for (float cy : {20.0f, 108.0f})
            FillShape(canvas, [=](float x, float y) { return CircleDistance(x, y, cx, cy, 7); }, Hex(Palette::kAccent));
      } else {
        bold.Draw(canvas, "T", 64, 64, 80, BoldText(Hex(Palette::kAccent), 5), 112);
      }
      break;
  }
  return canvas;
}

}  // namespace

std::optional<Canvas> PaintMeter(const std::string& name, const Lettering& bold) {
  const std::string chunk = "Meter_Chunk_Bar_", multiplier = "Meter_Multiplier_";
  // A test of rfind(prefix, 0) == 0 matches only when the name starts with the prefix.
  if (name.rfind(chunk, 0) == 0) {
    int lit = std::atoi(name.c_str() + chunk.size());
    // The round trip through to_string rejects whatever atoi reads loosely. For example,
    // "Meter_Chunk_Bar_07" parses to 7, but "7" != "07"; an empty suffix parses to 0, but "0" !=
    // "". The range 0..10 matches the ten slots.
    if (lit < 0 || lit > 10 || std::to_string(lit) != name.substr(chunk.size())) return std::nullopt;
    return ChunkBar(lit);
  }
  if (name.rfind(multiplier, 0) == 0) {
    int value = std::atoi(name.c_str() + multiplier.size());
    // The same check applies here, with no upper bound; any positive value is accepted and its
    // colour comes from MultiplierColour.
    if (value <= 0 || std::to_string(value) != name.substr(multiplier.size())) return std::nullopt;
    return Multiplier(value, bold);
  }
  if (name == "Meter_Main") return RockMeter(128);
  if (name == "Meter_Main_Real_Keys") return RockMeter(192);
  if (name == "Meter_Energy_Bar_mask") return LevelMask();
  if (name == "Meter_Energy_Bar") return EnergyBar(HueColour(Hue::Energy));
  if (name == "Meter_VL_Bar") return EnergyBar(Hex(Palette::kAccent));
  // Left and Right each light one octave, keys 0–6 or keys 7–13.
  if (name == "Meter_Keys_Layout") return KeysLayout(0, 14);
  if (name == "Meter_Keys_Layout_Left") return KeysLayout(0, 7);
  if (name == "Meter_Keys_Layout_Right") return KeysLayout(7, 14);
  struct AccuracyRow {
    const char* name;
    const char* label;
    Hue hue;
    int arrows;
    bool late;
  };
  static const AccuracyRow kAccuracy[] = {
      {"Accuracy_Very_Early", "EARLY", Hue::Blue, 2, false}, {"Accuracy_Early", "EARLY", Hue::Energy, 1, false},
      {"Accuracy_Perfect", "PERFECT", Hue::Green, 0, false}, {"Accuracy_Late", "LATE", Hue::Orange, 1, true},
      {"Accuracy_Very_Late", "LATE", Hue::Red, 2, true},
  };
  // The tables are searched in order, and only an exact name match counts.
  for (const AccuracyRow& row : kAccuracy)
    if (name == row.name) return Accuracy(row.label, HueColour(row.hue), row.arrows, row.late, bold);
  if (name == "icon_net") return NetIcon();
  struct BotRow {
    const char* name;
    const char* badge;
  };
  static const BotRow kBots[] = {{"bot_full", ""},        {"bot_kick", "KICK"},     {"bot_hihat", "HAT"},
                                 {"bot_kick_hihat", "K+H"}, {"bot_left_hand", "LEFT"}, {"bot_right_hand", "RIGHT"}};
  for (const BotRow& row : kBots)
    if (name == row.name) return BotIcon(row.badge, bold);
  // Any name matched by none of the checks above lands here.
  return std::nullopt;
}

std::optional<Canvas> PaintNumber(const std::string& name, const Lettering& bold) {
  std::string base = name;
  bool energy = false;
  // Requiring size > 3 leaves at least one character before "_vl". For example, "12_vl" becomes
  // "12" in the energy colour.
  if (base.size() > 3 && base.compare(base.size() - 3, 3, "_vl") == 0) {
    energy = true;
    base.resize(base.size() - 3);
  }
  Colour colour = energy ? HueColour(Hue::Energy) : Hex(Palette::kText);
  // The digits-only check runs before atoi. The round trip then rejects leading zeros such as
  // "05", and frets above 22 are refused, while "0" passes.
  if (!base.empty() && base.find_first_not_of("0123456789") == std::string::npos) {
    int value = std::atoi(base.c_str());
    if (value > 22 || std::to_string(value) != base) return std::nullopt;
    return FretNumber(base, colour, bold);
  }
  if (base == "number_muted") return FretNumber("X", colour, bold);
  // Only fret numbers and the muted X have _vl variants, so any other name with the suffix is
  // refused.
  if (energy) return std::nullopt;
  struct MarkRow {
    const char* name;
    Mark mark;
    bool frame;
  };
  static const MarkRow kMarks[] = {
      {"number_frame", Mark::Frame, true},       {"number_hopo", Mark::Hopo, false},
      {"number_frame_hopo", Mark::Hopo, true},    {"number_palm", Mark::Palm, false},
      {"number_frame_palm", Mark::Palm, true},    {"number_harmonic", Mark::Harmonic, false},
      {"number_frame_harmonic", Mark::Harmonic, true}, {"number_tappable", Mark::Tappable, false},
      {"number_frame_tappable", Mark::Tappable, true},
  };
  for (const MarkRow& row : kMarks)
    if (base == row.name) return NumberMark(row.mark, row.frame, bold);
  return std::nullopt;
}

std::optional<Canvas> PaintMetersJob(const std::string& job, const std::string& name, const Lettering& bold) {
  // Any other job gives std::nullopt.
  if (job == "meters") return PaintMeter(name, bold);
  if (job == "numbers") return PaintNumber(name, bold);
  return std::nullopt;
}

}  // namespace velorin::pictures

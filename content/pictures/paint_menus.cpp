// The default theme's menu pictures: the background every screen sits on, the title
// bar, the row highlight and scroll bar of lists, the message box panel, the
// controller and keyboard button icons of the button legend, and the layers of the
// practice background.
#include <algorithm>
#include <cmath>

#include "menu_look.h"
#include "painters.h"
#include "palette.h"
#include "shapes.h"

namespace velorin::pictures {

const MenuLook& DefaultMenuLook() {
  static const MenuLook look;
  return look;
}

namespace {

Canvas MenuBackground(const MenuLook& look) {
  Canvas canvas(1280, 720);
  canvas.Over([&look](float x, float y) {
    const float t = Clamp01(y / 720.0f);
    Colour ground = Mix(Hex(look.groundTop), Hex(look.groundBottom), t);
    // Broad diagonal light bands, faint enough to stay behind text.
    const float band = 0.5f + 0.5f * std::sin((x + y * 0.6f) / 90.0f);
    ground = Mix(ground, Hex(look.band), 0.10f * band * band * (1.0f - t));
    return Grainy(ground, x, y, 0.025f, 91);
  });
  canvas.Add([&look](float x, float y) {
    const float dx = (x - 320) / 520.0f, dy = (y - 160) / 360.0f;
    return Hex(look.warmGlow, 0.10f * std::exp(-(dx * dx + dy * dy) * 2.0f));
  });
  canvas.Add([&look](float x, float y) {
    const float dx = (x - 1040) / 600.0f, dy = (y - 620) / 300.0f;
    return Hex(look.coolGlow, 0.08f * std::exp(-(dx * dx + dy * dy) * 2.0f));
  });
  return canvas;
}

Canvas HeaderBar(const MenuLook& look) {
  Canvas canvas(1024, 96);
  canvas.Over([&look](float x, float y) {
    const float fade = SmoothStep(0, 160, x) * SmoothStep(1024, 864, x);
    const float line = std::exp(-std::pow((y - 88.0f) / 2.5f, 2.0f));
    Colour c = Mix(Hex(look.headerShade, 0.78f * fade), Hex(look.accent, fade), line);
    return c;
  });
  return canvas;
}

Canvas RowHighlight(const MenuLook& look) {
  Canvas canvas(640, 48);
  const Distance box = [](float x, float y) { return BoxDistance(x, y, 320, 24, 300, 16, 14); };
  AddGlow(canvas, box, Hex(look.accent, 0.35f), 18);
  FillShape(canvas, box, [&look](float x, float y) {
    const float centre = 1.0f - std::fabs(x - 320) / 320.0f;
    return Mix(Hex(look.accentDeep, 0.55f), Hex(look.accent, 0.75f), centre * (1.0f - y / 64.0f));
  });
  FillShape(canvas, Outline(box, 2), Hex(look.accentPale, 0.9f));
  return canvas;
}

Canvas ScrollTrack() {
  Canvas canvas(16, 512);
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 8, 256, 3, 250, 3); }, Hex(0xFFFFFF, 0.18f));
  return canvas;
}

Canvas ScrollThumb(const MenuLook& look) {
  Canvas canvas(16, 96);
  const Distance thumb = [](float x, float y) { return BoxDistance(x, y, 8, 48, 6, 44, 6); };
  FillShape(canvas, thumb, [&look](float, float y) { return Mix(Hex(look.accentLight), Hex(look.accent), y / 96.0f); });
  return canvas;
}

Canvas MessagePanel(const MenuLook& look) {
  Canvas canvas(768, 384);
  const Distance panel = [](float x, float y) { return BoxDistance(x, y, 384, 192, 360, 168, 24); };
  AddGlow(canvas, panel, Hex(0x000000, 0.6f), 20);
  FillShape(canvas, panel, [&look](float x, float y) {
    return Grainy(Mix(Hex(look.panelTop, 0.95f), Hex(look.panelBottom, 0.95f), y / 384.0f), x, y, 0.02f, 93);
  });
  FillShape(canvas, [&](float x, float y) { return std::max(panel(x, y), y - 40.0f); }, Hex(look.accent, 0.9f));
  FillShape(canvas, Outline(panel, 2.5f), Hex(0xFFFFFF, 0.35f));
  return canvas;
}

// A band of the result box, one under each of its rows: the panels' face from the
// picture's top edge to its bottom edge in one flat colour, so that bands stacked row
// under row join into a single backing with no line between them (a line there would
// run through the letters that reach below a row); only its two ends carry the panels'
// thin light outline. It is opaque: the board's notes must not show through a result.
Canvas ResultBand(const MenuLook& look) {
  Canvas canvas(768, 384);
  const Colour face = Mix(Hex(look.panelTop), Hex(look.panelBottom), 0.45f);
  canvas.Over([face](float x, float y) {
    const float inside = SmoothStep(22.0f, 26.0f, x) * SmoothStep(746.0f, 742.0f, x);
    return Grainy(WithAlpha(face, face.a * inside), x, y, 0.02f, 103);
  });
  canvas.Over([](float x, float) {
    const float edge = std::min(std::fabs(x - 25.0f), std::fabs(x - 743.0f));
    return Hex(0xFFFFFF, 0.35f * Clamp01(1.5f - edge));
  });
  return canvas;
}

// Song select's album-art box for a song without a cover: the covers' own square size,
// so the box keeps its place and never runs past the screen's edge; a dark inset with
// the panels' thin light outline and a faint disc where a cover's picture would sit.
Canvas AlbumFrame(const MenuLook& look) {
  Canvas canvas(256, 256);
  const Distance panel = [](float x, float y) { return BoxDistance(x, y, 128, 128, 120, 120, 14); };
  FillShape(canvas, panel, [&look](float x, float y) {
    return Grainy(Mix(Hex(look.panelTop, 0.9f), Hex(look.panelBottom, 0.9f), y / 256.0f), x, y, 0.02f, 95);
  });
  FillShape(canvas, [](float x, float y) { return std::hypot(x - 128.0f, y - 128.0f) - 44.0f; }, Hex(0xFFFFFF, 0.06f));
  FillShape(canvas, Outline(panel, 2.5f), Hex(0xFFFFFF, 0.35f));
  return canvas;
}

// The career screen's label box for a career that brings no label of its own: the
// labels' size and frame around a quiet road that runs to a dark stage on the horizon,
// with three unlit stars beside it, so the box reads as a career's picture still to
// come rather than as an empty frame.
Canvas CareerFrame(const MenuLook& look) {
  Canvas canvas(768, 384);
  const Distance panel = [](float x, float y) { return BoxDistance(x, y, 384, 192, 360, 168, 24); };
  AddGlow(canvas, panel, Hex(0x000000, 0.6f), 20);
  FillShape(canvas, panel, [&look](float x, float y) {
    return Grainy(Mix(Hex(look.panelTop, 0.95f), Hex(look.panelBottom, 0.95f), y / 384.0f), x, y, 0.02f, 101);
  });
  // The horizon's faint light and the stage on it.
  canvas.Add(24, 24, 744, 360, [&look](float x, float y) {
    const float dx = (x - 384.0f) / 300.0f, dy = (y - 222.0f) / 60.0f;
    return Hex(look.accent, 0.10f * std::exp(-(dx * dx + dy * dy)));
  });
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 384, 222, 48, 7, 3); }, Hex(look.accent, 0.5f));
  // The road, narrowing to the stage.
  FillShape(canvas, [&panel](float x, float y) {
    if (y < 228.0f) return 1.0f;
    const float half = 6.0f + (y - 228.0f) * 1.6f;
    return std::max(std::fabs(x - 384.0f) - half, panel(x, y) + 3.0f);
  }, [](float, float y) { return Hex(0xFFFFFF, 0.10f * Clamp01((y - 228.0f) / 40.0f)); });
  // Three stars still to be lit, one for each tier.
  const float stars[3][3] = {{280, 304, 28}, {214, 262, 20}, {166, 234, 14}};
  for (const auto& star : stars) {
    const std::vector<Point> points = StarPoints(star[0], star[1], star[2], 5, 0.45f, 0.0f);
    const Distance shape = [points](float x, float y) { return PolygonDistance(x, y, points); };
    FillShape(canvas, Outline(shape, 4.0f), Hex(look.accentLight, 0.55f));
  }
  FillShape(canvas, Outline(panel, 2.5f), Hex(0xFFFFFF, 0.35f));
  return canvas;
}

// The song-load screen's banner for a song that brings none of its own: the message
// panel's frame around a small stage at night, two spotlights crossing over a row of
// level-meter bars, so the space reads as a stage waiting for the song.
Canvas SongBanner(const MenuLook& look) {
  Canvas canvas(768, 384);
  const Distance panel = [](float x, float y) { return BoxDistance(x, y, 384, 192, 360, 168, 24); };
  AddGlow(canvas, panel, Hex(0x000000, 0.6f), 20);
  FillShape(canvas, panel, [&look](float x, float y) {
    const float t = Clamp01((y - 24.0f) / 336.0f);
    return Grainy(Mix(Hex(look.bannerTop, 0.97f), Hex(look.bannerBottom, 0.97f), t), x, y, 0.02f, 97);
  });
  // Spotlight cones from the top corners meeting over the stage.
  for (const float source : {120.0f, 648.0f}) {
    canvas.Add([&look, source](float x, float y) {
      if (y < 24.0f || y > 360.0f) return Hex(0, 0.0f);
      const float toward = source < 384.0f ? 1.0f : -1.0f;
      const float axisX = source + toward * (y - 24.0f) * 0.75f;
      const float halfWidth = 10.0f + (y - 24.0f) * 0.22f;
      const float across = std::fabs(x - axisX) / halfWidth;
      const float fade = Clamp01(1.0f - (y - 24.0f) / 380.0f);
      return Hex(look.accentLight, 0.22f * Clamp01(1.0f - across * across) * fade);
    });
  }
  // Level-meter bars along the stage floor, tallest in the middle.
  constexpr int kBars = 24;
  for (int i = 0; i < kBars; ++i) {
    const float cx = 132.0f + 21.0f * static_cast<float>(i);
    const float wave = 0.5f + 0.5f * std::sin(static_cast<float>(i) * 0.9f);
    const float middle = 1.0f - std::fabs(static_cast<float>(i) - (kBars - 1) / 2.0f) / kBars;
    const float height = 30.0f + 120.0f * middle * (0.45f + 0.55f * wave);
    const float top = 322.0f - height;
    const Distance bar = [cx, top](float x, float y) {
      return BoxDistance(x, y, cx, (top + 322.0f) / 2.0f, 7.0f, (322.0f - top) / 2.0f, 2.5f);
    };
    FillShape(canvas, bar, [&look, top](float, float y) {
      return Mix(Hex(look.accentBright, 0.95f), Hex(look.accent, 0.85f), Clamp01((y - top) / 140.0f));
    });
  }
  // The stage's edge, lit.
  canvas.Add(24, 322, 744, 336, [&look](float x, float y) {
    const float line = std::exp(-std::pow((y - 326.0f) / 2.5f, 2.0f));
    return Hex(look.accent, 0.8f * line * SmoothStep(24, 160, x) * SmoothStep(744, 608, x));
  });
  FillShape(canvas, [&](float x, float y) { return std::max(panel(x, y), y - 40.0f); }, Hex(look.accent, 0.9f));
  FillShape(canvas, Outline(panel, 2.5f), Hex(0xFFFFFF, 0.35f));
  return canvas;
}

// A round lit button in a lane colour.
Canvas RoundButton(Hue hue) {
  Canvas canvas(64, 64);
  GemLook look;
  look.colour = HueColour(hue);
  DrawGem(canvas, [](float x, float y) { return CircleDistance(x, y, 32, 32, 28); }, 32, 32, 28, look);
  return canvas;
}

// A dark rounded key with a symbol painted by `symbol` (a distance, or none).
Canvas KeyCap(const Distance& symbol) {
  Canvas canvas(64, 64);
  GemLook look;
  look.colour = Hex(0x3A3F4E);
  look.highlight = 0.25f;
  const Distance cap = [](float x, float y) { return BoxDistance(x, y, 32, 32, 27, 27, 9); };
  DrawGem(canvas, cap, 32, 32, 27, look);
  if (symbol) FillShape(canvas, symbol, Hex(Palette::kText));
  return canvas;
}

Distance Triangle(float cx, float cy, float size, float turn) {
  const std::vector<Point> points = StarPoints(cx, cy, size, 3, 1.0f, turn);
  return [points](float x, float y) { return PolygonDistance(x, y, points); };
}

// A five-point star for the rank list of the play screen: lit (gold, with a glow) for a
// reached rank, or the dim slot a rank fills up in. It stands upright, one tip at the top.
Canvas RankStar(const MenuLook& look, bool lit) {
  Canvas canvas(64, 64);
  const std::vector<Point> points = StarPoints(32, 34, 26, 5, 0.45f, 0.0f);
  const Distance star = [points](float x, float y) { return PolygonDistance(x, y, points); };
  if (lit) {
    AddGlow(canvas, star, Hex(look.accent, 0.45f), 6);
    FillShape(canvas, star, [&look](float, float y) {
      return Mix(Hex(look.accentBright), Hex(look.starDeep), Clamp01((y - 8.0f) / 50.0f));
    });
    FillShape(canvas, Outline(star, 1.5f), Hex(look.starRim, 0.9f));
  } else {
    FillShape(canvas, star, Hex(0x0A0C16, 0.55f));
    FillShape(canvas, Outline(star, 2.0f), Hex(0xFFFFFF, 0.28f));
  }
  return canvas;
}

Canvas PracticeGlow() {
  Canvas canvas(512, 512);
  canvas.Add([](float x, float y) {
    const float d = std::hypot(x - 256, y - 256) / 256.0f;
    return Hex(0x30D158, Clamp01(1.0f - d) * Clamp01(1.0f - d) * 0.8f);
  });
  return canvas;
}

Canvas PracticeBar() {
  Canvas canvas(1024, 32);
  canvas.Add([](float x, float y) {
    const float v = std::exp(-std::pow((y - 16.0f) / 5.0f, 2.0f));
    return Hex(0x64D2FF, v * SmoothStep(0, 200, x) * SmoothStep(1024, 824, x));
  });
  return canvas;
}

// A short bright glint that travels along the title band's accent line. Kept small on
// purpose: the line itself stays still, so an idle screen redraws only the strip the
// glint crosses each frame instead of the whole band.
Canvas HeaderGlint(const MenuLook& look) {
  Canvas canvas(256, 32);
  canvas.Add([&look](float x, float y) {
    const float along = std::exp(-std::pow((x - 128.0f) / 48.0f, 2.0f));
    const float across = std::exp(-std::pow((y - 16.0f) / 5.0f, 2.0f));
    const float core = std::exp(-std::pow((x - 128.0f) / 14.0f, 2.0f));
    return Mix(Hex(look.accent, along * across), Hex(look.accentWhite, along * across), 0.6f * core);
  });
  return canvas;
}

}  // namespace

std::optional<Canvas> PaintMenuPicture(const std::string& name, const MenuLook& look) {
  if (name == "menu_background") return MenuBackground(look);
  if (name == "header_bar") return HeaderBar(look);
  if (name == "row_hilite") return RowHighlight(look);
  if (name == "scroll_track") return ScrollTrack();
  if (name == "scroll_thumb") return ScrollThumb(look);
  if (name == "message_panel") return MessagePanel(look);
  if (name == "song_banner") return SongBanner(look);
  if (name == "album_frame") return AlbumFrame(look);
  if (name == "career_frame") return CareerFrame(look);
  if (name == "result_band") return ResultBand(look);
  if (name == "button_green") return RoundButton(Hue::Green);
  if (name == "button_red") return RoundButton(Hue::Red);
  if (name == "button_orange") return RoundButton(Hue::Orange);
  if (name == "button_start") return KeyCap(Triangle(30, 32, 14, 1.5707963f));
  if (name == "button_select") {
    return KeyCap([](float x, float y) {
      return std::min(BoxDistance(x, y, 32, 26, 12, 3, 1.5f), BoxDistance(x, y, 32, 38, 12, 3, 1.5f));
    });
  }
  if (name == "button_leftright") {
    const Distance left = Triangle(22, 32, 10, -1.5707963f);
    const Distance right = Triangle(42, 32, 10, 1.5707963f);
    return KeyCap([left, right](float x, float y) { return std::min(left(x, y), right(x, y)); });
  }
  if (name == "key_cap") return KeyCap(nullptr);
  if (name == "practice_glow") return PracticeGlow();
  if (name == "practice_bar") return PracticeBar();
  if (name == "header_glint") return HeaderGlint(look);
  if (name == "rank_star") return RankStar(look, true);
  if (name == "rank_slot") return RankStar(look, false);
  return std::nullopt;
}

// A demo song's album cover: a night-sky gradient in the album's own colours, a few
// soft light discs, a horizon band and the album's title.
struct CoverLook {
  const char* title;
  uint32_t sky, ground, light;
  float sun;  // the main disc's height, 0 top .. 1 bottom
};

Canvas AlbumCover(const CoverLook& look, const Lettering& bold) {
  constexpr int kSize = 256;
  Canvas canvas(kSize, kSize);
  canvas.Over([&look](float x, float y) {
    const float t = y / kSize;
    const Colour sky = Mix(Hex(look.sky), Hex(look.ground), SmoothStep(0.35f, 0.95f, t));
    return Grainy(sky, x, y, 0.025f, look.light);
  });
  const float sunY = 40.0f + look.sun * 120.0f;
  canvas.Add([&look, sunY](float x, float y) {
    const float d = std::hypot(x - 168.0f, y - sunY) / 70.0f;
    return Hex(look.light, Clamp01(1.0f - d) * 0.9f);
  });
  for (int i = 0; i < 5; ++i) {
    const float cx = 30.0f + 47.0f * static_cast<float>(i);
    const float cy = 60.0f + static_cast<float>((i * 37) % 60);
    canvas.Add([&look, cx, cy](float x, float y) {
      const float d = std::hypot(x - cx, y - cy) / 9.0f;
      return Hex(look.light, Clamp01(1.0f - d) * 0.35f);
    });
  }
  canvas.Over(0, 176, kSize, kSize, [&look](float, float y) {
    return Hex(look.ground, 0.55f + 0.45f * SmoothStep(176.0f, 256.0f, y));
  });
  TextStyle style;
  style.top = Hex(0xFFF4D6);
  style.bottom = Hex(look.light);
  style.shadow = 2;
  bold.Draw(canvas, look.title, kSize / 2.0f, 214.0f, 26, style, kSize - 24.0f);
  return canvas;
}

// The shipped career's label, shown by the career screen: the message panel's frame
// around a road at dusk that runs to a lit stage on the horizon, under the career's
// name and the three tiers as stars along the road.
Canvas CareerLabel(const std::string& title, const Lettering& bold) {
  Canvas canvas(768, 384);
  const Distance panel = [](float x, float y) { return BoxDistance(x, y, 384, 192, 360, 168, 24); };
  AddGlow(canvas, panel, Hex(0x000000, 0.6f), 20);
  FillShape(canvas, panel, [](float x, float y) {
    const float t = Clamp01((y - 24.0f) / 336.0f);
    return Grainy(Mix(Mix(Hex(0x3A2A6A), Hex(0xC4603A), SmoothStep(0.2f, 0.55f, t)), Hex(0x120C1A), SmoothStep(0.55f, 0.6f, t)),
                  x, y, 0.02f, 99);
  });
  // The stage on the horizon: a bright bar with two beams rising from it.
  for (const float lean : {-0.35f, 0.35f}) {
    canvas.Add(24, 24, 744, 230, [lean](float x, float y) {
      const float axis = 384.0f + lean * (226.0f - y);
      const float across = std::fabs(x - axis) / (6.0f + (226.0f - y) * 0.18f);
      return Hex(0xFFE6A8, 0.30f * Clamp01(1.0f - across * across) * Clamp01((y - 24.0f) / 120.0f));
    });
  }
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 384, 222, 44, 6, 3); }, Hex(0xFFF0C8));
  AddGlow(canvas, [](float x, float y) { return BoxDistance(x, y, 384, 222, 44, 6, 3); }, Hex(Palette::kAccent, 0.7f), 16);
  // The road: it narrows to the stage, with a dashed middle line.
  FillShape(canvas, [&panel](float x, float y) {
    if (y < 226.0f) return 1.0f;
    const float half = 6.0f + (y - 226.0f) * 1.6f;
    return std::max(std::fabs(x - 384.0f) - half, panel(x, y) + 3.0f);
  }, [](float, float y) { return Hex(0x2A2530, Clamp01((y - 226.0f) / 20.0f)); });
  for (int dash = 0; dash < 6; ++dash) {
    const float y0 = 236.0f + 22.0f * static_cast<float>(dash) * (1.0f + 0.25f * static_cast<float>(dash));
    const float len = 6.0f + 4.0f * static_cast<float>(dash);
    const float w = 1.0f + 0.8f * static_cast<float>(dash);
    FillShape(canvas,
              [&panel, y0, len, w](float x, float y) {
                return std::max(BoxDistance(x, y, 384, y0 + len / 2.0f, w, len / 2.0f, w), panel(x, y) + 3.0f);
              },
              Hex(0xFFD37A, 0.85f));
  }
  // Three stars along the road's edge, one for each tier, the nearest the biggest.
  const float stars[3][3] = {{300, 300, 15}, {250, 262, 11}, {214, 238, 8}};
  for (const auto& star : stars) {
    const std::vector<Point> points = StarPoints(star[0], star[1], star[2], 5, 0.45f, 0.0f);
    const Distance shape = [points](float x, float y) { return PolygonDistance(x, y, points); };
    AddGlow(canvas, shape, Hex(Palette::kAccent, 0.5f), 6);
    FillShape(canvas, shape, Hex(0xFFF0B8));
  }
  TextStyle style;
  style.top = Hex(0xFFF4D6);
  style.bottom = Hex(Palette::kAccent);
  style.shadow = 3;
  bold.Draw(canvas, title, 384.0f, 96.0f, 64, style, 600.0f);
  FillShape(canvas, Outline(panel, 2.5f), Hex(0xFFFFFF, 0.35f));
  return canvas;
}

std::optional<Canvas> PaintMenusJob(const std::string& job, const std::string& name, const Lettering& bold) {
  if (job == "menu_theme") return PaintMenuPicture(name, DefaultMenuLook());
  // "season_halloween", "season_christmas": a season's dress of the menu pictures.
  if (job.rfind("season_", 0) == 0) return PaintSeasonPicture(job.substr(7), name);
  if (job == "career_first_tour" && name == "label") return CareerLabel("First Tour", bold);
  if (name != "album") return std::nullopt;
  if (job == "cover_copper_lanterns") return AlbumCover({"Harbour Lights", 0x1B2A4A, 0x3A2418, 0xF2A65A, 0.55f}, bold);
  if (job == "cover_night_signal") return AlbumCover({"Frequencies After Dark", 0x0B0F2A, 0x1E0F3A, 0x6FD3FF, 0.2f}, bold);
  if (job == "cover_slow_river_waltz") return AlbumCover({"Mill Town Evenings", 0x34284A, 0x1C3A3A, 0xF7D774, 0.8f}, bold);
  if (job == "cover_paper_kites") return AlbumCover({"Windward", 0x2C6FA8, 0x1F4A2E, 0xFFE9A8, 0.45f}, bold);
  if (job == "cover_glass_harbour") return AlbumCover({"Salt and Lamplight", 0x1A2E44, 0x0E1C26, 0xA8E0F0, 0.65f}, bold);
  if (job == "cover_iron_comet") return AlbumCover({"Sparks Over Steel", 0x14080C, 0x3A1208, 0xFFB070, 0.55f}, bold);
  return std::nullopt;
}

}  // namespace velorin::pictures

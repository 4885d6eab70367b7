// The seasonal themes' pictures: each menu picture of the default theme in the
// season's look (menu_look.h), with the season's touches painted over it, and the
// season's own decorations. Christmas: a winter night with falling snow, holly red
// and gold, candy-cane stripes, snow resting on panels and highlights, a tree, its
// star, a snowman, a string of lights, holly and snowflakes. Halloween: a violet night
// under a full moon with bats, bare trees and graves, pumpkin orange, candy-corn
// stripes, a jack-o'-lantern and its flicker, a ghost, a bat and a cobweb.
// Everything is drawn from seeded sequences, so two runs write the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "menu_look.h"
#include "shapes.h"

namespace velorin::pictures {

namespace {

constexpr float kPi = 3.14159265f;

// A small deterministic sequence for scattering things.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : s_(seed) {}
  float Next() {  // 0..1
    s_ = s_ * 1664525u + 1013904223u;
    return static_cast<float>(s_ >> 8) / 16777216.0f;
  }
  float Between(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t s_;
};

float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
  return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
}

// Lays paint over the shape inside a rectangle only: small shapes on big pictures.
void FillIn(Canvas& canvas, float x0, float y0, float x1, float y1, const Distance& shape, const Paint& paint) {
  canvas.Over(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), static_cast<int>(std::ceil(x1)),
              static_cast<int>(std::ceil(y1)), [&](float x, float y) {
                const float cover = Coverage(shape(x, y));
                if (cover <= 0) return Colour{0, 0, 0, 0};
                Colour c = paint(x, y);
                c.a *= cover;
                return c;
              });
}

// A soft round light (a flake, a star, a bulb's glow) added inside its own square.
void SoftDot(Canvas& canvas, float cx, float cy, float radius, const Colour& colour) {
  const float reach = radius * 2.5f + 1.0f;
  canvas.Add(static_cast<int>(cx - reach), static_cast<int>(cy - reach), static_cast<int>(cx + reach) + 1,
             static_cast<int>(cy + reach) + 1, [=](float x, float y) {
               const float d = std::hypot(x - cx, y - cy) / radius;
               return WithAlpha(colour, colour.a * Clamp01(1.2f - d) * std::exp(-d * d * 0.8f));
             });
}

// ---------------------------------------------------------------------------------
// Christmas

MenuLook ChristmasLook() {
  MenuLook look;
  look.groundTop = 0x0F2A36;
  look.groundBottom = 0x04090E;
  look.band = 0x1E4A56;
  look.warmGlow = 0xFFC857;
  look.coolGlow = 0xBFE6FF;
  look.headerShade = 0x07120F;
  look.accent = 0xE8334A;
  look.accentDeep = 0x8E1226;
  look.accentPale = 0xFFD98A;
  look.accentLight = 0xFFD98A;
  look.accentBright = 0xFFF3D0;
  look.accentWhite = 0xFFFFFF;
  look.starDeep = 0xD9A21B;
  look.starRim = 0xFFF8E0;
  look.panelTop = 0x16353E;
  look.panelBottom = 0x07131A;
  look.bannerTop = 0x123040;
  look.bannerBottom = 0x050B10;
  return look;
}

const uint32_t kSnow = 0xF4FAFF;
const uint32_t kSnowShade = 0xB8D4EE;
const uint32_t kHollyRed = 0xE8334A;
const uint32_t kGold = 0xFFC857;

void Snowfall(Canvas& canvas, float x0, float y0, float x1, float y1, int flakes, uint32_t seed) {
  Scatter s(seed);
  for (int i = 0; i < flakes; ++i) {
    const float x = s.Between(x0, x1), y = s.Between(y0, y1);
    const float size = 0.9f + 3.0f * s.Next() * s.Next();
    SoftDot(canvas, x, y, size, Hex(kSnow, 0.3f + 0.55f * (size - 0.9f) / 3.0f));
  }
}

// Snow lying along a horizontal edge from x0 to x1 at height y: a row of soft humps.
void SnowCap(Canvas& canvas, float x0, float x1, float y, float height, uint32_t seed) {
  Scatter s(seed);
  std::vector<Point> humps;
  for (float x = x0; x < x1; x += height * s.Between(1.4f, 2.2f)) humps.push_back({x, y + s.Between(-0.2f, 0.3f) * height});
  const Distance cap = [humps, x0, x1, y, height](float px, float py) {
    float d = 1e9f;
    for (const Point& h : humps) d = std::min(d, CircleDistance(px, py, h.x, h.y, height));
    // Kept on the edge: nothing below its line (less a little overhang) or past its ends.
    return std::max({d, py - (y + height * 0.45f), x0 - px, px - x1});
  };
  FillIn(canvas, x0 - height, y - 2 * height, x1 + height, y + height, cap, [y, height](float, float py) {
    return Mix(Hex(kSnow, 0.97f), Hex(kSnowShade, 0.97f), Clamp01((py - (y - height)) / (2.0f * height)));
  });
}

// Icicles hanging under an edge at height y.
void Icicles(Canvas& canvas, float x0, float x1, float y, float longest, uint32_t seed) {
  Scatter s(seed);
  for (float x = x0 + s.Between(4, 12); x < x1; x += s.Between(14, 30)) {
    const float len = longest * s.Between(0.3f, 1.0f), half = 2.0f + len * 0.12f;
    const std::vector<Point> spike = {{x - half, y - 1}, {x + half, y - 1}, {x, y + len}};
    FillIn(canvas, x - half - 2, y - 3, x + half + 2, y + len + 2,
           [spike](float px, float py) { return PolygonDistance(px, py, spike); },
           [y, len](float, float py) { return Mix(Hex(0xFFFFFF, 0.9f), Hex(kSnowShade, 0.55f), Clamp01((py - y) / len)); });
  }
}

void ChristmasBackground(Canvas& canvas) {
  // Stars in the clear sky above the snow.
  Scatter stars(0x5EA5u);
  for (int i = 0; i < 70; ++i) {
    const float x = stars.Between(0, 1280), y = stars.Between(0, 380);
    SoftDot(canvas, x, y, stars.Between(0.6f, 1.5f), Hex(0xFFF6DA, stars.Between(0.2f, 0.6f)));
  }
  // A far line of pines on the horizon, dark against the sky.
  Scatter pines(0x91E5u);
  for (float x = -20; x < 1300; x += pines.Between(34, 62)) {
    const float h = pines.Between(70, 150), base = 716, half = h * 0.32f;
    std::vector<Point> tree;
    for (int tier = 0; tier < 3; ++tier) {
      const float top = base - h + tier * h * 0.28f, foot = top + h * 0.42f, w = half * (0.55f + 0.22f * tier);
      tree = {{x, top}, {x + w, foot}, {x - w, foot}};
      FillIn(canvas, x - w - 2, top - 2, x + w + 2, foot + 2,
             [tree](float px, float py) { return PolygonDistance(px, py, tree); }, [](float, float) {
               return Hex(0x0A1E26, 0.9f);
             });
    }
  }
  // Snow on the ground, a soft drift along the bottom. Its foot lies in the night's
  // shadow: the controls legend is read over it, in light letters.
  canvas.Over(0, 660, 1280, 720, [](float x, float y) {
    const float top = 690.0f + 9.0f * std::sin(x / 95.0f) + 5.0f * std::sin(x / 37.0f + 1.3f);
    const float cover = Coverage(top - y);
    const Colour lit = Mix(Hex(kSnowShade), Hex(kSnow), Clamp01((y - top) / 30.0f));
    return WithAlpha(Mix(lit, Hex(0x142030), 0.9f * SmoothStep(672.0f, 686.0f, y)), 0.8f * cover);
  });
  Snowfall(canvas, 0, 0, 1280, 700, 260, 0xF1A4Eu);
}

void ChristmasDress(Canvas& canvas, const std::string& name) {
  if (name == "menu_background") {
    ChristmasBackground(canvas);
  } else if (name == "header_bar") {
    // A thin gold line above the red one.
    canvas.Add([](float x, float y) {
      const float fade = SmoothStep(0, 160, x) * SmoothStep(1024, 864, x);
      return Hex(kGold, 0.5f * fade * std::exp(-std::pow((y - 82.0f) / 1.2f, 2.0f)));
    });
  } else if (name == "row_hilite") {
    SnowCap(canvas, 28, 612, 9, 5, 0x2B0Bu);
  } else if (name == "scroll_thumb") {
    // Candy-cane stripes.
    const Distance thumb = [](float x, float y) { return BoxDistance(x, y, 8, 48, 6, 44, 6); };
    FillShape(canvas, thumb, [](float x, float y) {
      const float stripe = std::fmod(y + x * 0.8f, 12.0f);
      return stripe < 6.0f ? Hex(kHollyRed) : Hex(0xFFF8F0);
    });
  } else if (name == "message_panel" || name == "song_banner" || name == "career_frame") {
    if (name == "song_banner") Snowfall(canvas, 40, 50, 728, 300, 70, 0xBA22u);
    // A thin cap, on the edge rather than hanging over it: a card pressed flat under a
    // line of text, or stretched tall with a name on its band, brings its top edge
    // close to the letters.
    SnowCap(canvas, 40, 728, 22, 6, name == "song_banner" ? 0x5B1u : 0x3A9u);
    // Icicles hang from the snow over the card's coloured band, toward its two ends, and
    // end on it: the screens put a title or a name just under the band (on it, where a
    // card is stretched tall), in the card's middle, and a stretched card lengthens
    // whatever hangs from its edge.
    Icicles(canvas, 44, 200, 28, 8, 0x1C1Eu);
    Icicles(canvas, 568, 724, 28, 8, 0x2E1Cu);
  } else if (name == "album_frame") {
    SnowCap(canvas, 18, 238, 10, 6, 0xA1Bu);
  }
}

// The tree's tiers, bottom first: apex y, foot y, half width at the foot.
struct Tier {
  float apex, foot, half;
};
constexpr Tier kTreeTiers[] = {{300, 540, 200}, {215, 425, 160}, {135, 315, 120}, {62, 205, 80}};
constexpr float kTreeX = 240;

Distance TierShape(const Tier& t) {
  const std::vector<Point> tri = {{kTreeX, t.apex}, {kTreeX + t.half, t.foot}, {kTreeX - t.half, t.foot}};
  return [tri](float x, float y) { return PolygonDistance(x, y, tri) - 4.0f; };
}

Canvas ChristmasTree() {
  Canvas canvas(480, 640);
  // Trunk, then the tiers from the bottom up, each with snow along its foot.
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, kTreeX, 565, 22, 35, 4); }, Hex(0x5A3A22));
  for (const Tier& t : kTreeTiers) {
    const Distance tier = TierShape(t);
    FillShape(canvas, tier, [t](float x, float y) {
      const float across = (x - kTreeX) / t.half;
      const float down = Clamp01((y - t.apex) / (t.foot - t.apex));
      Colour c = Mix(Hex(0x2F8F55), Hex(0x0C4026), Clamp01(0.35f + 0.45f * across + 0.35f * down));
      return Grainy(c, x, y, 0.08f, 61);
    });
    // Snow along the foot of the tier, heavier in the middle.
    FillShape(canvas, [tier, t](float x, float y) {
      const float wave = 7.0f + 4.0f * std::sin(x / 11.0f);
      return std::max(tier(x, y), (t.foot - wave) - y);
    }, [](float, float y) { return Mix(Hex(kSnow), Hex(kSnowShade), Clamp01(std::fmod(y, 40.0f) / 40.0f)); });
  }
  // Gold garlands swinging across the three lower tiers.
  for (int k = 0; k < 3; ++k) {
    const Tier& t = kTreeTiers[k];
    const Distance tier = TierShape(t);
    const float y0 = t.apex + (t.foot - t.apex) * 0.45f;
    for (float x = kTreeX - t.half; x <= kTreeX + t.half; x += 7.0f) {
      const float u = (x - kTreeX) / t.half;
      const float y = y0 + 26.0f * (1.0f - u * u) + 18.0f * u;
      if (tier(x, y) > -3.0f) continue;
      FillIn(canvas, x - 5, y - 5, x + 5, y + 5, [x, y](float px, float py) { return CircleDistance(px, py, x, y, 2.6f); },
             [](float, float) { return Hex(0xFFD98A); });
    }
  }
  // Baubles, and small warm lights between them.
  struct Bauble {
    float x, y, r;
    uint32_t colour;
  };
  const Bauble baubles[] = {{200, 170, 11, kHollyRed}, {282, 188, 10, 0x4A90E2}, {176, 262, 12, kGold},
                            {292, 290, 12, kHollyRed}, {236, 250, 10, 0xD8E0E8}, {150, 372, 13, 0x4A90E2},
                            {246, 360, 12, kHollyRed}, {334, 392, 13, kGold},    {120, 480, 14, kHollyRed},
                            {212, 470, 13, 0xD8E0E8}, {300, 462, 13, 0x4A90E2}, {372, 500, 14, kHollyRed},
                            {246, 520, 12, kGold}};
  for (const Bauble& b : baubles) {
    FillShape(canvas, [b](float x, float y) { return SegmentDistance(x, y, b.x, b.y - b.r - 6, b.x, b.y - b.r) - 1.0f; },
              Hex(0xD9C27A));
    GemLook look;
    look.colour = Hex(b.colour);
    look.rim = 0;
    look.highlight = 0.7f;
    look.seed = static_cast<uint32_t>(b.x);
    DrawGem(canvas, [b](float x, float y) { return CircleDistance(x, y, b.x, b.y, b.r); }, b.x, b.y, b.r, look);
  }
  Scatter lights(0x11u);
  for (int i = 0; i < 26; ++i) {
    const Tier& t = kTreeTiers[i % 4];
    const float down = lights.Between(0.25f, 0.9f);
    const float y = t.apex + (t.foot - t.apex) * down;
    const float x = kTreeX + lights.Between(-0.85f, 0.85f) * t.half * down;
    SoftDot(canvas, x, y, 3.0f, Hex(0xFFF2C0, 0.9f));
  }
  // Presents at the foot.
  struct Present {
    float x, y, hw, hh;
    uint32_t box, ribbon;
  };
  const Present presents[] = {{148, 590, 42, 34, kHollyRed, kGold}, {330, 596, 48, 28, 0x2A6FDB, 0xF4FAFF},
                              {244, 604, 32, 24, kGold, kHollyRed}};
  for (const Present& p : presents) {
    FillShape(canvas, [p](float x, float y) { return BoxDistance(x, y, p.x, p.y, p.hw, p.hh, 3); },
              [p](float x, float y) { return Grainy(Mix(Hex(p.box), Scaled(Hex(p.box), 0.7f), (y - p.y + p.hh) / (2 * p.hh)), x, y, 0.04f, 7); });
    FillShape(canvas, [p](float x, float y) {
      return std::max(BoxDistance(x, y, p.x, p.y, p.hw, p.hh, 3),
                      std::min(std::fabs(x - p.x) - 5.0f, std::fabs(y - p.y) - 5.0f));
    }, Hex(p.ribbon));
    for (const float side : {-1.0f, 1.0f}) {
      FillShape(canvas, [p, side](float x, float y) {
        return EllipseDistance(x, y, p.x + side * 11.0f, p.y - p.hh - 6.0f, 11.0f, 6.0f);
      }, Hex(p.ribbon));
    }
  }
  return canvas;
}

Canvas GoldStar(int size) {
  Canvas canvas(size, size);
  const float c = size / 2.0f;
  const std::vector<Point> points = StarPoints(c, c + size * 0.03f, size * 0.36f, 5, 0.45f, 0.0f);
  const Distance star = [points](float x, float y) { return PolygonDistance(x, y, points); };
  AddGlow(canvas, star, Hex(kGold, 0.6f), size * 0.1f);
  FillShape(canvas, star, [c, size](float, float y) { return Mix(Hex(0xFFF6C8), Hex(0xE0A21B), Clamp01((y - c + size * 0.3f) / (size * 0.6f))); });
  FillShape(canvas, Outline(star, 2.0f), Hex(0xFFFBEA, 0.9f));
  return canvas;
}

Canvas Snowman() {
  Canvas canvas(384, 512);
  // A soft shadow on the snow, then the three balls, lit from the top left.
  FillShape(canvas, [](float x, float y) { return EllipseDistance(x, y, 192, 494, 140, 12); }, Hex(kSnowShade, 0.45f));
  const float balls[3][3] = {{192, 400, 98}, {192, 262, 74}, {192, 152, 54}};
  for (const auto& b : balls) {
    FillShape(canvas, [b](float x, float y) { return CircleDistance(x, y, b[0], b[1], b[2]); }, [b](float x, float y) {
      const float lit = ((x - b[0]) * -0.6f + (y - b[1]) * -0.7f) / b[2];
      return Grainy(Mix(Hex(0xA9C4E0), Hex(0xFBFDFF), Clamp01(0.55f + 0.5f * lit)), x, y, 0.03f, 3);
    });
  }
  const Colour coal = Hex(0x1C1C24);
  for (const float ex : {172.0f, 212.0f})
    FillShape(canvas, [ex](float x, float y) { return CircleDistance(x, y, ex, 138, 6); }, coal);
  for (int i = 0; i < 5; ++i) {
    const float a = kPi * (0.25f + 0.125f * i);
    const float mx = 192 + 26 * std::cos(a), my = 160 + 18 * std::sin(a);
    FillShape(canvas, [mx, my](float x, float y) { return CircleDistance(x, y, mx, my, 3.2f); }, coal);
  }
  const std::vector<Point> carrot = {{192, 144}, {192, 160}, {246, 156}};
  FillShape(canvas, [carrot](float x, float y) { return PolygonDistance(x, y, carrot) - 1.5f; }, Hex(0xF07A1A));
  for (const float by : {236.0f, 268.0f, 300.0f})
    FillShape(canvas, [by](float x, float y) { return CircleDistance(x, y, 192, by, 7); }, coal);
  // Stick arms with a twig each.
  const float arms[][4] = {{130, 250, 44, 190}, {72, 210, 58, 180}, {254, 250, 342, 196}, {318, 212, 338, 178}};
  for (const auto& a : arms)
    FillShape(canvas, [a](float x, float y) { return SegmentDistance(x, y, a[0], a[1], a[2], a[3]) - 3.0f; }, Hex(0x5A3A22));
  // A striped red scarf.
  const Paint scarf = [](float x, float y) {
    return std::fmod(x + y, 18.0f) < 9.0f ? Hex(kHollyRed) : Hex(0xFFF3E8);
  };
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 192, 204, 66, 11, 8); }, scarf);
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 232, 238, 12, 34, 5); }, scarf);
  // A black hat with a red band.
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 192, 102, 68, 8, 4); }, Hex(0x1A1A22));
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 192, 62, 44, 40, 4); }, [](float x, float) {
    return Mix(Hex(0x3A3A48), Hex(0x15151C), Clamp01((x - 150) / 90.0f));
  });
  FillShape(canvas, [](float x, float y) { return BoxDistance(x, y, 192, 88, 44, 6, 1); }, Hex(kHollyRed));
  return canvas;
}

Canvas FairyLights() {
  Canvas canvas(2600, 100);
  const float span = 260.0f;
  auto wireY = [span](float x) {
    const float t = std::fmod(x, span) / span;
    return 10.0f + 24.0f * (1.0f - (2 * t - 1) * (2 * t - 1));
  };
  canvas.Over([&](float x, float y) { return Hex(0x1E3A2A, Coverage(std::fabs(y - wireY(x)) - 1.6f)); });
  const uint32_t colours[] = {kHollyRed, kGold, 0x3CCB6A, 0x4A9BFF};
  int i = 0;
  for (float x = 32; x < 2600; x += 65, ++i) {
    const float top = wireY(x);
    const Colour bulb = Hex(colours[i % 4]);
    SoftDot(canvas, x, top + 22, 16.0f, WithAlpha(bulb, 0.55f));
    FillIn(canvas, x - 6, top - 2, x + 6, top + 10, [x, top](float px, float py) { return BoxDistance(px, py, x, top + 4, 4, 4, 1); },
           [](float, float) { return Hex(0x2A2D35); });
    FillIn(canvas, x - 12, top + 4, x + 12, top + 40,
           [x, top](float px, float py) { return EllipseDistance(px, py, x, top + 21, 8, 13); },
           [bulb, x, top](float px, float py) {
             const float d = std::hypot((px - x + 3) / 8.0f, (py - top - 15) / 10.0f);
             return Mix(Hex(0xFFFFFF), bulb, Clamp01(d));
           });
  }
  return canvas;
}

// A holly leaf: an ellipse with points along its edge, turned by `angle`.
Distance HollyLeaf(float cx, float cy, float length, float width, float angle) {
  // Around a pointed oval, every other corner pulled in: the spines of the edge.
  std::vector<Point> pts;
  const int corners = 18;
  for (int i = 0; i < corners; ++i) {
    const float a = kPi * 2.0f * i / corners;
    const float r = i % 2 == 0 ? 1.0f : 0.72f;
    const float across = std::sin(a) * (0.35f + 0.65f * std::fabs(std::sin(a)));
    pts.push_back({length * r * std::cos(a), width * r * across});
  }
  const float c = std::cos(angle), s = std::sin(angle);
  return [pts, cx, cy, c, s](float x, float y) {
    const float dx = x - cx, dy = y - cy;
    return PolygonDistance(dx * c + dy * s, -dx * s + dy * c, pts);
  };
}

Canvas Holly() {
  Canvas canvas(256, 160);
  const float leaves[][3] = {{92, 84, -0.45f}, {166, 84, 0.45f}};
  for (const auto& l : leaves) {
    const Distance leaf = HollyLeaf(l[0], l[1], 72, 30, l[2]);
    FillShape(canvas, leaf, [l](float x, float y) {
      return Grainy(Mix(Hex(0x2E8A4E), Hex(0x0E3D22), Clamp01((y - l[1] + 30) / 60.0f)), x, y, 0.05f, 5);
    });
    const float c = std::cos(l[2]), s = std::sin(l[2]);
    FillShape(canvas, [l, c, s](float x, float y) {
      return SegmentDistance(x, y, l[0] - 60 * c, l[1] - 60 * s, l[0] + 60 * c, l[1] + 60 * s) - 1.2f;
    }, Hex(0x6CC48A, 0.8f));
  }
  const float berries[][3] = {{128, 62, 15}, {110, 88, 13}, {148, 90, 13}};
  for (const auto& b : berries) {
    GemLook look;
    look.colour = Hex(kHollyRed);
    look.rim = 0;
    look.highlight = 0.8f;
    DrawGem(canvas, [b](float x, float y) { return CircleDistance(x, y, b[0], b[1], b[2]); }, b[0], b[1], b[2], look);
  }
  return canvas;
}

Canvas Snowflake() {
  Canvas canvas(128, 128);
  const float c = 64;
  std::vector<std::array<float, 4>> strokes;
  for (int arm = 0; arm < 6; ++arm) {
    const float a = kPi / 3.0f * arm - kPi / 2;
    const float ex = c + 54 * std::cos(a), ey = c + 54 * std::sin(a);
    strokes.push_back({c, c, ex, ey});
    for (const float along : {0.38f, 0.66f}) {
      const float bx = c + 54 * along * std::cos(a), by = c + 54 * along * std::sin(a);
      const float len = 20.0f * (1.1f - along);
      for (const float side : {-1.0f, 1.0f}) {
        const float b = a + side * kPi / 4;
        strokes.push_back({bx, by, bx + len * std::cos(b), by + len * std::sin(b)});
      }
    }
  }
  const Distance flake = [strokes](float x, float y) {
    float d = 1e9f;
    for (const auto& s : strokes) d = std::min(d, SegmentDistance(x, y, s[0], s[1], s[2], s[3]));
    return d - 3.0f;
  };
  AddGlow(canvas, flake, Hex(0xBFE6FF, 0.5f), 6);
  FillShape(canvas, flake, Hex(kSnow));
  return canvas;
}

// ---------------------------------------------------------------------------------
// Halloween

MenuLook HalloweenLook() {
  MenuLook look;
  look.groundTop = 0x2A1240;
  look.groundBottom = 0x07040C;
  look.band = 0x4A1F5E;
  look.warmGlow = 0xFF7A1A;
  look.coolGlow = 0x7CFFB0;
  look.headerShade = 0x0E0614;
  look.accent = 0xFF7A1A;
  look.accentDeep = 0xA8380A;
  look.accentPale = 0xFFD08A;
  look.accentLight = 0xFFB15C;
  look.accentBright = 0xFFE2B0;
  look.accentWhite = 0xFFF2DC;
  look.starDeep = 0xD45A0A;
  look.starRim = 0xFFF0D0;
  look.panelTop = 0x2A1838;
  look.panelBottom = 0x0E0814;
  look.bannerTop = 0x2A1240;
  look.bannerBottom = 0x07040C;
  return look;
}

const uint32_t kPumpkin = 0xFF7A1A;
const uint32_t kNight = 0x0C0614;
const uint32_t kMoon = 0xF6F2C8;

// A bat with its wings spread, `size` its half span.
Distance BatShape(float cx, float cy, float size) {
  std::vector<Point> wing = {{0.08f, -0.10f}, {0.45f, -0.30f}, {1.00f, -0.24f}, {0.80f, 0.02f}, {0.66f, -0.04f},
                             {0.52f, 0.12f},  {0.36f, 0.02f},  {0.18f, 0.14f}};
  std::vector<Point> left, right;
  for (const Point& p : wing) {
    right.push_back({cx + p.x * size, cy + p.y * size});
    left.push_back({cx - p.x * size, cy + p.y * size});
  }
  const std::vector<Point> ears = {{cx - 0.08f * size, cy - 0.34f * size}, {cx - 0.02f * size, cy - 0.22f * size},
                                   {cx + 0.02f * size, cy - 0.22f * size}, {cx + 0.08f * size, cy - 0.34f * size},
                                   {cx + 0.08f * size, cy - 0.16f * size}, {cx - 0.08f * size, cy - 0.16f * size}};
  return [=](float x, float y) {
    return std::min({PolygonDistance(x, y, left), PolygonDistance(x, y, right), PolygonDistance(x, y, ears),
                     EllipseDistance(x, y, cx, cy, 0.11f * size, 0.2f * size)});
  };
}

// A bare tree from its foot: a trunk that forks, each branch thinner, `depth` times.
void BareTree(std::vector<std::array<float, 5>>& strokes, float x, float y, float angle, float length, float width,
              int depth, Scatter& s) {
  const float ex = x + length * std::cos(angle), ey = y + length * std::sin(angle);
  strokes.push_back({x, y, ex, ey, width});
  if (depth == 0) return;
  const int forks = 2 + (s.Next() < 0.3f ? 1 : 0);
  for (int f = 0; f < forks; ++f) {
    const float turn = (f - (forks - 1) / 2.0f) * s.Between(0.35f, 0.6f) + s.Between(-0.15f, 0.15f);
    BareTree(strokes, ex, ey, angle + turn, length * s.Between(0.6f, 0.78f), width * 0.62f, depth - 1, s);
  }
}

void Cobweb(Canvas& canvas, float cx, float cy, float reach, float from, float to, float alpha) {
  const int threads = 7;
  std::vector<float> angles;
  for (int i = 0; i < threads; ++i) angles.push_back(from + (to - from) * i / (threads - 1));
  const Distance web = [=](float x, float y) {
    float d = 1e9f;
    for (const float a : angles) d = std::min(d, SegmentDistance(x, y, cx, cy, cx + reach * std::cos(a), cy + reach * std::sin(a)));
    // Rings that sag between the threads.
    const float r = std::hypot(x - cx, y - cy);
    float a = std::atan2(y - cy, x - cx);
    if (a < std::min(from, to) - 0.02f) a += 2 * kPi;
    const float step = (to - from) / (threads - 1);
    const float t = std::fmod(std::fabs(a - from), std::fabs(step)) / std::fabs(step);
    const float sag = 1.0f - 0.12f * std::sin(t * kPi);
    for (float ring = reach * 0.14f; ring < reach * 0.95f; ring += reach * 0.15f) {
      if (a >= std::min(from, to) - 0.01f && a <= std::max(from, to) + 0.01f) d = std::min(d, std::fabs(r - ring * sag));
    }
    return d - 0.9f;
  };
  FillShape(canvas, web, Hex(0xF2ECFF, alpha));
}

void HalloweenBackground(Canvas& canvas) {
  Scatter stars(0xB00u);
  for (int i = 0; i < 50; ++i)
    SoftDot(canvas, stars.Between(0, 1280), stars.Between(0, 420), stars.Between(0.6f, 1.4f), Hex(0xFFF6DA, stars.Between(0.2f, 0.5f)));
  // The full moon, its glow and its seas, up in the corner of the title band: lower
  // down, the screens' top lines on the right (the studio's loop points, the lobby's
  // song) would stand on its pale face.
  const float mx = 1186, my = 42, mr = 34;
  SoftDot(canvas, mx, my, 72, Hex(0xEFF2C0, 0.25f));
  FillIn(canvas, mx - mr - 2, my - mr - 2, mx + mr + 2, my + mr + 2,
         [=](float x, float y) { return CircleDistance(x, y, mx, my, mr); }, [=](float x, float y) {
           Colour c = Mix(Hex(0xFFFBE0), Hex(0xD8D29A), Clamp01(((x - mx) * 0.6f + (y - my) * 0.7f) / mr * 0.5f + 0.4f));
           const float seas = FractalNoise(x, y, 40.0f, 3, 77);
           return Grainy(Scaled(c, seas > 0.55f ? 0.9f : 1.0f), x, y, 0.03f, 78);
         });
  // Bats crossing the moon and flying off from it.
  const float bats[][3] = {{1120, 60, 26}, {1200, 52, 18}, {1060, 128, 16}, {985, 150, 18}, {1230, 150, 14}};
  for (const auto& b : bats) {
    const Distance bat = BatShape(b[0], b[1], b[2]);
    FillIn(canvas, b[0] - b[2] - 2, b[1] - b[2] - 2, b[0] + b[2] + 2, b[1] + b[2] + 2, bat, [](float, float) {
      return Hex(kNight, 0.95f);
    });
  }
  // A low mist, then the hills along the bottom with two bare trees and a few graves
  // standing on them.
  canvas.Add(0, 560, 1280, 720, [](float x, float y) {
    const float mist = FractalNoise(x, y * 2.5f, 180.0f, 3, 79);
    return Hex(0x9A86B8, 0.12f * mist * std::exp(-std::pow((y - 650.0f) / 45.0f, 2.0f)));
  });
  const auto hillTop = [](float x) { return 660.0f + 18.0f * std::sin(x / 210.0f) + 9.0f * std::sin(x / 83.0f + 2.0f); };
  canvas.Over(0, 600, 1280, 720, [hillTop](float x, float y) { return Hex(kNight, 0.97f * Coverage(hillTop(x) - y)); });
  std::vector<std::array<float, 5>> strokes;
  Scatter s(0x7EEu);
  BareTree(strokes, 130, hillTop(130) + 8, -kPi / 2 - 0.08f, 80, 12, 4, s);
  BareTree(strokes, 1185, hillTop(1185) + 8, -kPi / 2 + 0.1f, 70, 10, 4, s);
  const Distance trees = [strokes](float x, float y) {
    float d = 1e9f;
    for (const auto& t : strokes) d = std::min(d, SegmentDistance(x, y, t[0], t[1], t[2], t[3]) - t[4] / 2);
    return d;
  };
  FillIn(canvas, 0, 380, 1280, 720, trees, [](float, float) { return Hex(kNight, 0.96f); });
  for (const auto& g : {std::array<float, 2>{250, 16}, std::array<float, 2>{318, 12}, std::array<float, 2>{960, 15},
                        std::array<float, 2>{1030, 11}}) {
    const float gx = g[0], w = g[1], foot = hillTop(gx) + 6.0f, cy = foot - w * 1.4f;
    FillIn(canvas, gx - w - 2, cy - w * 2.6f, gx + w + 2, foot + 2, [=](float x, float y) {
      return std::min(BoxDistance(x, y, gx, cy, w, w * 1.4f, 2), CircleDistance(x, y, gx, cy - w * 1.4f, w));
    }, [=](float x, float) { return Mix(Hex(0x3A2E4A), Hex(0x140C20), Clamp01((x - gx + w) / (2 * w))); });
  }
}

void HalloweenDress(Canvas& canvas, const std::string& name) {
  if (name == "menu_background") {
    HalloweenBackground(canvas);
  } else if (name == "scroll_thumb") {
    // Candy-corn bands: white tip, orange middle, yellow foot.
    const Distance thumb = [](float x, float y) { return BoxDistance(x, y, 8, 48, 6, 44, 6); };
    FillShape(canvas, thumb, [](float, float y) {
      return y < 34 ? Hex(0xFFF4E0) : y < 64 ? Hex(kPumpkin) : Hex(0xFFD23A);
    });
  } else if (name == "message_panel" || name == "career_frame") {
    // A small web in the card's lower corner, within its rounded edge: the rows of a
    // card run close to its foot, and a card stretched tall stretches the web too.
    Cobweb(canvas, 744, 360, 30, kPi, kPi * 1.5f, 0.22f);
  } else if (name == "song_banner") {
    FillShape(canvas, [](float x, float y) { return CircleDistance(x, y, 640, 100, 30); }, Hex(kMoon, 0.9f));
    SoftDot(canvas, 640, 100, 60, Hex(kMoon, 0.2f));
    for (const auto& b : {std::array<float, 3>{590, 120, 16}, std::array<float, 3>{680, 84, 12}})
      FillShape(canvas, BatShape(b[0], b[1], b[2]), Hex(kNight, 0.95f));
  }
}

Canvas Pumpkin() {
  Canvas canvas(480, 420);
  // The ribs from the outside in, so that the middle ones stand in front.
  const float ribs[][3] = {{128, 84, 0}, {352, 84, 0}, {176, 96, 1}, {304, 96, 1}, {240, 104, 2}};
  for (const auto& r : ribs) {
    const Distance rib = [r](float x, float y) { return EllipseDistance(x, y, r[0], 250, r[1], 138); };
    FillShape(canvas, rib, [r](float x, float y) {
      const float lit = Clamp01(0.6f - (x - r[0]) / (2.4f * r[1]) - (y - 250) / 320.0f);
      return Grainy(Mix(Hex(0xB8480A), Hex(0xFFA040), lit * (0.75f + 0.12f * r[2])), x, y, 0.05f, 9);
    });
    FillShape(canvas, Outline(rib, 2.5f), Hex(0x7A2C04, 0.7f));
  }
  // The stem.
  const std::vector<Point> stem = {{226, 124}, {254, 124}, {262, 86}, {282, 62}, {270, 56}, {244, 80}};
  FillShape(canvas, [stem](float x, float y) { return PolygonDistance(x, y, stem) - 2.0f; }, [](float x, float) {
    return Mix(Hex(0x6B7A2E), Hex(0x3A4418), Clamp01((x - 226) / 56.0f));
  });
  // The carved face, lit from inside.
  const std::vector<std::vector<Point>> cuts = {
      {{150, 230}, {206, 230}, {180, 180}},
      {{274, 230}, {330, 230}, {300, 180}},
      {{226, 268}, {254, 268}, {240, 244}},
      {{132, 292}, {348, 292}, {330, 330}, {300, 318}, {282, 346}, {258, 326}, {240, 352}, {222, 326}, {198, 346},
       {180, 318}, {150, 330}}};
  const Distance face = [cuts](float x, float y) {
    float d = 1e9f;
    for (const auto& c : cuts) d = std::min(d, PolygonDistance(x, y, c));
    return d;
  };
  AddGlow(canvas, face, Hex(0xFFB020, 0.55f), 16);
  FillShape(canvas, face, [](float x, float y) {
    const float d = std::hypot(x - 240, y - 280) / 120.0f;
    return Mix(Hex(0xFFF6B0), Hex(0xFF9A10), Clamp01(d));
  });
  return canvas;
}

Canvas Glow(int size, uint32_t colour) {
  Canvas canvas(size, size);
  const float c = size / 2.0f;
  canvas.Add([c, colour](float x, float y) {
    const float d = std::hypot(x - c, y - c) / (c * 0.92f);
    return Hex(colour, 0.85f * Clamp01(1.0f - d) * Clamp01(1.0f - d));
  });
  return canvas;
}

Canvas Ghost() {
  Canvas canvas(320, 400);
  const Distance body = [](float x, float y) {
    const float hem = 352.0f + 16.0f * std::sin((x - 50.0f) / 20.0f);
    const float sheet = std::min(CircleDistance(x, y, 160, 150, 110), BoxDistance(x, y, 160, 250, 110, 110, 0));
    const float arms = std::min(EllipseDistance(x, y, 52, 240, 26, 16), EllipseDistance(x, y, 268, 232, 26, 16));
    return std::max(std::min(sheet, arms), y - hem);
  };
  AddGlow(canvas, body, Hex(0xCFE0FF, 0.35f), 14);
  FillShape(canvas, body, [](float x, float y) {
    const float lit = Clamp01(0.7f - (x - 160) / 400.0f - (y - 150) / 600.0f);
    return WithAlpha(Mix(Hex(0xC9D6F0), Hex(0xFDFEFF), lit), 0.93f);
  });
  for (const float ex : {122.0f, 198.0f})
    FillShape(canvas, [ex](float x, float y) { return EllipseDistance(x, y, ex, 140, 15, 23); }, Hex(0x1E1830));
  FillShape(canvas, [](float x, float y) { return EllipseDistance(x, y, 160, 206, 17, 24); }, Hex(0x1E1830));
  return canvas;
}

Canvas Bat() {
  Canvas canvas(256, 140);
  const Distance bat = BatShape(128, 68, 120);
  AddGlow(canvas, bat, Hex(0x9B5CFF, 0.35f), 6);
  FillShape(canvas, bat, [](float x, float y) { return Mix(Hex(0x2A1840), Hex(kNight), Clamp01((y - 30) / 60.0f + std::fabs(x - 128) / 400.0f)); });
  for (const float ex : {122.0f, 134.0f})
    FillShape(canvas, [ex](float x, float y) { return CircleDistance(x, y, ex, 50, 2.5f); }, Hex(0xFFB15C));
  return canvas;
}

Canvas CobwebCorner() {
  Canvas canvas(512, 512);
  Cobweb(canvas, 512, 0, 500, kPi * 0.5f, kPi, 0.45f);
  // A spider hanging on its thread from the web.
  FillShape(canvas, [](float x, float y) { return SegmentDistance(x, y, 300, 120, 300, 300) - 0.8f; }, Hex(0xF2ECFF, 0.5f));
  std::vector<std::array<float, 4>> legs;
  for (const float side : {-1.0f, 1.0f}) {
    for (int i = 0; i < 4; ++i) {
      const float a = -0.7f + 0.45f * i;
      const float kx = 300 + side * 20 * std::cos(a), ky = 318 + 20 * std::sin(a);
      legs.push_back({300, 318, kx, ky});
      legs.push_back({kx, ky, kx + side * 14, ky + 12});
    }
  }
  FillShape(canvas, [legs](float x, float y) {
    float d = 1e9f;
    for (const auto& l : legs) d = std::min(d, SegmentDistance(x, y, l[0], l[1], l[2], l[3]));
    return std::min({d - 1.6f, CircleDistance(x, y, 300, 306, 8), EllipseDistance(x, y, 300, 324, 12, 15)});
  }, Hex(0x140A1E));
  return canvas;
}

}  // namespace

std::optional<Canvas> PaintSeasonPicture(const std::string& season, const std::string& name) {
  if (season == "christmas") {
    if (std::optional<Canvas> menu = PaintMenuPicture(name, ChristmasLook())) {
      ChristmasDress(*menu, name);
      return menu;
    }
    if (name == "xmas_tree") return ChristmasTree();
    if (name == "xmas_star") return GoldStar(128);
    if (name == "snowman") return Snowman();
    if (name == "fairy_lights") return FairyLights();
    if (name == "holly") return Holly();
    if (name == "snowflake") return Snowflake();
  } else if (season == "halloween") {
    if (std::optional<Canvas> menu = PaintMenuPicture(name, HalloweenLook())) {
      HalloweenDress(*menu, name);
      return menu;
    }
    if (name == "pumpkin") return Pumpkin();
    if (name == "pumpkin_glow") return Glow(512, 0xFF9A2A);
    if (name == "ghost") return Ghost();
    if (name == "bat") return Bat();
    if (name == "cobweb") return CobwebCorner();
  }
  return std::nullopt;
}

}  // namespace velorin::pictures

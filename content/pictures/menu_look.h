// The colours the menu pictures are painted in: the default theme's, and each season's
// dress of it. Every menu painter takes its colours from a look, so a season paints
// the same pictures, in the same sizes and shapes, in its own colours; what a season
// adds (snow, a moon, candy stripes) it paints over them (paint_seasons.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "canvas.h"
#include "palette.h"

namespace velorin::pictures {

struct MenuLook {
  uint32_t groundTop = 0x1A1F3A;     // the menus' background, top to bottom
  uint32_t groundBottom = 0x07080F;
  uint32_t band = 0x2B3570;          // its faint diagonal light bands
  uint32_t warmGlow = Palette::kAccent;  // the soft light at its top left
  uint32_t coolGlow = 0x5AC8FA;      // and at its bottom right
  uint32_t headerShade = 0x0B0D18;   // the title band
  uint32_t accent = Palette::kAccent;  // lines, highlights, panel bands
  uint32_t accentDeep = 0xC47A10;    // the row highlight's darker ends
  uint32_t accentPale = 0xFFE0A0;    // the row highlight's rim
  uint32_t accentLight = 0xFFD37A;   // the scroll thumb's top, spotlights
  uint32_t accentBright = 0xFFF0B8;  // level bars, a lit star's top
  uint32_t accentWhite = 0xFFF4D8;   // the glint's core
  uint32_t starDeep = 0xE08A10;      // a lit star's foot
  uint32_t starRim = 0xFFF8E0;
  uint32_t panelTop = 0x242A48;      // message panels and the album frame
  uint32_t panelBottom = 0x10121E;
  uint32_t bannerTop = 0x1C2150;     // the song-load banner's night
  uint32_t bannerBottom = 0x090A14;
};

// The default theme's look.
const MenuLook& DefaultMenuLook();

// One of the menu pictures of the default theme ("menu_background", "row_hilite", ...)
// in a look; nothing for a name that is not one of them.
std::optional<Canvas> PaintMenuPicture(const std::string& name, const MenuLook& look);

// A picture of a season's theme ("halloween" or "christmas"): each menu picture in the
// season's look and dress, and the season's own decorations.
std::optional<Canvas> PaintSeasonPicture(const std::string& season, const std::string& name);

}  // namespace velorin::pictures

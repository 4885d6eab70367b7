// Build tool: a season's dress of the default theme's documents.
//
//   velorin_seasonal_theme <season> <default documents> <season's additions> <output folder>
//
// Every document of the default theme (the UTF-8 sources, "<name>.ini") is written to
// the output folder as the game reads it (UTF-16LE with a byte-order mark), its text
// and picture colours moved into the season's palette: the warm accent (titles, the
// highlighted words) takes the season's accent (on letters a paler one, where the
// season's own is too dark to read small), the blue-grey of the quieter texts
// the season's cool tone; white text and the colours that mean something (green for
// good, red for bad, blue for the other player) stay as they are. A document the
// season adds to ("<additions>/<name>.ini", UTF-8) gets those elements after its own.
// The pictures the documents name are painted for the season by the picture
// generator; the theme's fonts and its "static/" folder are the default theme's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "utf16_encoding.h"

namespace fs = std::filesystem;

namespace {

struct Palette {
  float accentHue;  // degrees: the warm accent's new hue, fully saturated
  float coolHue;    // the blue-greys' new hue; their saturation and brightness stay
  // The accent of letters (texts and list rows, not pictures), paler where the full
  // hue is too dark to read small on the dark panels: a deep red has little light.
  float textAccentSaturation;
};

bool PaletteOf(const std::string& season, Palette& palette) {
  if (season == "christmas") {
    palette = {352.0f, 165.0f, 0.7f};  // holly red, its letters a lighter red; the green-grey of a winter night
    return true;
  }
  if (season == "halloween") {
    palette = {24.0f, 275.0f, 1.0f};  // pumpkin orange; violet
    return true;
  }
  return false;
}

// Hue in degrees and saturation of a colour given as three components.
void HueOf(const float c[3], float& hue, float& saturation) {
  const float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
  saturation = hi > 0 ? (hi - lo) / hi : 0;
  hue = 0;
  if (hi == lo) return;
  if (hi == c[0]) hue = 60.0f * std::fmod((c[1] - c[2]) / (hi - lo), 6.0f);
  else if (hi == c[1]) hue = 60.0f * ((c[2] - c[0]) / (hi - lo) + 2.0f);
  else hue = 60.0f * ((c[0] - c[1]) / (hi - lo) + 4.0f);
  if (hue < 0) hue += 360.0f;
}

void FromHue(float hue, float saturation, float value, float c[3]) {
  const float chroma = value * saturation;
  const float x = chroma * (1.0f - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1.0f));
  const float m = value - chroma;
  float r = 0, g = 0, b = 0;
  if (hue < 60) r = chroma, g = x;
  else if (hue < 120) r = x, g = chroma;
  else if (hue < 180) g = chroma, b = x;
  else if (hue < 240) g = x, b = chroma;
  else if (hue < 300) r = x, b = chroma;
  else r = chroma, b = x;
  c[0] = r + m, c[1] = g + m, c[2] = b + m;
}

// One "r,g,b" value (percentages; above 100 a picture's tint) in the season's colours;
// `letters` for the colour of a text or a list's rows.
std::string SeasonColour(const std::string& value, const Palette& palette, bool letters) {
  float c[3];
  int used = 0;
  if (std::sscanf(value.c_str(), "%f,%f,%f%n", &c[0], &c[1], &c[2], &used) != 3 ||
      static_cast<size_t>(used) != value.size())
    return value;
  float hue, saturation;
  HueOf(c, hue, saturation);
  const float bright = std::max({c[0], c[1], c[2]});
  if (saturation >= 0.45f && hue >= 15.0f && hue <= 55.0f) {
    FromHue(palette.accentHue, letters ? palette.textAccentSaturation : 1.0f, bright, c);
  } else if (saturation >= 0.1f && saturation < 0.45f && hue >= 190.0f && hue <= 250.0f) {
    FromHue(palette.coolHue, saturation, bright, c);
  } else {
    return value;
  }
  char out[64];
  std::snprintf(out, sizeof out, "%d,%d,%d", static_cast<int>(std::lround(c[0])), static_cast<int>(std::lround(c[1])),
                static_cast<int>(std::lround(c[2])));
  return out;
}

// The document with every colour value moved into the season's palette. A colour
// belongs to the innermost block it stands in: the letters of a text or a list, or a
// picture (a list's cursor bar is a picture inside the list).
std::string Dress(const std::string& document, const Palette& palette) {
  static const char* const kBlocks[] = {"background", "model", "image", "text", "list", "fx"};
  std::string out;
  std::vector<std::string> open;
  size_t at = 0;
  for (;;) {
    const size_t lt = document.find('<', at);
    if (lt == std::string::npos) break;
    if (document.compare(lt, 4, "<!--") == 0) {
      const size_t close = document.find("-->", lt + 4);
      const size_t next = close == std::string::npos ? document.size() : close + 3;
      out.append(document, at, next - at);
      at = next;
      continue;
    }
    const size_t gt = document.find('>', lt);
    if (gt == std::string::npos) break;
    const std::string tag = document.substr(lt + 1, gt - lt - 1);
    const bool closing = !tag.empty() && tag[0] == '/';
    const std::string name = closing ? tag.substr(1) : tag;
    out.append(document, at, gt + 1 - at);
    at = gt + 1;
    if (std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks)) {
      if (!closing) open.push_back(name);
      else if (!open.empty() && open.back() == name) open.pop_back();
      continue;
    }
    if (closing || (name != "colour" && name != "colour_highlight")) continue;
    const size_t end = document.find('<', at);
    if (end == std::string::npos) break;
    const bool letters = !open.empty() && (open.back() == "text" || open.back() == "list");
    out += SeasonColour(document.substr(at, end - at), palette, letters);
    at = end;
  }
  out.append(document, at, std::string::npos);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: velorin_seasonal_theme <season> <default documents> <additions> <output folder>\n");
    return 2;
  }
  const std::string season = argv[1];
  const fs::path defaults = argv[2], additions = argv[3], output = argv[4];
  Palette palette;
  if (!PaletteOf(season, palette)) {
    std::fprintf(stderr, "velorin_seasonal_theme: no season named %s\n", season.c_str());
    return 2;
  }
  std::vector<fs::path> documents;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(defaults, ec)) {
    if (entry.path().extension() == ".ini") documents.push_back(entry.path());
  }
  if (documents.empty()) {
    std::fprintf(stderr, "velorin_seasonal_theme: no documents in %s\n", defaults.c_str());
    return 1;
  }
  for (const auto& entry : fs::directory_iterator(additions, ec)) {
    if (entry.path().extension() == ".ini" && !fs::exists(defaults / entry.path().filename())) {
      std::fprintf(stderr, "velorin_seasonal_theme: %s adds to a document the default theme does not have\n",
                   entry.path().c_str());
      return 1;
    }
  }
  for (const fs::path& source : documents) {
    std::string text, added, bytes;
    if (!velorin::content::ReadWholeFile(source, text)) return 1;
    std::string dressed = Dress(text, palette);
    const fs::path extra = additions / source.filename();
    if (fs::exists(extra)) {
      std::string checked;
      if (!velorin::content::ReadWholeFile(extra, added)) return 1;
      if (!velorin::content::EncodeGameText(extra.string(), added, checked)) return 1;
      if (added.compare(0, 3, "\xEF\xBB\xBF") == 0) added.erase(0, 3);
      if (!dressed.empty() && dressed.back() != '\n') dressed += '\n';
      dressed += added;
    }
    if (!velorin::content::EncodeGameText(source.string(), dressed, bytes)) return 1;
    if (!velorin::content::ReplaceFile(output / source.filename(), bytes)) return 1;
  }
  return 0;
}

#include "theme_document_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>

#include "core/lang_ids.h"
#include "core/text_document.h"
#include "core/utils.h"
#include "graphics/bitmap_font.h"
#include "graphics/camera.h"
#include "graphics/scene_context.h"
#include "platform/gfx/device.h"
#include "theme/menu_theme.h"
#include "theme/theme_list.h"
#include "theme/theme_model.h"

namespace theme::testing {

namespace fs = std::filesystem;

namespace {

// Log lines that mean a document or one of its files did not load as written.
const char* const kFaultLogMarks[] = {"Loading Default", "Could NOT", "Could Not", "Failed", "No Theme Loaded",
                                      "ERROR", "Not Available", "Not Unicode", "Empty File"};

const std::u16string_view kBlockNames[] = {u"background", u"model", u"image", u"text", u"list", u"fx"};

bool IsBlockOrFlag(std::u16string_view tag) {
  for (std::u16string_view name : kBlockNames) {
    if (SameName(name, tag)) return true;
  }
  return SameName(u"z_clear", tag) || SameName(u"no_culling", tag);
}

bool HasStraySpace(std::u16string_view value) {
  for (char16_t c : value) {
    if (c == u'\r' || c == u'\n' || c == u'\t') return true;
  }
  return !value.empty() && (value.front() == u' ' || value.back() == u' ');
}

std::string Narrow(std::u16string_view text) { return ToNarrow(text); }

// Ids are matched without regard to ASCII case.
std::string Folded(std::u16string_view text) {
  std::string s = ToNarrow(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Every fx of the document, wherever it sits, with a description of its holder.
struct FxRef {
  const ThemeFx* fx;
  std::string holder;
};

void CollectImageFxs(const ThemeImage& image, const std::string& holder, std::vector<FxRef>* out) {
  for (const ThemeFx& fx : image.fxs) out->push_back({&fx, holder + " image '" + Narrow(image.id) + "'"});
}

void CollectAll(const MenuTheme& theme, std::vector<FxRef>* fxs, std::vector<const ThemeImage*>* images,
                std::vector<std::u16string>* fonts) {
  for (const auto& image : theme.Images()) {
    CollectImageFxs(*image, "", fxs);
    images->push_back(image.get());
  }
  for (const auto& text : theme.Texts()) {
    for (const ThemeFx& fx : text->fxs) fxs->push_back({&fx, "text '" + Narrow(text->id) + "'"});
    for (const auto& child : text->images) {
      CollectImageFxs(*child, "text '" + Narrow(text->id) + "'", fxs);
      images->push_back(child.get());
    }
    fonts->push_back(text->font);
  }
  for (const auto& element : theme.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list) continue;
    for (const ThemeFx& fx : list->fxs) fxs->push_back({&fx, "list '" + Narrow(list->id) + "'"});
    for (const auto& child : list->images) {
      CollectImageFxs(*child, "list '" + Narrow(list->id) + "'", fxs);
      images->push_back(child.get());
    }
    fonts->push_back(list->font);
  }
  for (const auto& element : theme.Models()) {
    for (const ThemeFx& fx : element->fxs) fxs->push_back({&fx, "model '" + Narrow(element->id) + "'"});
  }
}

bool FileExists(const std::string& folder, std::u16string_view relative) {
  std::string path = folder + Narrow(relative);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool FontComplete(const std::string& fontsFolder, std::u16string_view font) {
  for (int code = 32; code <= 255; ++code) {
    if (!FileExists(fontsFolder, std::u16string(font) + u"/" + ToWide(std::to_string(code)) + u".png")) return false;
  }
  return true;
}

// Two texts may share an id when one of them only stands an icon in for the other's
// words (a generic replacer child): the program sets both with one call.
std::string TextRole(const ThemeText& text) {
  for (const auto& child : text.images) {
    if (child->genericReplacer) return "icon";
  }
  return "words";
}

void CheckTags(const std::string& path, std::vector<std::string>* faults) {
  TextDocument document;
  if (!document.Load(ToWide(path))) {
    faults->push_back("does not read as a UTF-16 document with a byte-order mark");
    return;
  }
  while (document.cursor < document.count) {
    const std::u16string tag = document.NextTag();
    if (tag.empty() || tag[0] == u'/' || IsBlockOrFlag(tag)) continue;
    const std::u16string value = document.NextValue();
    if (HasStraySpace(value)) faults->push_back("value of <" + Narrow(tag) + "> has stray spaces or line breaks");
  }
}

// Menu space as a 16:9 screen shows it: x to the right and y upwards from the middle.
constexpr float kCheckAspect = 16.0f / 9.0f;
// How far into a row's text its probe point lies from the row's anchor.
constexpr float kIntoText = 24.0f;

struct MenuPoint {
  float x, y;
};

MenuPoint Anchor(const ThemeElement& element) {
  return {kCheckAspect * kMenuSpaceHeight * (element.screenPos.x - 0.5f) + element.transform.position.x,
          element.transform.position.y - (element.screenPos.y - 0.5f) * kMenuSpaceHeight};
}

// One point on each row the list's window can show, a little way into the row's text
// (right of a left-justified anchor, left of a right-justified one), placed as the
// list places its rows when it holds as many as it shows.
std::vector<MenuPoint> RowPoints(const ThemeList& list) {
  const int32_t rows = std::clamp(list.viewCount, 1, 100);
  const float alignOffset = static_cast<float>(rows - 1) * list.leading * list.listAlign;
  const MenuPoint anchor = Anchor(list);
  const float across = (0.5f - list.transform.justification.x) * 2.0f * kIntoText;
  std::vector<MenuPoint> points;
  for (int32_t k = 0; k < rows; ++k) {
    const float offset = static_cast<float>(k) * list.leading;
    if (list.horizontal) points.push_back({anchor.x + offset - alignOffset, anchor.y});
    else points.push_back({anchor.x + across, anchor.y - offset + alignOffset});
  }
  return points;
}

bool AnyFxAnswers(const std::vector<FxRef>& fxs, const std::string& id, const std::string& event) {
  for (const FxRef& ref : fxs) {
    if (SameName(id, ref.fx->id) && SameName(event, ref.fx->trigger)) return true;
  }
  return false;
}

// Whether an element is ever drawn: its own alpha, or an fx of it (or of its rows)
// that drives the alpha above 0 at some point.
bool EverShown(const ThemeElement& element) {
  if (element.transform.alpha > 0.001f) return true;
  for (const ThemeFx& fx : element.fxs) {
    if (fx.target == static_cast<int32_t>(FxTarget::kAlpha) && std::max(fx.start, fx.end) > 0.001f) return true;
  }
  return false;
}

bool HasWords(const ThemeText& text) {
  if (text.dynamic) return true;
  for (const OptionalText& caption : text.texts) {
    if (caption.set && !caption.text.empty()) return true;
  }
  return false;
}

bool IconStandsIn(const std::vector<std::unique_ptr<ThemeImage>>& images) {
  for (const auto& image : images) {
    if (image->genericReplacer) return true;
  }
  return false;
}

std::string OneDecimal(float value) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  out << value;
  return out.str();
}

}  // namespace

namespace {

// The first and last rows of a glyph picture with ink (a pixel at least half opaque);
// -1, -1 when it has none.
std::pair<int, int> InkedRows(const platform::gfx::ImageData& picture) {
  int top = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.rgba[static_cast<size_t>((y * picture.width + x) * 4 + 3)] < 128) continue;
      if (top < 0) top = y;
      bottom = y;
      break;
    }
  }
  return {top, bottom};
}

}  // namespace

// The share of a glyph picture's height that the capital "H" fills with ink (rows
// with a pixel at least half opaque); 0 when the font has no readable "H".
float CapitalShare(const std::string& fontsFolder, std::u16string_view font) {
  platform::gfx::ImageData picture;
  if (!platform::gfx::DecodeImageFile(fontsFolder + Narrow(font) + "/72.png", picture) || picture.height <= 0) return 0;
  const auto [top, bottom] = InkedRows(picture);
  return top < 0 ? 0.0f : static_cast<float>(bottom - top + 1) / static_cast<float>(picture.height);
}

std::vector<std::string> CheckTextSizes(const DocumentCheck& check, const std::string& name,
                                        const TextSizeRule& rule) {
  std::vector<std::string> faults;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) {
    faults.push_back("the theme reader does not load it");
    return faults;
  }
  std::map<std::u16string, float> capitalShares;
  auto measure = [&](const std::string& what, const ThemeElement& element, float size, const std::u16string& font) {
    if (size <= 0.0f) return;  // drawn at its pictures' own pixel size, whatever the document says
    const float lineHeight = graphics::FontManager::LineHeight(size) * std::abs(element.transform.scale.y);
    const float pixels = lineHeight * graphics::MenuPixelsPerUnit(element.transform.position.z, rule.windowHeight);
    const std::string where = " at " + std::to_string(rule.windowHeight) + " lines (size " + OneDecimal(size) +
                              ", scale " + OneDecimal(100.0f * element.transform.scale.y) + "%, depth " +
                              OneDecimal(element.transform.position.z) + ")";
    if (pixels < rule.minPixels) {
      faults.push_back(what + " '" + Narrow(element.id) + "' stands " + OneDecimal(pixels) + " px high" + where +
                       ": under " + OneDecimal(rule.minPixels));
      return;
    }
    auto share = capitalShares.find(font);
    if (share == capitalShares.end()) share = capitalShares.emplace(font, CapitalShare(check.fontsFolder, font)).first;
    if (share->second <= 0.0f) return;  // no "H" to measure: the font check reports a missing picture
    const float capitals = pixels * share->second;
    if (capitals >= rule.minCapitalPixels) return;
    faults.push_back(what + " '" + Narrow(element.id) + "' draws capitals " + OneDecimal(capitals) + " px high" +
                     where + ": under " + OneDecimal(rule.minCapitalPixels));
  };
  for (const auto& text : theme.Texts()) {
    if (EverShown(*text) && HasWords(*text) && !IconStandsIn(text->images))
      measure("text", *text, text->size, text->font);
  }
  for (const auto& element : theme.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list || !EverShown(*list) || IconStandsIn(list->images)) continue;
    const std::string id = Folded(list->id);
    if (std::find(rule.unfilledLists.begin(), rule.unfilledLists.end(), id) != rule.unfilledLists.end()) continue;
    measure("list", *list, list->size, list->font);
  }
  return faults;
}

namespace {

const char* const kLanguageNames[] = {"english", "french", "spanish", "italian"};

// The pictures of a theme folder as the check reads them: decoded once, with the span
// of their middle row that is opaque (at least half), the face a text may stand on;
// the soft glow or shadow around a panel or bar is no room for letters.
struct Picture {
  platform::gfx::ImageData data;
  bool ok = false;
  float faceFrom = 0.0f, faceTo = 1.0f;  // shares of the width
};

class Pictures {
 public:
  explicit Pictures(std::string folder) : folder_(std::move(folder)) {}
  const Picture& Of(std::u16string_view relative) {
    const auto found = cache_.find(std::u16string(relative));
    if (found != cache_.end()) return found->second;
    Picture& p = cache_[std::u16string(relative)];
    std::string path = folder_ + Narrow(relative);
    std::replace(path.begin(), path.end(), '\\', '/');
    p.ok = !relative.empty() && platform::gfx::DecodeImageFile(path, p.data) && p.data.width > 0 && p.data.height > 0;
    if (!p.ok) return p;
    const int y = p.data.height / 2;
    int first = -1, last = -1;
    for (int x = 0; x < p.data.width; ++x) {
      if (p.data.rgba[static_cast<size_t>((y * p.data.width + x) * 4 + 3)] < 128) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) {
      p.faceFrom = static_cast<float>(first) / static_cast<float>(p.data.width);
      p.faceTo = static_cast<float>(last + 1) / static_cast<float>(p.data.width);
    }
    return p;
  }

 private:
  std::string folder_;
  std::map<std::u16string, Picture> cache_;
};

// An element's anchor on the menu plane of a screen `width` units wide: x from the
// screen's left, y down from its top.
float AnchorXOf(const ThemeElement& e, float width) { return width * e.screenPos.x + e.transform.position.x; }
float AnchorYOf(const ThemeElement& e) { return e.screenPos.y * kMenuSpaceHeight - e.transform.position.y; }

// A picture's place on the menu plane of a 16:9 screen: x from the screen's left, y
// down from its top; the face is the opaque span across it.
struct Placed {
  float left, right, top, bottom;
  float faceLeft, faceRight;
};

Placed PlacePicture(const ThemeElement& element, const graphics::Image& image, const Picture& picture,
                    float centreX, float centreY) {
  const float halfWidth = static_cast<float>(image.width) * std::fabs(element.transform.scale.x);
  const float halfHeight = static_cast<float>(image.height) * std::fabs(element.transform.scale.y);
  Placed p{centreX - halfWidth, centreX + halfWidth, centreY - halfHeight, centreY + halfHeight, 0.0f, 0.0f};
  p.faceLeft = p.left + 2.0f * halfWidth * picture.faceFrom;
  p.faceRight = p.left + 2.0f * halfWidth * picture.faceTo;
  return p;
}

// The picture a text at (x, y), depth z stands on: of the document's shown pictures
// behind it whose face holds the point, the smallest (a band on a box, a box on the
// screen). A picture that comes and goes with another element's events (the screen's
// state) stands behind a text only in a state of those events (`stateId`): the texts
// it shows with. Null when it stands on none.
const ThemeImage* BackingAt(const MenuTheme& theme, Pictures& pictures, float x, float y, float z, Placed* placed,
                            const std::u16string* stateId = nullptr, const std::vector<std::string>* apart = nullptr) {
  const float width = kCheckAspect * kMenuSpaceHeight;
  const ThemeImage* best = nullptr;
  float bestArea = 0.0f;
  for (const auto& image : theme.Images()) {
    if (image->transform.position.z <= z || image->selector || image->scrollbar) continue;
    if (apart && std::find(apart->begin(), apart->end(), Folded(image->id)) != apart->end()) continue;
    bool shown = image->transform.alpha > 0.001f, followsState = false, inState = false;
    for (const ThemeFx& fx : image->fxs) {
      if (fx.target != static_cast<int32_t>(FxTarget::kAlpha)) continue;
      shown = shown || std::max(fx.start, fx.end) > 0.001f;
      if (fx.id.empty() || SameName(fx.id, image->id)) continue;
      followsState = true;
      inState = inState || (stateId && SameName(fx.id, *stateId));
    }
    if (!shown || (followsState && !inState)) continue;
    const Picture& picture = pictures.Of(image->path);
    if (!picture.ok || image->image.width <= 0) continue;
    const Placed p =
        PlacePicture(*image, image->image, picture, AnchorXOf(*image, width), AnchorYOf(*image));
    if (x < p.faceLeft || x > p.faceRight || y < p.top || y > p.bottom) continue;
    const float area = (p.right - p.left) * (p.bottom - p.top);
    if (best && area >= bestArea) continue;
    best = image.get();
    bestArea = area;
    *placed = p;
  }
  return best;
}

// The widest an element is drawn: its scale times the largest horizontal scale its
// animations set or swing to. An entrance (a zoom that ends) counts where it ends: it
// passes in a blink, before anyone reads the words.
float WidestScale(const ThemeElement& element) {
  float grow = 1.0f;
  for (const ThemeFx& fx : element.fxs) {
    if (fx.target != static_cast<int32_t>(FxTarget::kScaleX)) continue;
    const bool entrance = fx.fxType == static_cast<int32_t>(FxType::kLinear) && !fx.loop && fx.trigger.empty();
    grow = entrance ? std::max(grow, fx.end) : std::max({grow, fx.start, fx.end});
  }
  return std::fabs(element.transform.scale.x) * grow;
}

// How far a line's letters reach above and below its middle, as a share of its line
// height: the glyph pictures leave room above the capitals and below the descenders,
// so two lines a little less than a line apart do not touch.
constexpr float kInkHalfHeight = 0.3f;

// Letters of a typical width, for what a screen writes that no place names (a song's
// name, a player's): max_length of them is the most such a text draws.
constexpr std::u16string_view kTypicalLetters = u"Wednesday Ni";

float TypicalWidth(const graphics::BitmapFont& font, float size, int32_t characters) {
  return graphics::FontManager::MeasureText(font, kTypicalLetters, size) * static_cast<float>(characters) /
         static_cast<float>(kTypicalLetters.size());
}

// A text's letters (or the icon that stands in for them) as they stand: x from the
// screen's left, y down from its top.
Placed TextExtentOf(const ThemeText& text, float width, const graphics::BitmapFont* font) {
  const float x = AnchorXOf(text, width), y = AnchorYOf(text);
  for (const auto& image : text.images) {
    if (!image->genericReplacer) continue;
    const float half =
        static_cast<float>(image->image.width) * std::fabs(image->transform.scale.x * text.transform.scale.x);
    const float halfHigh =
        static_cast<float>(image->image.height) * std::fabs(image->transform.scale.y * text.transform.scale.y);
    return {x - half, x + half, y - halfHigh, y + halfHigh, x - half, x + half};
  }
  const std::u16string shown =
      text.maxLength > 0 && text.text.size() > static_cast<size_t>(text.maxLength)
          ? text.text.substr(0, static_cast<size_t>(text.maxLength))
          : text.text;
  const float drawn =
      font ? graphics::FontManager::MeasureText(*font, shown, text.size) * std::fabs(text.transform.scale.x) : 0.0f;
  const float left = x - text.transform.justification.x * drawn;
  const float half = graphics::FontManager::LineHeight(text.size) * std::fabs(text.transform.scale.y) * kInkHalfHeight;
  return {left, left + drawn, y - half, y + half, left, left + drawn};
}

// The width (menu units, as drawn) a text's line leaves it: from its anchor to the
// nearest shown text, button icon or list column beside it on its line (the rows or
// the letters' height overlapping), less a space, else to the screen's edge; a centred
// text takes twice its nearer side. A box's picture between the text and an element
// behind it hides that element wherever the picture covers it.
float TextRoomOf(const MenuTheme& theme, const ThemeText& text, float aspect) {
  const float width = aspect * kMenuSpaceHeight;
  const graphics::FontManager* fonts = theme.Owner() ? &theme.Owner()->fonts : nullptr;
  const graphics::BitmapFont* font = fonts ? fonts->FindFont(text.font) : nullptr;
  const float x = AnchorXOf(text, width), y = AnchorYOf(text), z = text.transform.position.z;
  const float half = graphics::FontManager::LineHeight(text.size) * std::fabs(text.transform.scale.y) * kInkHalfHeight;
  const float top = y - half, bottom = y + half;
  const float gap = font ? graphics::FontManager::MeasureText(*font, u" ", text.size) : 0.0f;
  float rightEdge = width, leftEdge = 0.0f;
  auto hidden = [&](float at, float behind) {
    for (const auto& image : theme.Images()) {
      const float iz = image->transform.position.z;
      if (iz <= z || iz >= behind) continue;
      const float halfWidth = static_cast<float>(image->image.width) * std::fabs(image->transform.scale.x);
      const float halfHeight = static_cast<float>(image->image.height) * std::fabs(image->transform.scale.y);
      if (std::fabs(AnchorXOf(*image, width) - at) <= halfWidth && std::fabs(AnchorYOf(*image) - y) <= halfHeight)
        return true;
    }
    return false;
  };
  auto consider = [&](const Placed& e, float otherZ) {
    if (e.bottom <= top || e.top >= bottom) return;
    if (hidden(e.left >= x ? e.left : e.right, otherZ)) return;
    if (e.left >= x) rightEdge = std::min(rightEdge, e.left - gap);
    else if (e.right <= x) leftEdge = std::max(leftEdge, e.right + gap);
  };
  for (const auto& other : theme.Texts()) {
    if (other.get() == &text || other->transform.alpha <= 0.001f) continue;
    // Two texts at one anchor are one hint's icon and its words.
    if (AnchorXOf(*other, width) == x && AnchorYOf(*other) == y) continue;
    const Placed extent = TextExtentOf(*other, width, fonts ? fonts->FindFont(other->font) : nullptr);
    // A screen's text not written yet: a left-justified one starts at its anchor; where
    // a centred or right-justified one will reach is not known.
    if (extent.right <= extent.left && other->transform.justification.x != 0.0f) continue;
    consider(extent, other->transform.position.z);
  }
  for (const auto& element : theme.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list || list->horizontal || list->transform.alpha <= 0.001f) continue;
    const float lx = AnchorXOf(*list, width), ly = AnchorYOf(*list);
    const float rows = static_cast<float>(std::max(list->viewCount, 1) - 1) * list->leading;
    const float above = rows * list->listAlign;
    const float halfRow =
        graphics::FontManager::LineHeight(list->size) * std::fabs(list->transform.scale.y) * kInkHalfHeight;
    if (ly - above + rows + halfRow <= top || ly - above - halfRow >= bottom) continue;
    if (hidden(lx, list->transform.position.z)) continue;
    // A column's words run away from its anchor: only its anchor side is known.
    const float j = list->transform.justification.x;
    if (j == 0.0f && lx >= x) rightEdge = std::min(rightEdge, lx - gap);
    else if (j == 1.0f && lx <= x) leftEdge = std::max(leftEdge, lx + gap);
  }
  const float j = text.transform.justification.x;
  const float room = j == 0.0f   ? rightEdge - x
                     : j == 1.0f ? x - leftEdge
                                 : 2.0f * std::min(rightEdge - x, x - leftEdge);
  return std::max(0.0f, room);
}

// The width (menu units, as drawn) a left-justified column holds: from its anchor to
// the nearest shown list whose rows lie beside its own, less a space at the rows'
// widest, else to the screen's edge. Unbounded for other columns.
float ColumnRoomOf(const MenuTheme& theme, const ThemeList& list, float aspect, float widest) {
  if (list.horizontal || list.transform.justification.x != 0.0f) return 3.0e38f;
  const float width = aspect * kMenuSpaceHeight;
  auto rowsSpan = [](const ThemeList& l) {
    const float top = AnchorYOf(l);
    return std::pair<float, float>(top, top + static_cast<float>(std::max(l.viewCount, 1)) * l.leading);
  };
  const float start = AnchorXOf(list, width);
  const auto [top, bottom] = rowsSpan(list);
  float edge = width;
  for (const auto& element : theme.Lists()) {
    const auto* other = dynamic_cast<const ThemeList*>(element.get());
    if (!other || other == &list || other->horizontal || other->transform.alpha <= 0.001f) continue;
    const float x = AnchorXOf(*other, width);
    const auto [otherTop, otherBottom] = rowsSpan(*other);
    if (x > start && x < edge && otherTop < bottom && top < otherBottom) edge = x;
  }
  const graphics::BitmapFont* font = theme.Owner() ? theme.Owner()->fonts.FindFont(list.font) : nullptr;
  const float gap = font ? graphics::FontManager::MeasureText(*font, u" ", list.size) * widest : 0.0f;
  return std::max(0.0f, edge - start - gap);
}

std::u16string Cased(std::u16string text, int32_t textCase) {
  for (char16_t& c : text) {
    if (textCase == 1 && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (textCase == 2 && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

// Each language's texts that the places name for an element of the document, as
// (language, text).
std::vector<std::pair<int, std::u16string>> PlacedTexts(const std::vector<PlaceTexts>& places, const std::string& name,
                                                      std::u16string_view element, const LanguageText& language) {
  std::vector<std::pair<int, std::u16string>> out;
  for (const PlaceTexts& place : places) {
    if (place.document != name || !SameName(place.element, element)) continue;
    // A key "-PATTERN" takes the ids of PATTERN back out of the place's; a key
    // "[KEY]" is KEY's text in square brackets, as a choice shows it.
    std::set<int> excluded;
    for (const std::string& key : place.keys) {
      if (key.size() < 2 || key[0] != '-') continue;
      const std::string pattern = key.substr(1);
      const size_t star = pattern.find('*');
      for (int id = 0; id < kLanguageStringCount; ++id) {
        const std::string known = LanguageKeyName(id);
        if (known.empty()) continue;
        if (star == std::string::npos) {
          if (known == pattern) excluded.insert(id);
          continue;
        }
        const std::string prefix = pattern.substr(0, star), suffix = pattern.substr(star + 1);
        if (known.size() >= prefix.size() + suffix.size() && known.rfind(prefix, 0) == 0 &&
            known.compare(known.size() - suffix.size(), suffix.size(), suffix) == 0)
          excluded.insert(id);
      }
    }
    for (std::string key : place.keys) {
      if (!key.empty() && key[0] == '-') continue;
      const bool bracketed = key.size() > 2 && key.front() == '[' && key.back() == ']';
      if (bracketed) key = key.substr(1, key.size() - 2);
      std::vector<int> ids;
      const size_t star = key.find('*');
      if (star != std::string::npos) {
        // "LANG_X_*" is every key of that beginning; "LANG_X_*_DESC" of that beginning and end.
        const std::string prefix = key.substr(0, star), suffix = key.substr(star + 1);
        for (int id = 0; id < kLanguageStringCount; ++id) {
          const std::string known = LanguageKeyName(id);
          if (known.size() >= prefix.size() + suffix.size() && known.rfind(prefix, 0) == 0 &&
              known.compare(known.size() - suffix.size(), suffix.size(), suffix) == 0)
            ids.push_back(id);
        }
      } else if (const int id = FindLanguageIdByName(ToWide(key)); id >= 0) {
        ids.push_back(id);
      }
      if (ids.empty()) out.push_back({0, u""});
      for (int id : ids) {
        if (excluded.count(id)) continue;
        for (int l = 0; l < 4; ++l) {
          const std::u16string text = language ? language(l, id) : std::u16string();
          out.push_back({l, bracketed ? u"[" + text + u"]" : text});
        }
      }
    }
    for (const std::u16string& literal : place.literals) {
      for (int l = 0; l < 4; ++l) out.push_back({l, literal});
    }
    for (const auto& own : place.languageTexts) out.push_back(own);
  }
  return out;
}

}  // namespace

std::vector<std::string> CheckTextFits(const DocumentCheck& check, const std::string& name,
                                       const std::vector<PlaceTexts>& places, const LanguageText& language) {
  std::vector<std::string> faults;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) return faults;
  const graphics::FontManager& fonts = check.context->fonts;
  const float width = kCheckAspect * kMenuSpaceHeight;
  Pictures pictures(check.folder);
  auto placed = [&](std::u16string_view element) { return PlacedTexts(places, name, element, language); };
  auto describe = [&](const std::string& what, std::u16string_view id, int l, std::u16string_view text) {
    return what + " '" + Narrow(id) + "' (" + kLanguageNames[l] + ") \"" + Narrow(text) + "\"";
  };
  // Letters from `left` to `right` (menu units) must stay on the face of the picture the
  // element stands on, a space in from its edges.
  auto onItsBacking = [&](const std::string& described, const ThemeElement& element, float left, float right,
                          float gap) -> std::string {
    Placed face{};
    const float x = AnchorXOf(element, width);
    const float y = AnchorYOf(element);
    const ThemeImage* backing = BackingAt(theme, pictures, x, y, element.transform.position.z, &face);
    if (!backing || (left >= face.faceLeft + gap && right <= face.faceRight - gap)) return "";
    const float over = std::max(face.faceLeft + gap - left, right - (face.faceRight - gap));
    return described + " runs " + OneDecimal(over / 2.0f) + " px past the picture it stands on ('" +
           Narrow(backing->id) + "', " + OneDecimal((face.faceRight - face.faceLeft - 2.0f * gap) / 2.0f) +
           " px of room at 720 lines)";
  };
  for (const auto& text : theme.Texts()) {
    if (!EverShown(*text) || IconStandsIn(text->images)) continue;
    // A slanted text (the career list's column headings) has no room along the line
    // to run out of: it rises clear of its neighbours, which the career list's own
    // test measures.
    if (text->transform.rotation.z != 0.0f) continue;
    std::vector<std::pair<int, std::u16string>> shown;
    if (text->dynamic) {
      shown = placed(text->id);
    } else {
      for (int l = 0; l < 4; ++l) {
        const OptionalText& caption = text->texts[static_cast<size_t>(l)].set ? text->texts[static_cast<size_t>(l)]
                                                                                : text->texts[0];
        if (caption.set && !caption.text.empty()) shown.push_back({l, caption.text});
      }
    }
    const graphics::BitmapFont* font = fonts.FindFont(text->font);
    if (font && shown.empty() && text->dynamic && text->maxLength > 0) {
      // A screen's own text is cut at its max_length: that many letters must hold its place.
      const float across = TypicalWidth(*font, text->size, text->maxLength) * WidestScale(*text);
      const float holds = TextRoomOf(theme, *text, kCheckAspect);
      if (across > holds + 0.5f)
        faults.push_back("text '" + Narrow(text->id) + "': its max_length of " + std::to_string(text->maxLength) +
                         " letters is " + OneDecimal(across / 2.0f) + " px wide at 720 lines; its place holds " +
                         OneDecimal(holds / 2.0f) + " px");
    }
    if (!font || shown.empty()) continue;
    const float holds = TextRoomOf(theme, *text, kCheckAspect);
    const float x = AnchorXOf(*text, width);
    const float gap = graphics::FontManager::MeasureText(*font, u" ", text->size) * WidestScale(*text);
    for (const auto& [l, words] : shown) {
      if (words.empty()) {
        faults.push_back("text '" + Narrow(text->id) + "': a place names a key the languages do not have");
        continue;
      }
      const std::u16string drawn = Cased(words, text->textCase);
      if (text->maxLength > 0 && drawn.size() > static_cast<size_t>(text->maxLength)) {
        faults.push_back(describe("text", text->id, l, words) + " is cut at " + std::to_string(text->maxLength) +
                         " characters");
        continue;
      }
      const float wide = graphics::FontManager::MeasureText(*font, drawn, text->size) * WidestScale(*text);
      if (wide > holds + 0.5f) {
        faults.push_back(describe("text", text->id, l, words) + " is " + OneDecimal(wide / 2.0f) +
                         " px wide at 720 lines; its place holds " + OneDecimal(holds / 2.0f) + " px");
        continue;
      }
      const float across = wide;
      const float left = x - text->transform.justification.x * across;
      const std::string past = onItsBacking(describe("text", text->id, l, words), *text, left, left + across, gap);
      if (!past.empty()) faults.push_back(past);
    }
  }
  for (const auto& element : theme.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list || !EverShown(*list)) continue;
    const auto shown = placed(list->id);
    const graphics::BitmapFont* font = fonts.FindFont(list->font);
    if (font && shown.empty() && list->maxLength > 0 && !list->horizontal) {
      // A screen's own rows are cut at the list's max_length: that many letters must
      // hold the column.
      const float across = TypicalWidth(*font, list->size, list->maxLength) * WidestScale(*list);
      const float holds = ColumnRoomOf(theme, *list, kCheckAspect, WidestScale(*list));
      if (across > holds + 0.5f)
        faults.push_back("list '" + Narrow(list->id) + "': its max_length of " + std::to_string(list->maxLength) +
                         " letters is " + OneDecimal(across / 2.0f) + " px wide at 720 lines; its column holds " +
                         OneDecimal(holds / 2.0f) + " px");
    }
    if (!font || shown.empty()) continue;
    const float x = AnchorXOf(*list, width);
    const float j = list->transform.justification.x;
    const float gap = graphics::FontManager::MeasureText(*font, u" ", list->size) * WidestScale(*list);
    // The cursor bar the list's rows stand on when the cursor is on them: its own, or
    // the bar of a list whose rows it shares (a setting's value on its name's bar).
    std::vector<Placed> bars;
    for (const auto& otherElement : theme.Lists()) {
      const auto* other = dynamic_cast<const ThemeList*>(otherElement.get());
      if (!other || (other != list && (other->horizontal || other->screenPos.y != list->screenPos.y ||
                                       other->leading != list->leading)))
        continue;
      const float otherX = AnchorXOf(*other, width);
      for (const auto& bar : other->images) {
        if (!bar->selector) continue;
        const Picture& picture = pictures.Of(bar->path);
        if (!picture.ok || bar->image.width <= 0) continue;
        const Placed placedBar = PlacePicture(*bar, bar->image, picture, otherX + bar->transform.position.x, 0.0f);
        if (other == list || (x >= placedBar.faceLeft && x <= placedBar.faceRight)) bars.push_back(placedBar);
      }
    }
    for (const auto& [l, words] : shown) {
      if (words.empty()) {
        faults.push_back("list '" + Narrow(list->id) + "': a place names a key the languages do not have");
        continue;
      }
      // A language text shows whole: its list's max_length must not cut it, and a
      // left-justified column must hold it before the next column beside it.
      if (list->maxLength > 0 && words.size() > static_cast<size_t>(list->maxLength)) {
        faults.push_back(describe("list", list->id, l, words) + " is cut at " + std::to_string(list->maxLength) +
                         " characters");
        continue;
      }
      const float wide =
          graphics::FontManager::MeasureText(*font, Cased(words, list->textCase), list->size) * WidestScale(*list);
      if (list->horizontal) continue;
      if (const float room = ColumnRoomOf(theme, *list, kCheckAspect, WidestScale(*list)); wide > room + 0.5f) {
        faults.push_back(describe("list", list->id, l, words) + " is " + OneDecimal(wide / 2.0f) +
                         " px wide at 720 lines; its column holds " + OneDecimal(room / 2.0f) + " px");
        continue;
      }
      if (j != 0.0f) {
        const float room = j == 1.0f ? x : 2.0f * std::min(x, width - x);
        if (wide > room) {
          faults.push_back(describe("list", list->id, l, words) + " is " + OneDecimal(wide / 2.0f) +
                           " px wide at 720 lines and runs off the screen");
          continue;
        }
      }
      const float left = x - j * wide;
      bool onBar = true;
      for (const Placed& bar : bars) {
        if (left >= bar.faceLeft + gap && left + wide <= bar.faceRight - gap) continue;
        const float over = std::max(bar.faceLeft + gap - left, left + wide - (bar.faceRight - gap));
        faults.push_back(describe("list", list->id, l, words) + " runs " + OneDecimal(over / 2.0f) +
                         " px past its cursor bar");
        onBar = false;
      }
      if (!onBar) continue;
      const std::string past = onItsBacking(describe("list", list->id, l, words), *list, left, left + wide, gap);
      if (!past.empty()) faults.push_back(past);
    }
  }
  return faults;
}

namespace {

// How the menus light a picture (its colour times this), the light every text gets on
// top of its own colour, and the menus' background under a half-clear picture: read
// off the frames the game draws (a bar's middle, the letters of white text, the dark
// backdrop of the settings screens).
constexpr float kPictureLight = 0.57f;
constexpr float kTextAmbient = 0.31f;
constexpr float kBackdrop[3] = {0.16f, 0.15f, 0.20f};

float Luminance(const float c[3]) {
  float l = 0.0f;
  const float weights[3] = {0.2126f, 0.7152f, 0.0722f};
  for (int i = 0; i < 3; ++i) {
    const float v = std::clamp(c[i], 0.0f, 1.0f);
    l += weights[i] * (v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f));
  }
  return l;
}

// A channel's value in a state: where an animation rests (a set, a fade that ends), or
// the least it reaches while it runs (a loop; a looping sine swings as far below its
// start as it rises above it). A loop that goes out entirely is a blink: what it shows
// is read at the middle of its swing.
float StateValue(const ThemeFx& fx) {
  const bool rests = fx.fxType == static_cast<int32_t>(FxType::kSet) ||
                     (fx.fxType == static_cast<int32_t>(FxType::kLinear) && !fx.loop);
  if (rests) return fx.end;
  const bool swings = fx.fxType == static_cast<int32_t>(FxType::kSine) && fx.loop;
  const float least = swings ? std::min(fx.end, 2.0f * fx.start - fx.end) : std::min(fx.start, fx.end);
  const float most = swings ? std::max(fx.end, 2.0f * fx.start - fx.end) : std::max(fx.start, fx.end);
  return least > 0.001f ? least : (least + most) / 2.0f;
}

bool IsColourTarget(int32_t target) {
  return target >= static_cast<int32_t>(FxTarget::kColourR) && target <= static_cast<int32_t>(FxTarget::kColourB);
}

}  // namespace

std::vector<std::string> CheckBarContrast(const DocumentCheck& check, const std::string& name) {
  std::vector<std::string> faults;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) return faults;
  const float width = kCheckAspect * kMenuSpaceHeight;
  for (const auto& element : theme.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list || !EverShown(*list)) continue;
    for (const auto& bar : list->images) {
      if (!bar->selector || bar->path.empty()) continue;
      platform::gfx::ImageData picture;
      std::string path = check.folder + Narrow(bar->path);
      std::replace(path.begin(), path.end(), '\\', '/');
      if (!platform::gfx::DecodeImageFile(path, picture) || picture.width <= 0) continue;
      const size_t middle = static_cast<size_t>(((picture.height / 2) * picture.width + picture.width / 2) * 4);
      const float alpha = picture.rgba[middle + 3] / 255.0f;
      float barColour[3];
      for (int i = 0; i < 3; ++i) {
        const float lit = std::min(1.0f, picture.rgba[middle + static_cast<size_t>(i)] / 255.0f *
                                             bar->transform.colour[i] * kPictureLight);
        barColour[i] = lit * alpha + kBackdrop[i] * (1.0f - alpha);
      }
      const float barLuminance = Luminance(barColour);
      const float centre = AnchorXOf(*list, width) + bar->transform.position.x;
      const float half = static_cast<float>(bar->image.width) * std::fabs(bar->transform.scale.x);
      for (const auto& otherElement : theme.Lists()) {
        const auto* other = dynamic_cast<const ThemeList*>(otherElement.get());
        if (!other || !EverShown(*other)) continue;
        const float x = AnchorXOf(*other, width);
        const bool onBar = other == list || (other->screenPos.y == list->screenPos.y &&
                                             other->leading == list->leading && std::fabs(x - centre) < half);
        if (!onBar) continue;
        // The selected row's colour: the list's, as its rows' "hover_on" animations
        // leave it.
        glm::vec3 colour = other->transform.colour;
        for (const ThemeFx& fx : other->fxs) {
          if (fx.inheritSubId && IsColourTarget(fx.target) && SameName(u"hover_on", fx.trigger))
            colour[fx.target - static_cast<int32_t>(FxTarget::kColourR)] *= StateValue(fx);
        }
        const float text[3] = {colour.r + kTextAmbient, colour.g + kTextAmbient, colour.b + kTextAmbient};
        const float textLuminance = Luminance(text);
        const float ratio = (std::max(textLuminance, barLuminance) + 0.05f) / (std::min(textLuminance, barLuminance) + 0.05f);
        const float needed = other->size >= 9.0f ? 3.0f : 4.5f;
        if (ratio >= needed) continue;
        faults.push_back("list '" + Narrow(other->id) + "' reads at " + OneDecimal(ratio) + ":1 on the cursor bar of list '" +
                         Narrow(list->id) + "': under " + OneDecimal(needed) + ":1");
      }
    }
  }
  return faults;
}

namespace {

float Ratio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

}  // namespace

std::vector<std::string> CheckTextContrast(const DocumentCheck& check, const std::string& name,
                                           const TextContrastRule& rule) {
  std::vector<std::string> faults;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) return faults;
  const float width = kCheckAspect * kMenuSpaceHeight;
  Pictures pictures(check.folder);

  // The lists whose rows a cursor moves over (a list with a cursor bar, and the columns
  // on its rows): a row of theirs that cannot be used is drawn dim on purpose, as a
  // control that is switched off; a status column says something in every state.
  std::set<const ThemeList*> cursorRows;
  for (const auto& element : theme.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list) continue;
    bool hasBar = false;
    for (const auto& bar : list->images) hasBar = hasBar || bar->selector;
    if (!hasBar) continue;
    for (const auto& otherElement : theme.Lists()) {
      const auto* other = dynamic_cast<const ThemeList*>(otherElement.get());
      if (!other || std::find(rule.statusLists.begin(), rule.statusLists.end(), Folded(other->id)) !=
                        rule.statusLists.end())
        continue;
      if (other == list || (other->screenPos.y == list->screenPos.y && other->leading == list->leading))
        cursorRows.insert(other);
    }
  }

  // The documents drawn under this one, and the background picture under them all.
  std::vector<std::unique_ptr<MenuTheme>> under;
  const Picture* background = nullptr;
  for (const std::string& document : rule.underDocuments) {
    auto loaded = std::make_unique<MenuTheme>(check.context);
    if (!loaded->Load(ToWide(check.folder), ToWide(document))) continue;
    for (const auto& bg : loaded->Backgrounds()) {
      if (background || bg->path.empty()) continue;
      const Picture& picture = pictures.Of(bg->path);
      if (picture.ok) background = &picture;
    }
    under.push_back(std::move(loaded));
  }
  // What the screen shows at (x, y) under every picture: the background picture's
  // pixel, lit, over the backdrop; or the backdrop alone.
  auto ground = [&](float x, float y, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = kBackdrop[i];
    if (!background) return;
    const int px = std::clamp(static_cast<int>(x / width * static_cast<float>(background->data.width)), 0,
                              background->data.width - 1);
    const int py = std::clamp(static_cast<int>(y / kMenuSpaceHeight * static_cast<float>(background->data.height)),
                              0, background->data.height - 1);
    const size_t at = static_cast<size_t>((py * background->data.width + px) * 4);
    const float cover = background->data.rgba[at + 3] / 255.0f;
    for (int i = 0; i < 3; ++i) {
      const float lit = std::min(1.0f, background->data.rgba[at + static_cast<size_t>(i)] / 255.0f * rule.pictureLight);
      out[i] = lit * cover + kBackdrop[i] * (1.0f - cover);
    }
  };

  auto measure = [&](const std::string& what, const ThemeElement& element, float size, bool controlRows) {
    // The states the element is drawn in: at rest, and as each event leaves it (an
    // event of its own, or of another element that moves it).
    struct State {
      std::u16string id, trigger;
    };
    std::vector<State> states = {{u"", u""}};
    for (const ThemeFx& fx : element.fxs) {
      if (fx.trigger.empty() || (fx.trigger.size() > 4 && fx.trigger.compare(fx.trigger.size() - 4, 4, u"_off") == 0))
        continue;
      if (controlRows && SameName(u"disable_on", fx.trigger)) continue;
      const std::u16string id = fx.id.empty() ? element.id : fx.id;
      bool known = false;
      for (const State& st : states) known = known || (SameName(st.id, id) && SameName(st.trigger, fx.trigger));
      if (!known) states.push_back({id, fx.trigger});
    }
    const float needed = size >= 9.0f ? 3.0f : 4.5f;
    float worst = 99.0f;
    std::string worstText;
    for (const State& state : states) {
      float alpha = element.transform.alpha;
      glm::vec3 colour = element.transform.colour;
      float x = AnchorXOf(element, width);
      float y = AnchorYOf(element);
      bool steppedBack = false;
      for (const ThemeFx& fx : element.fxs) {
        if (!fx.trigger.empty()) {
          const std::u16string id = fx.id.empty() ? element.id : fx.id;
          if (!SameName(state.trigger, fx.trigger) || !SameName(state.id, id)) continue;
        }
        const float value = StateValue(fx);
        const bool ownEvent = fx.trigger.empty() || fx.id.empty() || SameName(fx.id, element.id);
        if (fx.target == static_cast<int32_t>(FxTarget::kAlpha)) {
          // Another element's event that dims the text (a form opened over it) steps
          // it back on purpose while it lasts.
          if (!ownEvent && value < 1.0f) steppedBack = true;
          alpha = fx.additiveAlpha ? alpha + value : alpha * value;
        } else if (IsColourTarget(fx.target)) {
          colour[fx.target - static_cast<int32_t>(FxTarget::kColourR)] *= value;
        } else if (fx.fxType == static_cast<int32_t>(FxType::kSet) &&
                   fx.target == static_cast<int32_t>(FxTarget::kPositionX)) {
          x += value;
        } else if (fx.fxType == static_cast<int32_t>(FxType::kSet) &&
                   fx.target == static_cast<int32_t>(FxTarget::kPositionY)) {
          y -= value;
        }
      }
      alpha = std::clamp(alpha, 0.0f, 1.0f);
      if (steppedBack || alpha <= 0.001f) continue;  // not read in that state

      // What stands behind: the picture's pixel under the text, lit as the screen
      // lights pictures, over the backdrop where the picture lets it through.
      Placed face{};
      // Where the text is read: its anchor; over what lies under a whole screen (a
      // document drawn on others), also along its line and up and down its letters.
      struct Probe {
        float dx, dy;
      };
      std::vector<Probe> probes = {{0.0f, 0.0f}};
      if (!under.empty()) {
        const float line = graphics::FontManager::LineHeight(size) * std::fabs(element.transform.scale.y);
        const float along = (0.5f - element.transform.justification.x) * 2.0f;
        for (const float across : {0.0f, 40.0f, 80.0f})
          for (const float down : {-0.25f, 0.0f, 0.25f}) probes.push_back({along * across, down * line});
      }
      for (const Probe& probe : probes) {
        const bool othersEvent = !state.trigger.empty() && !SameName(state.id, element.id);
        const ThemeImage* backing =
            BackingAt(theme, pictures, x + probe.dx, y + probe.dy, element.transform.position.z, &face,
                      othersEvent ? &state.id : nullptr, &rule.shownAlone);
        // Where none of its own pictures stands behind the text, the documents under it
        // may (the last drawn lies on top); under them all, the background.
        for (auto doc = under.rbegin(); !backing && doc != under.rend(); ++doc)
          backing = BackingAt(**doc, pictures, x + probe.dx, y + probe.dy, -1.0e9f, &face);
        float behind[3];
        ground(x + probe.dx, y + probe.dy, behind);
        const float groundBehind[3] = {behind[0], behind[1], behind[2]};
        std::string on = background ? "the background picture" : "the backdrop";
        if (backing) {
          const Picture& picture = pictures.Of(backing->path);
          int px = std::clamp(static_cast<int>((x + probe.dx - face.left) / (face.right - face.left) * picture.data.width), 0,
                              picture.data.width - 1);
          int py = std::clamp(static_cast<int>((y + probe.dy - face.top) / (face.bottom - face.top) * picture.data.height), 0,
                              picture.data.height - 1);
          // A picture turned half round (a band along the foot made of the one along the
          // top) shows its pixels the other way up and round.
          if (std::fabs(std::fabs(backing->transform.rotation.z) - 3.14159265f) < 0.01f) {
            px = picture.data.width - 1 - px;
            py = picture.data.height - 1 - py;
          }
          const size_t at = static_cast<size_t>((py * picture.data.width + px) * 4);
          float shown = backing->transform.alpha;
          for (const ThemeFx& fx : backing->fxs) {
            if (fx.target == static_cast<int32_t>(FxTarget::kAlpha) && shown <= 0.001f)
              shown = std::max(fx.start, fx.end);
          }
          const float cover = std::clamp(picture.data.rgba[at + 3] / 255.0f * shown, 0.0f, 1.0f);
          for (int i = 0; i < 3; ++i) {
            const float lit = std::min(1.0f, picture.data.rgba[at + static_cast<size_t>(i)] / 255.0f *
                                                 backing->transform.colour[i] * rule.pictureLight);
            behind[i] = lit * cover + groundBehind[i] * (1.0f - cover);
          }
          on = "picture '" + Narrow(backing->id) + "'";
        } else if (!rule.backdropBehind) {
          continue;  // over the boards: what is behind is the play, not the document's
        }
        float drawn[3];
        for (int i = 0; i < 3; ++i)
          drawn[i] = alpha * std::min(1.0f, colour[i] + kTextAmbient) + (1.0f - alpha) * behind[i];
        const float ratio = Ratio(Luminance(drawn), Luminance(behind));
        if (ratio >= worst) continue;
        worst = ratio;
        worstText = on + " (" + (state.trigger.empty() ? std::string("at rest") : Narrow(state.trigger)) + ", alpha " +
                    OneDecimal(100.0f * alpha) + "%)";
      }
    }
    if (worst >= needed) return;
    faults.push_back(what + " '" + Narrow(element.id) + "' reads at " + OneDecimal(worst) + ":1 on " + worstText +
                     ": under " + OneDecimal(needed) + ":1");
  };
  for (const auto& text : theme.Texts()) {
    if (EverShown(*text) && HasWords(*text) && !IconStandsIn(text->images)) measure("text", *text, text->size, false);
  }
  for (const auto& element : theme.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list || !EverShown(*list) || IconStandsIn(list->images)) continue;
    const std::string id = Folded(list->id);
    if (std::find(rule.unfilledLists.begin(), rule.unfilledLists.end(), id) != rule.unfilledLists.end()) continue;
    measure("list", *list, list->size, cursorRows.count(list) > 0);
  }
  return faults;
}

std::vector<std::string> CheckJoinedBands(const DocumentCheck& check, const std::string& name) {
  std::vector<std::string> faults;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) return faults;
  const float width = kCheckAspect * kMenuSpaceHeight;
  constexpr float kOnePixel = 2.0f;  // menu units
  Pictures pictures(check.folder);
  struct Band {
    const ThemeImage* image;
    Placed at;
  };
  std::vector<Band> bands;
  for (const auto& image : theme.Images()) {
    if (!EverShown(*image) || image->path.empty() || image->image.width <= 0) continue;
    const Picture& picture = pictures.Of(image->path);
    if (!picture.ok) continue;
    bands.push_back(
        {image.get(), PlacePicture(*image, image->image, picture, AnchorXOf(*image, width), AnchorYOf(*image))});
  }
  for (size_t i = 0; i < bands.size(); ++i) {
    for (size_t k = i + 1; k < bands.size(); ++k) {
      const Band& a = bands[i];
      const Band& b = bands[k];
      if (!SameName(a.image->path, b.image->path)) continue;
      // One under the other, meeting or overlapping, and side by side across.
      const bool meet = a.at.top <= b.at.bottom + kOnePixel && b.at.top <= a.at.bottom + kOnePixel;
      const bool across = a.at.faceLeft < b.at.faceRight && b.at.faceLeft < a.at.faceRight;
      const bool stacked = std::min(a.at.bottom, b.at.bottom) - std::max(a.at.top, b.at.top) <
                           0.5f * std::min(a.at.bottom - a.at.top, b.at.bottom - b.at.top);
      if (!meet || !across || !stacked) continue;
      const float off = std::max(std::fabs(a.at.faceLeft - b.at.faceLeft), std::fabs(a.at.faceRight - b.at.faceRight));
      if (off <= kOnePixel) continue;
      faults.push_back("pictures '" + Narrow(a.image->id) + "' and '" + Narrow(b.image->id) +
                       "' join into one backing but their edges stand " + OneDecimal(off / 2.0f) + " px apart");
    }
  }
  return faults;
}

bool ReadScreenManifest(const std::string& path, std::vector<ManifestRow>* rows, std::vector<std::string>* errors) {
  std::ifstream in(path);
  if (!in) {
    errors->push_back("cannot open " + path);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ManifestRow row;
    row.line = number;
    fields >> row.document >> row.kind >> row.id >> row.event;
    const bool wantsId = row.kind == "list" || row.kind == "text" || row.kind == "image" || row.kind == "event";
    const bool ok = (row.kind == "document" && row.id.empty()) || (wantsId && !row.id.empty() &&
                                                                    (row.kind == "event") == !row.event.empty());
    if (!ok) {
      errors->push_back("manifest line " + std::to_string(number) + " is malformed: " + line);
      continue;
    }
    rows->push_back(row);
  }
  return errors->empty();
}

std::vector<std::string> CheckThemeDocument(const DocumentCheck& check, const std::string& name,
                                            const std::vector<ManifestRow>& manifest) {
  std::vector<std::string> faults;
  const std::string path = check.folder + name + ".ini";
  CheckTags(path, &faults);

  const size_t logBefore = check.logLines ? check.logLines().size() : 0;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) faults.push_back("the theme reader does not load it");
  if (check.logLines) {
    const std::vector<std::string> lines = check.logLines();
    for (size_t i = logBefore; i < lines.size(); ++i) {
      for (const char* mark : kFaultLogMarks) {
        if (lines[i].find(mark) != std::string::npos) {
          faults.push_back("log: " + lines[i]);
          break;
        }
      }
    }
  }

  std::vector<FxRef> fxs;
  std::vector<const ThemeImage*> images;
  std::vector<std::u16string> fonts;
  CollectAll(theme, &fxs, &images, &fonts);

  for (const FxRef& ref : fxs) {
    if (!ref.fx->trigger.empty() && ref.fx->id.empty()) {
      faults.push_back("fx triggered by '" + Narrow(ref.fx->trigger) + "' in" + (ref.holder.empty() ? "" : " ") +
                       ref.holder + " has no id, so no event reaches it");
    }
  }
  for (const ThemeImage* image : images) {
    for (const OptionalText& p : image->paths) {
      if (p.set && !p.text.empty() && !FileExists(check.folder, p.text)) {
        faults.push_back("missing picture " + Narrow(p.text));
      }
    }
  }
  for (const auto& background : theme.Backgrounds()) {
    if (!background->path.empty() && !FileExists(check.folder, background->path)) {
      faults.push_back("missing background picture " + Narrow(background->path));
    }
  }
  std::set<std::u16string> checkedFonts;
  for (const std::u16string& font : fonts) {
    if (!checkedFonts.insert(font).second) continue;
    if (!FontComplete(check.fontsFolder, font)) faults.push_back("missing or incomplete font " + Narrow(font));
  }

  std::map<std::string, int> ids;
  for (const auto& image : theme.Images()) {
    if (!image->id.empty()) ++ids["image '" + Folded(image->id) + "'"];
  }
  for (const auto& text : theme.Texts()) {
    if (!text->id.empty()) ++ids["text '" + Folded(text->id) + "' (" + TextRole(*text) + ")"];
  }
  for (const auto& list : theme.Lists()) {
    if (!list->id.empty()) ++ids["list '" + Folded(list->id) + "'"];
  }
  for (const auto& [what, count] : ids) {
    if (count > 1) faults.push_back("duplicate id: " + std::to_string(count) + " of " + what);
  }

  for (const ManifestRow& row : manifest) {
    if (row.document != name) continue;
    bool met = false;
    if (row.kind == "document") {
      met = !theme.Empty();
    } else if (row.kind == "list") {
      for (const auto& list : theme.Lists()) met = met || SameName(row.id, list->id);
    } else if (row.kind == "text") {
      for (const auto& text : theme.Texts()) met = met || (text->dynamic && SameName(row.id, text->id));
    } else if (row.kind == "image") {
      for (const auto& image : theme.Images()) {
        met = met || (image->dynamic && SameName(row.id, image->id) && !image->path.empty());
      }
    } else if (row.kind == "event") {
      met = AnyFxAnswers(fxs, row.id, row.event);
    }
    if (!met) {
      faults.push_back("manifest line " + std::to_string(row.line) + ": no " + row.kind + " '" + row.id + "'" +
                       (row.event.empty() ? "" : " answering '" + row.event + "'"));
    }
  }
  return faults;
}

std::vector<std::string> CheckPanelsBehindLists(const DocumentCheck& check, const std::string& name) {
  std::vector<std::string> faults;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) return faults;
  for (const auto& image : theme.Images()) {
    // A picture hidden at rest and shown on an event is a box over the screen (a form
    // the player opens): it covers the screen's lists on purpose while it shows.
    if (image->transform.alpha <= 0.001f) continue;
    // The picture's own size: a unit quad two menu units a pixel, times its scale.
    const float halfWidth = static_cast<float>(image->image.width) * std::abs(image->transform.scale.x);
    const float halfHeight = static_cast<float>(image->image.height) * std::abs(image->transform.scale.y);
    if (halfWidth <= 0.0f || halfHeight <= 0.0f) continue;
    const MenuPoint centre = Anchor(*image);
    const float imageDepth = image->transform.position.z;
    struct Covered {
      const ThemeList* list;
      int32_t rows;
    };
    std::vector<Covered> hidden;
    bool carriesAList = false;
    for (const auto& element : theme.Lists()) {
      const auto* list = dynamic_cast<const ThemeList*>(element.get());
      if (!list) continue;
      int32_t rows = 0;
      for (const MenuPoint& p : RowPoints(*list)) {
        rows += std::abs(p.x - centre.x) <= halfWidth && std::abs(p.y - centre.y) <= halfHeight;
      }
      if (rows == 0) continue;
      // At one depth the list is drawn nearer (the depths are spread after the pictures).
      if (list->transform.position.z < imageDepth) carriesAList = true;
      else if (list->transform.position.z > imageDepth) hidden.push_back({list, rows});
    }
    // A box of its own over the screen (a form, a browser) carries its rows in front
    // of it and covers the screen's lists on purpose; a picture with no list in front
    // of it is a backing, and every list it covers is one it hides.
    if (carriesAList) continue;
    for (const Covered& c : hidden) {
      char depths[128];
      std::snprintf(depths, sizeof depths, "' (depth %g) is drawn in front of list '%s' (depth %g) over %d of its rows",
                    imageDepth, Narrow(c.list->id).c_str(), c.list->transform.position.z, c.rows);
      faults.push_back("picture '" + Narrow(image->id) + depths + ": a backing belongs behind its list");
    }
  }
  return faults;
}

namespace {

// A picture's decoration: the ink it adds to its plain twin, or its own ink, as a mask
// over its pixels; and how far that ink reaches from the picture's middle.
struct Decoration {
  int width = 0, height = 0;
  std::vector<uint8_t> inked;  // width * height, top row first
  float reach = 0.0f;          // pixels from the middle to the farthest inked one
  bool any = false;
};

// A pixel's light as it stands over black: its luminance times its opacity (0..255).
float LightOverBlack(const platform::gfx::ImageData& image, size_t pixel) {
  const uint8_t* p = &image.rgba[pixel * 4];
  return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) * static_cast<float>(p[3]) / 255.0f;
}

class Decorations {
 public:
  Decorations(std::string folder, std::string plainFolder)
      : folder_(std::move(folder)), plainFolder_(std::move(plainFolder)) {}
  const Decoration& Of(std::u16string_view relative) {
    const auto found = cache_.find(std::u16string(relative));
    if (found != cache_.end()) return found->second;
    Decoration& d = cache_[std::u16string(relative)];
    platform::gfx::ImageData dressed, plain;
    std::string path = Narrow(relative);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (relative.empty() || !platform::gfx::DecodeImageFile(folder_ + path, dressed) || dressed.width <= 0) return d;
    const bool twin = !plainFolder_.empty() && platform::gfx::DecodeImageFile(plainFolder_ + path, plain) &&
                      plain.width == dressed.width && plain.height == dressed.height;
    d.width = dressed.width;
    d.height = dressed.height;
    d.inked.assign(static_cast<size_t>(d.width) * static_cast<size_t>(d.height), 0);
    // What a season paints over a picture it shares with the default theme is lighter
    // than the picture was (snow, ice, a web, a light); its own colours for the panels
    // and bands are as dark or darker, and are not decorations.
    constexpr float kLighter = 32.0f;
    constexpr uint8_t kInk = 96;
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(d.width) + static_cast<size_t>(x);
        const bool ink = twin ? LightOverBlack(dressed, at) - LightOverBlack(plain, at) >= kLighter
                              : dressed.rgba[at * 4 + 3] >= kInk;
        if (!ink) continue;
        d.inked[at] = 1;
        d.any = true;
        d.reach = std::max(d.reach, std::hypot(x + 0.5f - d.width / 2.0f, y + 0.5f - d.height / 2.0f));
      }
    }
    return d;
  }

 private:
  std::string folder_, plainFolder_;
  std::map<std::u16string, Decoration> cache_;
};

// The share of a glyph picture's height above its ink and the share down to its ink's
// foot, for the characters of a text (alpha of at least half counts as ink).
class GlyphInk {
 public:
  explicit GlyphInk(std::string fontsFolder) : folder_(std::move(fontsFolder)) {}
  // false when none of the characters has ink.
  bool Span(std::u16string_view font, std::u16string_view text, float* top, float* bottom) {
    *top = 1.0f;
    *bottom = 0.0f;
    for (char16_t c : text) {
      if (c < 33 || c > 255) continue;
      const auto [t, b] = Of(font, c);
      if (t >= b) continue;
      *top = std::min(*top, t);
      *bottom = std::max(*bottom, b);
    }
    return *top < *bottom;
  }

 private:
  std::pair<float, float> Of(std::u16string_view font, char16_t c) {
    const std::u16string key = std::u16string(font) + u"/" + c;
    const auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    std::pair<float, float>& span = cache_[key];
    span = {1.0f, 0.0f};
    platform::gfx::ImageData glyph;
    if (!platform::gfx::DecodeImageFile(folder_ + Narrow(font) + "/" + std::to_string(int(c)) + ".png", glyph) ||
        glyph.height <= 0)
      return span;
    const auto [first, last] = InkedRows(glyph);
    if (first >= 0)
      span = {static_cast<float>(first) / static_cast<float>(glyph.height),
              static_cast<float>(last + 1) / static_cast<float>(glyph.height)};
    return span;
  }

  std::string folder_;
  std::map<std::u16string, std::pair<float, float>> cache_;
};

// A box on the screen, in pixels from its top left corner.
struct PixelBox {
  float left, right, top, bottom;
};

// One row of letters a player reads.
struct TextRow {
  std::string described;
  PixelBox box;
  float z;
  const ThemeElement* element;
};

// A picture turned half round (a band under the legend, the title band's twin) is
// its picture upside down; one turned otherwise, or turning, sweeps a disc.
bool UpsideDown(const ThemeElement& element) {
  return std::fabs(std::fabs(element.transform.rotation.z) - std::numbers::pi_v<float>) < 0.01f;
}
std::u16string Folded16(std::u16string_view text) { return ToWide(Folded(text)); }

bool RotatesOrTurns(const ThemeElement& element) {
  if (element.transform.rotation.z != 0.0f && !UpsideDown(element)) return true;
  for (const ThemeFx& fx : element.fxs)
    if (fx.target == static_cast<int32_t>(FxTarget::kRotateZ)) return true;
  return false;
}

// Whether the screen's state ever shows both elements at once. A state is an element
// whose rows (or itself, without rows) are made active: an element hides in a step
// whose "active_on" sets its alpha to nothing, shows only in the steps whose
// "active_on" raises an alpha that is nothing at rest, and is as at rest otherwise (a
// bare "active_off" that hides it hides it at rest).
bool ShownTogether(const ThemeElement& a, const ThemeElement& b) {
  // Each state's steps: "" for at rest, else the row's sub id.
  std::map<std::u16string, std::set<std::u16string>> steps;
  for (const ThemeElement* e : {&a, &b}) {
    for (const ThemeFx& fx : e->fxs) {
      if (fx.target != static_cast<int32_t>(FxTarget::kAlpha) || fx.id.empty() || SameName(fx.id, e->id)) continue;
      if (!SameName(fx.trigger, u"active_on") && !SameName(fx.trigger, u"active_off")) continue;
      steps[Folded16(fx.id)].insert(u"");
      if (SameName(fx.trigger, u"active_on")) steps[Folded16(fx.id)].insert(fx.subId.empty() ? u"*" : fx.subId);
    }
  }
  auto shownIn = [](const ThemeElement& e, const std::u16string& state, const std::u16string& step) {
    bool shown = e.transform.alpha > 0.001f;
    for (const ThemeFx& fx : e.fxs) {
      if (fx.target != static_cast<int32_t>(FxTarget::kAlpha) || Folded16(fx.id) != state) continue;
      const bool on = SameName(fx.trigger, u"active_on");
      if (!on && !SameName(fx.trigger, u"active_off")) continue;
      const std::u16string fxStep = fx.subId.empty() ? u"*" : fx.subId;
      if (on && step == fxStep) return fx.end > 0.001f;
      if (!on && step.empty() && fx.subId.empty()) shown = fx.end > 0.001f;
    }
    return shown;
  };
  for (auto& [state, all] : steps) {
    // A state kept in rows always has one of them active (the step a box is at).
    if (all.size() > 1 && !all.count(u"*")) all.erase(u"");
    bool together = false;
    for (const std::u16string& step : all) together = together || (shownIn(a, state, step) && shownIn(b, state, step));
    if (!together) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> CheckDecorationsClearOfText(const DocumentCheck& check, const std::string& name,
                                                     const DecorationRule& rule, const std::vector<PlaceTexts>& places,
                                                     const LanguageText& language) {
  std::vector<std::string> faults;
  graphics::SceneContext& context = *check.context;
  const int savedWidth = context.screenWidth ? *context.screenWidth : 0;
  const int savedHeight = context.screenHeight ? *context.screenHeight : 0;
  if (!context.screenWidth || !context.screenHeight) return faults;
  MenuTheme theme(check.context);
  if (!theme.Load(ToWide(check.folder), ToWide(name))) return faults;
  std::vector<std::unique_ptr<MenuTheme>> under;
  for (const std::string& document : rule.underDocuments) {
    auto t = std::make_unique<MenuTheme>(check.context);
    if (t->Load(ToWide(check.folder), ToWide(document))) under.push_back(std::move(t));
  }
  Decorations decorations(check.folder, rule.plainFolder);
  GlyphInk ink(check.fontsFolder);
  const graphics::FontManager& fonts = context.fonts;
  constexpr int32_t kHeight = 720;
  // The letters that reach highest and lowest, for a text not known.
  const std::u16string kTallest = u"\u00c9Hgjy";
  std::set<std::string> reported;

  for (const float aspect : rule.aspects) {
    const int width = static_cast<int>(std::lround(aspect * kHeight));
    *context.screenWidth = width;
    *context.screenHeight = kHeight;
    const float menuWidth = aspect * kMenuSpaceHeight;
    // A point of the menu plane (x right of the middle, y up from it) at depth z, in
    // pixels from the screen's top left.
    auto project = [&](float x, float y, float z, float* px, float* py) {
      const float s = graphics::MenuPixelsPerUnit(z, kHeight);
      *px = static_cast<float>(width) / 2.0f + x * s;
      *py = static_cast<float>(kHeight) / 2.0f - y * s;
    };
    auto anchor = [&](const ThemeElement& e, float* x, float* y) {
      *x = menuWidth * (e.screenPos.x - 0.5f) + e.transform.position.x;
      *y = e.transform.position.y - (e.screenPos.y - 0.5f) * kMenuSpaceHeight;
    };

    // The rows of letters, with the texts each may show.
    std::vector<TextRow> rows;
    auto addRow = [&](const std::string& described, const ThemeElement& element, float x, float y, float size,
                      const std::u16string& font, float justification, float across, std::u16string_view letters) {
      const graphics::BitmapFont* f = fonts.FindFont(font);
      if (!f) return;
      float top = 0.0f, bottom = 0.0f;
      if (!ink.Span(font, letters, &top, &bottom) && !ink.Span(font, kTallest, &top, &bottom)) return;
      const float half = graphics::FontManager::LineHeight(size) * std::fabs(element.transform.scale.y) / 2.0f;
      const float left = x - justification * across;
      const float z = element.transform.position.z;
      PixelBox box{};
      project(left, y + half - 2.0f * half * top, z, &box.left, &box.top);
      project(left + across, y + half - 2.0f * half * bottom, z, &box.right, &box.bottom);
      rows.push_back({described, box, z, &element});
    };
    auto widthOf = [&](const ThemeElement& element, const std::u16string& font, float size,
                       std::u16string_view text) {
      const graphics::BitmapFont* f = fonts.FindFont(font);
      return f ? graphics::FontManager::MeasureText(*f, text, size) * WidestScale(element) : 0.0f;
    };
    for (const auto& text : theme.Texts()) {
      if (!EverShown(*text) || !HasWords(*text) || IconStandsIn(text->images)) continue;
      if (text->dynamic && std::find(rule.unfilled.begin(), rule.unfilled.end(), Folded(text->id)) != rule.unfilled.end())
        continue;
      std::vector<std::pair<int, std::u16string>> shown;
      if (text->dynamic) {
        shown = PlacedTexts(places, name, text->id, language);
      } else {
        for (int l = 0; l < 4; ++l) {
          const OptionalText& caption = text->texts[static_cast<size_t>(l)].set ? text->texts[static_cast<size_t>(l)]
                                                                                  : text->texts[0];
          if (caption.set && !caption.text.empty()) shown.push_back({l, caption.text});
        }
      }
      float x = 0.0f, y = 0.0f;
      anchor(*text, &x, &y);
      const float j = text->transform.justification.x;
      if (shown.empty()) {
        // A screen's own text: as wide as it may be drawn, a dozen letters without a max_length.
        const graphics::BitmapFont* f = fonts.FindFont(text->font);
        const int32_t letters = text->maxLength > 0 ? text->maxLength : static_cast<int32_t>(kTypicalLetters.size());
        const float across = f ? TypicalWidth(*f, text->size, letters) * WidestScale(*text) : 0.0f;
        addRow("text '" + Narrow(text->id) + "'", *text, x, y, text->size, text->font, j, across, kTallest);
        continue;
      }
      for (const auto& [l, words] : shown) {
        const std::u16string_view drawn =
            text->maxLength > 0 ? std::u16string_view(words).substr(0, static_cast<size_t>(text->maxLength))
                                : std::u16string_view(words);
        const float across = widthOf(*text, text->font, text->size, drawn);
        addRow("text '" + Narrow(text->id) + "' (" + kLanguageNames[l] + ") \"" + Narrow(words) + "\"", *text, x, y,
               text->size, text->font, j, across, words);
      }
    }
    for (const auto& element : theme.Lists()) {
      const auto* list = dynamic_cast<const ThemeList*>(element.get());
      if (!list || !EverShown(*list) || list->horizontal || IconStandsIn(list->images)) continue;
      if (std::find(rule.unfilled.begin(), rule.unfilled.end(), Folded(list->id)) != rule.unfilled.end()) continue;
      std::vector<std::pair<int, std::u16string>> shown = PlacedTexts(places, name, list->id, language);
      float x = 0.0f, y = 0.0f;
      anchor(*list, &x, &y);
      const float j = list->transform.justification.x;
      if (shown.empty()) {
        // A screen's rows: as many letters as max_length allows; without one, a left
        // column as wide as its room, others a dozen.
        size_t letters = kTypicalLetters.size();
        if (list->maxLength > 0) {
          letters = static_cast<size_t>(list->maxLength);
        } else if (j == 0.0f) {
          const float n = widthOf(*list, list->font, list->size, u"n");
          const float room = ColumnRoomOf(theme, *list, aspect, WidestScale(*list));
          letters = n > 0.0f ? static_cast<size_t>(std::clamp(room / n, 0.0f, 400.0f)) : 0;
        }
        shown.push_back({-1, std::u16string(letters, u'n')});
      }
      const int32_t count = std::clamp(list->viewCount, 1, 100);
      const float alignOffset = static_cast<float>(count - 1) * list->leading * list->listAlign;
      for (int32_t k = 0; k < count; ++k) {
        const float rowY = y - static_cast<float>(k) * list->leading + alignOffset;
        for (const auto& [l, words] : shown) {
          const std::string described = "list '" + Narrow(list->id) + "' row " + std::to_string(k) +
                                        (l >= 0 ? std::string(" (") + kLanguageNames[l] + ") \"" + Narrow(words) + "\""
                                                : std::string());
          addRow(described, *list, x, rowY, list->size, list->font, j,
                 widthOf(*list, list->font, list->size, words), l >= 0 ? std::u16string_view(words) : kTallest);
        }
      }
    }

    // Each decoration's inked pixels, as the camera shows them, against the rows in
    // front of it.
    const float gap = rule.minGapPixels;
    auto measure = [&](const ThemeImage& image, const std::string& where) {
      if (!EverShown(image) || image.selector || image.scrollbar || image.image.width <= 0) return;
      if (where.empty() && std::find(rule.shownAlone.begin(), rule.shownAlone.end(), Folded(image.id)) != rule.shownAlone.end())
        return;
      const Decoration& d = decorations.Of(image.path);
      if (!d.any) return;
      float cx = 0.0f, cy = 0.0f;
      anchor(image, &cx, &cy);
      const float z = image.transform.position.z;
      const float s = graphics::MenuPixelsPerUnit(z, kHeight);
      float mx = 0.0f, my = 0.0f;
      project(cx, cy, z, &mx, &my);
      const float halfW = static_cast<float>(image.image.width) * std::fabs(image.transform.scale.x) * s;
      const float halfH = static_cast<float>(image.image.height) * std::fabs(image.transform.scale.y) * s;
      const float perPixelX = 2.0f * halfW / static_cast<float>(d.width);
      const float perPixelY = 2.0f * halfH / static_cast<float>(d.height);
      const bool turns = RotatesOrTurns(image), flipped = UpsideDown(image);
      for (const TextRow& row : rows) {
        if (row.z >= z) continue;  // a picture in front hides the text instead
        if (!ShownTogether(image, *row.element)) continue;
        const std::string key = where + Narrow(image.id) + "|" + row.described;
        if (reported.count(key)) continue;
        const PixelBox b{row.box.left - gap, row.box.right + gap, row.box.top - gap, row.box.bottom + gap};
        float over = -1.0f, atX = 0.0f, atY = 0.0f;
        int pictureX = -1, pictureY = -1;
        if (turns) {
          // The disc the turning ink sweeps.
          const float r = d.reach * std::max(perPixelX, perPixelY);
          const float nx = std::clamp(mx, b.left, b.right), ny = std::clamp(my, b.top, b.bottom);
          if (std::hypot(nx - mx, ny - my) < r) over = 0.0f, atX = nx, atY = ny;
        } else {
          const int x0 = std::max(0, static_cast<int>((b.left - (mx - halfW)) / perPixelX));
          const int x1 = std::min(d.width - 1, static_cast<int>((b.right - (mx - halfW)) / perPixelX));
          const int y0 = std::max(0, static_cast<int>((b.top - (my - halfH)) / perPixelY));
          const int y1 = std::min(d.height - 1, static_cast<int>((b.bottom - (my - halfH)) / perPixelY));
          for (int py = y0; py <= y1 && over < 0.0f; ++py) {
            for (int px = x0; px <= x1; ++px) {
              const int sx = flipped ? d.width - 1 - px : px, sy = flipped ? d.height - 1 - py : py;
              if (!d.inked[static_cast<size_t>(sy) * static_cast<size_t>(d.width) + static_cast<size_t>(sx)]) continue;
              over = 0.0f;
              pictureX = sx;
              pictureY = sy;
              atX = mx - halfW + (px + 0.5f) * perPixelX;
              atY = my - halfH + (py + 0.5f) * perPixelY;
              break;
            }
          }
        }
        if (over < 0.0f) continue;
        reported.insert(key);
        faults.push_back("the decoration of " + where + "'" + Narrow(image.id) + "' (" + Narrow(image.path) +
                         ") reaches " + row.described + " at " + OneDecimal(aspect) + ":1 (pixel " +
                         OneDecimal(atX) + ", " + OneDecimal(atY) +
                         (pictureX >= 0 ? ", its picture's " + std::to_string(pictureX) + ", " + std::to_string(pictureY)
                                        : std::string()) +
                         "; the letters span " + OneDecimal(row.box.top) +
                         " to " + OneDecimal(row.box.bottom) + " down, " + OneDecimal(row.box.left) + " to " +
                         OneDecimal(row.box.right) + " across)");
      }
    };
    for (const auto& image : theme.Images()) measure(*image, "");
    for (size_t u = 0; u < under.size(); ++u)
      for (const auto& image : under[u]->Images()) measure(*image, rule.underDocuments[u] + "'s ");
  }
  *context.screenWidth = savedWidth;
  *context.screenHeight = savedHeight;
  return faults;
}

}  // namespace theme::testing

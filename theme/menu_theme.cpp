// The menu theme container: loading with the fall-back to the default theme, the
// draw order, event broadcast, setters and depth spreading.
#include "theme/menu_theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log.h"
#include "core/text_document.h"
#include "core/utils.h"
#include "graphics/bitmap_font.h"
#include "graphics/scene_context.h"
#include "theme/element_makers.h"
#include "theme/theme_fx.h"
#include "theme/theme_list.h"

namespace theme {

namespace {

template <typename Element, typename Container>
Element* Append(Container& container, std::unique_ptr<Element> element) {
  if (!element) return nullptr;
  container.push_back(std::move(element));
  return container.back().get();
}

// Each kind that cannot be made is reported once per theme.
void ReportUnmadeKind(std::u16string_view kind, bool& reported) {
  if (reported) return;
  reported = true;
  Log(0, u"Theme Element Kind Not Available: " + std::u16string(kind));
}

}  // namespace

MenuTheme::MenuTheme(graphics::SceneContext* owner) : owner_(owner) {}

MenuTheme::~MenuTheme() {
  images_.clear();
  texts_.clear();
  lists_.clear();
  backgrounds_.clear();
  models_.clear();
}

ThemeImage* MenuTheme::AddImage() { return Append(images_, std::make_unique<ThemeImage>()); }
ThemeText* MenuTheme::AddText() { return Append(texts_, std::make_unique<ThemeText>()); }
ThemeBackground* MenuTheme::AddBackground() { return Append(backgrounds_, std::make_unique<ThemeBackground>()); }
ThemeElement* MenuTheme::AddList() { return Append(lists_, MakeThemeList()); }
ThemeElement* MenuTheme::AddModel() { return Append(models_, MakeThemeModel()); }

bool MenuTheme::Empty() const {
  return images_.empty() && texts_.empty() && backgrounds_.empty() && lists_.empty() && models_.empty();
}

bool MenuTheme::Load(std::u16string_view folder, std::u16string_view name) {
  folder_ = std::u16string(folder);
  const std::u16string path = JoinThemePath(folder, std::u16string(name) + u".ini");
  Log(0, u"Loading Theme Data " + path);
  TextDocument document;
  if (!LoadBounded(document, path)) {
    Log(0, u"Could NOT open Theme " + path + u" ... Loading Default");
    folder_ = std::u16string(kDefaultDynamicFolder);
    const std::u16string fallback = JoinThemePath(kDefaultDynamicFolder, std::u16string(name) + u".ini");
    if (!LoadBounded(document, fallback)) {
      Log(0, u"Could NOT open Theme " + fallback + u" ... No Theme Loaded For This Menu!");
      return false;
    }
  }
  ReadDocument(document);
  ResetElements();
  SpreadDepths();
  document.Free();
  return true;
}

bool MenuTheme::LoadBounded(TextDocument& document, const std::u16string& path) {
  if (!document.Load(path)) return false;
  // Each element costs kilobytes once made: a document of a few megabytes naming
  // hundreds of thousands of them would take gigabytes. No screen needs more than a
  // few dozen, so a document beyond the bound is refused whole before any is made.
  const int64_t elements = document.CountTags(
      {u"image", u"text", u"background", u"list", u"model", u"fx"}, kMaxDocumentElements + 1);
  if (elements > kMaxDocumentElements) {
    Log(0, u"Theme document has over " + ToWide(std::to_string(kMaxDocumentElements)) +
               u" elements, not loaded: " + path);
    document.Free();
    return false;
  }
  return true;
}

bool MenuTheme::ReadDocument(TextDocument& document) {
  bool listReported = false, modelReported = false;
  while (document.cursor < document.count) {
    const std::u16string tag = document.NextTag();
    if (SameName(u"background", tag)) {
      AddBackground()->Parse(document, owner_, folder_);
    } else if (SameName(u"model", tag)) {
      if (ThemeElement* model = AddModel()) {
        model->Parse(document, owner_, folder_);
      } else {
        ReportUnmadeKind(u"model", modelReported);
        SkipBlock(document, u"model");
      }
    } else if (SameName(u"image", tag)) {
      AddImage()->Parse(document, owner_, folder_);
    } else if (SameName(u"text", tag)) {
      AddText()->Parse(document, owner_, folder_);
    } else if (SameName(u"list", tag)) {
      if (ThemeElement* list = AddList()) {
        list->Parse(document, owner_, folder_);
      } else {
        ReportUnmadeKind(u"list", listReported);
        SkipBlock(document, u"list");
      }
    }
  }
  return true;
}

bool MenuTheme::Render(const graphics::Transform* parent) {
  for (auto& background : backgrounds_) background->Draw();
  for (auto& model : models_) model->Render(parent);
  for (auto& image : images_) image->Draw(parent, 0);
  for (auto& list : lists_) list->Render(parent);
  for (auto& text : texts_) {
    if (text->squeeze) text->room = TextRoom(*text);
    text->Draw(parent, nullptr);
  }
  return true;
}

namespace {

// An element's extent on the menu plane: x from the screen's left, y down from its top.
struct Extent {
  float left, right, top, bottom;
};

float AnchorX(const ThemeElement& e, float width) { return width * e.screenPos.x + e.transform.position.x; }
float AnchorY(const ThemeElement& e) { return e.screenPos.y * kMenuSpaceHeight - e.transform.position.y; }

// How far a line's letters reach above and below its middle, as a share of its line
// height: the glyph pictures leave room above the capitals and below the descenders,
// so two lines a little less than a line apart do not touch.
constexpr float kInkHalfHeight = 0.3f;

// A text's letters (or the icon that stands in for them) as they stand now.
Extent TextExtent(const ThemeText& text, float width, const graphics::BitmapFont* font) {
  const float x = AnchorX(text, width), y = AnchorY(text);
  for (const auto& image : text.images) {
    if (!image->genericReplacer) continue;
    const float half =
        static_cast<float>(image->image.width) * std::fabs(image->transform.scale.x * text.transform.scale.x);
    const float halfHigh =
        static_cast<float>(image->image.height) * std::fabs(image->transform.scale.y * text.transform.scale.y);
    return {x - half, x + half, y - halfHigh, y + halfHigh};
  }
  const float drawn = font ? graphics::FontManager::MeasureText(*font, text.text, text.size) *
                                 std::fabs(text.transform.scale.x)
                           : 0.0f;
  const float left = x - text.transform.justification.x * drawn;
  const float half = graphics::FontManager::LineHeight(text.size) * std::fabs(text.transform.scale.y) * kInkHalfHeight;
  return {left, left + drawn, y - half, y + half};
}

}  // namespace

float MenuTheme::TextRoom(const ThemeText& text, float aspect) const {
  if (aspect <= 0.0f) aspect = text.WindowAspect();
  if (aspect <= 0.0f) aspect = 16.0f / 9.0f;
  const float width = aspect * kMenuSpaceHeight;
  const graphics::BitmapFont* font = owner_ ? owner_->fonts.FindFont(text.font) : nullptr;
  const float x = AnchorX(text, width);
  const float half = graphics::FontManager::LineHeight(text.size) * std::fabs(text.transform.scale.y) * kInkHalfHeight;
  const float top = AnchorY(text) - half, bottom = AnchorY(text) + half;
  const float gap = font ? graphics::FontManager::MeasureText(*font, u" ", text.size) : 0.0f;
  float rightEdge = width, leftEdge = 0.0f;  // the nearest neighbours' near sides
  // A box's picture between the text and an element behind it hides that element
  // wherever the picture covers it (a form over a screen's columns).
  const float y = AnchorY(text), z = text.transform.position.z;
  auto hidden = [&](float at, float behind) {
    for (const auto& image : images_) {
      const float iz = image->transform.position.z;
      if (iz <= z || iz >= behind) continue;
      const float halfWidth = static_cast<float>(image->image.width) * std::fabs(image->transform.scale.x);
      const float halfHeight = static_cast<float>(image->image.height) * std::fabs(image->transform.scale.y);
      if (std::fabs(AnchorX(*image, width) - at) <= halfWidth && std::fabs(AnchorY(*image) - y) <= halfHeight)
        return true;
    }
    return false;
  };
  auto consider = [&](const Extent& e, float otherZ) {
    if (e.bottom <= top || e.top >= bottom) return;
    if (hidden(e.left >= x ? e.left : e.right, otherZ)) return;
    if (e.left >= x) rightEdge = std::min(rightEdge, e.left - gap);
    else if (e.right <= x) leftEdge = std::max(leftEdge, e.right + gap);
  };
  for (const auto& other : texts_) {
    if (other.get() == &text || other->transform.alpha <= 0.001f) continue;
    // Two texts at one anchor are one hint's icon and its words.
    if (AnchorX(*other, width) == x && AnchorY(*other) == AnchorY(text)) continue;
    consider(TextExtent(*other, width, owner_ ? owner_->fonts.FindFont(other->font) : nullptr),
             other->transform.position.z);
  }
  for (const auto& element : lists_) {
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    if (!list || list->horizontal || list->transform.alpha <= 0.001f) continue;
    const float lx = AnchorX(*list, width), ly = AnchorY(*list);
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
  float room = j == 0.0f   ? rightEdge - x
               : j == 1.0f ? x - leftEdge
                           : 2.0f * std::min(rightEdge - x, x - leftEdge);
  if (text.fitWidth > 0.0f) room = std::min(room, text.fitWidth);
  return std::max(0.0f, room);
}

bool MenuTheme::TriggerEvent(std::string_view elementId, std::string_view row, std::string_view event) {
  for (auto& image : images_) image->TriggerFxBySubId(elementId, row, event);
  for (auto& model : models_) model->TriggerFxBySubId(elementId, row, event);
  for (auto& text : texts_) text->TriggerFxBySubId(elementId, row, event);
  for (auto& list : lists_) list->TriggerFxBySubId(elementId, row, event);
  return true;
}

bool MenuTheme::ControlVideo(int32_t command) {
  for (auto& background : backgrounds_) {
    if (background->video) background->ControlVideo(command);
  }
  return true;
}

bool MenuTheme::SetListItems(const MenuListEntry* entries, const int32_t* selected, int32_t count,
                             std::string_view listId) {
  for (auto& list : lists_) {
    if (SameName(listId, list->id)) list->SetItems(entries, selected, count);
  }
  return true;
}

bool MenuTheme::SetText(std::string_view textId, std::u16string_view text) {
  for (auto& element : texts_) {
    // Screens set their texts every frame; an unchanged one is left as it is, and a
    // changed one reuses the element's storage.
    if (element->dynamic && SameName(textId, element->id) && element->text != text) element->text.assign(text);
  }
  return true;
}

bool MenuTheme::ListColumn(std::string_view listId, const ThemeList** found, const graphics::BitmapFont** fontOut,
                           float* roomOut) const {
  const ThemeList* list = nullptr;
  for (const auto& element : lists_) {
    if (!SameName(listId, element->id)) continue;
    list = dynamic_cast<const ThemeList*>(element.get());
    break;
  }
  if (!list || !owner_) return false;
  const graphics::BitmapFont* font = owner_->fonts.FindFont(list->font);
  const float aspect = list->WindowAspect();
  if (!font || aspect <= 0.0f) return false;
  *found = list;
  *fontOut = font;
  *roomOut = 3.0e38f;
  if (list->horizontal || list->transform.justification.x != 0.0f) return true;

  // Menu space is kMenuSpaceHeight high and aspect times that wide; the anchors are
  // fractions of it. A list's rows run down from its anchor, leading apart.
  const float width = aspect * kMenuSpaceHeight;
  auto left = [&](const ThemeElement& e) { return width * e.screenPos.x + e.transform.position.x; };
  auto rowsSpan = [](const ThemeList& l) {
    const float top = l.screenPos.y * kMenuSpaceHeight - l.transform.position.y;
    return std::pair<float, float>(top, top + static_cast<float>(std::max(l.viewCount, 1)) * l.leading);
  };
  const float start = left(*list);
  const auto [top, bottom] = rowsSpan(*list);
  float edge = width;
  for (const auto& element : lists_) {
    const auto* other = dynamic_cast<const ThemeList*>(element.get());
    if (!other || other == list || other->horizontal || other->transform.alpha <= 0.001f) continue;
    const float x = left(*other);
    const auto [otherTop, otherBottom] = rowsSpan(*other);
    if (x > start && x < edge && otherTop < bottom && top < otherBottom) edge = x;
  }
  // Rows that stand on a cursor bar (the list's own, or one of a list whose rows they
  // share) end at the right edge of the bar's face: letters past it stand on nothing.
  for (const auto& element : lists_) {
    const auto* other = dynamic_cast<const ThemeList*>(element.get());
    if (!other || other->horizontal) continue;
    if (other != list && (other->screenPos.y != list->screenPos.y || other->leading != list->leading)) continue;
    for (const auto& bar : other->images) {
      if (!bar->selector || bar->image.width <= 0) continue;
      const float half = static_cast<float>(bar->image.width) * std::fabs(bar->transform.scale.x);
      const float barLeft = left(*other) + bar->transform.position.x - half;
      const float faceLeft = barLeft + 2.0f * half * bar->faceFrom;
      const float faceRight = barLeft + 2.0f * half * bar->faceTo;
      if (start >= faceLeft && start < faceRight) edge = std::min(edge, faceRight);
    }
  }
  // The widest the rows are drawn: the list's scale times the largest scale its row
  // animations set (a hovered row grows).
  float grow = 1.0f;
  for (const ThemeFx& fx : list->fxs) {
    if (fx.target == static_cast<int32_t>(FxTarget::kScaleX)) grow = std::max({grow, fx.start, fx.end});
  }
  const float scale = std::fabs(list->transform.scale.x) * grow;
  if (scale <= 0.0f) return false;
  const float gap = graphics::FontManager::MeasureText(*font, u" ", list->size);
  *roomOut = std::max(0.0f, (edge - start) / scale - gap);
  return true;
}

std::u16string MenuTheme::FitListText(std::string_view listId, std::u16string_view text) const {
  const ThemeList* list = nullptr;
  const graphics::BitmapFont* font = nullptr;
  float room = 0.0f;
  if (!ListColumn(listId, &list, &font, &room)) return std::u16string(text);
  return graphics::FontManager::FitText(*font, text, list->size, room, list->maxLength, list->textCase);
}

std::u16string MenuTheme::FitListTail(std::string_view listId, std::u16string_view text) const {
  const ThemeList* list = nullptr;
  const graphics::BitmapFont* font = nullptr;
  float room = 0.0f;
  if (!ListColumn(listId, &list, &font, &room)) return std::u16string(text);
  return graphics::FontManager::FitTextEnd(*font, text, list->size, room, list->maxLength, list->textCase);
}

std::vector<std::u16string> MenuTheme::WrapListText(std::string_view listId, std::u16string_view text) const {
  const ThemeList* list = nullptr;
  const graphics::BitmapFont* font = nullptr;
  float room = 0.0f;
  if (!ListColumn(listId, &list, &font, &room)) return {std::u16string(text)};
  const size_t limit = list->maxLength > 0 ? static_cast<size_t>(list->maxLength) : text.size() + 1;
  auto fits = [&](std::u16string_view row) {
    return row.size() <= limit && graphics::FontManager::FitText(*font, row, list->size, room, 0, list->textCase) == row;
  };
  std::vector<std::u16string> rows;
  std::u16string_view rest = text;
  while (!rest.empty()) {
    if (fits(rest)) {
      rows.emplace_back(rest);
      break;
    }
    // The longest beginning that fits, then back to the last space in it.
    size_t n = 1;
    while (n < rest.size() && fits(rest.substr(0, n + 1))) ++n;
    const size_t space = rest.substr(0, n + 1).find_last_of(u' ');
    const size_t cut = space != std::u16string_view::npos && space > 0 ? space : n;
    std::u16string_view row = rest.substr(0, cut);
    while (!row.empty() && row.back() == u' ') row.remove_suffix(1);
    rows.emplace_back(row);
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
  }
  if (rows.empty()) rows.emplace_back();
  return rows;
}

std::u16string MenuTheme::GetText(std::string_view textId) const {
  for (const auto& element : texts_) {
    if (element->dynamic && SameName(textId, element->id)) return element->text;
  }
  return std::u16string();
}

bool MenuTheme::SetTextHighlight(int32_t from, int32_t to, std::string_view textId) {
  for (auto& element : texts_) {
    if (element->dynamic && SameName(textId, element->id)) {
      element->highlightFrom = from;
      element->highlightTo = to;
    }
  }
  return true;
}

bool MenuTheme::SetImageTexture(std::shared_ptr<const platform::gfx::Texture> texture, std::string_view imageId) {
  for (auto& image : images_) {
    if (image->dynamic && SameName(imageId, image->id)) image->ShowTexture(texture);
  }
  return true;
}

bool MenuTheme::SetImageTexture(const platform::gfx::Texture* texture, std::string_view imageId) {
  for (auto& image : images_) {
    if (image->dynamic && SameName(imageId, image->id)) image->ShowUnownedTexture(texture);
  }
  return true;
}

bool MenuTheme::SetImageTexture(std::nullptr_t, std::string_view imageId) {
  return SetImageTexture(static_cast<const platform::gfx::Texture*>(nullptr), imageId);
}

bool MenuTheme::ResetElements() {
  for (auto& image : images_) image->Reset();
  for (auto& text : texts_) text->Reset();
  for (auto& list : lists_) list->Reset();
  for (auto& model : models_) model->Reset();
  return true;
}

bool MenuTheme::StopAnimations() {
  for (auto& image : images_) image->StopFx();
  for (auto& text : texts_) text->StopFx();
  for (auto& list : lists_) list->StopFx();
  for (auto& model : models_) model->StopFx();
  return true;
}

void MenuTheme::SpreadDepths() {
  struct DepthCount {
    float depth;
    int32_t count;
  };
  std::vector<DepthCount> table;
  table.reserve(kMaxSpreadDepths);
  auto spread = [&table](ThemeElement& element) {
    float& z = element.transform.position.z;
    for (DepthCount& entry : table) {
      if (entry.depth == z) {
        z = z - 0.5f * static_cast<float>(entry.count);
        ++entry.count;
        return;
      }
    }
    if (table.size() < static_cast<size_t>(kMaxSpreadDepths)) table.push_back({z, 1});
  };
  for (auto& image : images_) spread(*image);
  for (auto& list : lists_) spread(*list);
  for (auto& text : texts_) spread(*text);
}

}  // namespace theme

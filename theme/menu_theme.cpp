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

// Takes ownership of a made element and returns it. When the maker gave none, it returns null and
// leaves the container untouched. The pointer stays valid while the element is held, even after
// the vector grows, because only the unique_ptr moves.
template <typename Element, typename Container>
Element* Append(Container& container, std::unique_ptr<Element> element) {
  if (!element) return nullptr;
  container.push_back(std::move(element));
  return container.back().get();
}

}  // namespace

MenuTheme::MenuTheme(graphics::SceneContext* owner) : owner_(owner) {}

// Destroys the elements kind by kind in this order, images first, instead of the reverse
// declaration order the members would otherwise be destroyed in.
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
  // Set before the attempt and replaced by the default folder on fall-back, so every element
  // parses from the folder its document came from. After a double failure it still names the
  // default folder.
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
  // Idle fxs restart and depths spread only once every element exists; the depth table is shared
  // across kinds.
  ReadDocument(document);
  ResetElements();
  SpreadDepths();
  document.Free();
  return true;
}

bool MenuTheme::LoadBounded(TextDocument& document, const std::u16string& path) {
  if (!document.Load(path)) return false;
  // HARDENING: each element costs kilobytes once made: a document of a few megabytes
  // naming hundreds of thousands of them would take gigabytes. No screen needs more
  // than a few dozen, so a document beyond the bound is refused whole before any is
  // made, and the theme falls back as for a missing document.
  const int64_t elements = document.CountTags(
      {u"image", u"text", u"background", u"list", u"model", u"fx"}, kMaxDocumentElements + 1);
  // The count covers every listed tag, fx included. With this bound, 4097 tags are refused and
  // exactly 4096 load.
  if (elements > kMaxDocumentElements) {
    Log(0, u"Theme document has over " + ToWide(std::to_string(kMaxDocumentElements)) +
               u" elements, not loaded: " + path);
    document.Free();
    return false;
  }
  return true;
}

bool MenuTheme::ReadDocument(TextDocument& document) {
  // Runs until the cursor reaches the end. A tag of none of the five kinds adds nothing, and
  // reading goes on past it.
  while (document.cursor < document.count) {
    const std::u16string tag = document.NextTag();
    if (SameName(u"background", tag)) {
      AddBackground()->Parse(document, owner_, folder_);
    } else if (SameName(u"model", tag)) {
      AddModel()->Parse(document, owner_, folder_);
    } else if (SameName(u"image", tag)) {
      AddImage()->Parse(document, owner_, folder_);
    } else if (SameName(u"text", tag)) {
      AddText()->Parse(document, owner_, folder_);
    } else if (SameName(u"list", tag)) {
      AddList()->Parse(document, owner_, folder_);
    }
  }
  return true;
}

bool MenuTheme::Render(const graphics::Transform* parent) {
  for (auto& background : backgrounds_) background->Draw();
  for (auto& model : models_) model->Render(parent);
  for (auto& image : images_) image->Draw(parent, 0);
  for (auto& list : lists_) list->Render(parent);
  for (auto& text : texts_) text->Draw(parent, nullptr);
  return true;
}

// Events go to images, models, texts and lists in that order, which differs from the draw order.
// Backgrounds receive none.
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
  // Every matching list takes the same pointers, so all of them read the caller's arrays at draw
  // time.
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

std::u16string PathTail(std::u16string_view path, int32_t maxLength) {
  // A maxLength of 0 or below means no limit.
  if (maxLength <= 0 || path.size() <= static_cast<size_t>(maxLength)) return std::u16string(path);
  constexpr std::u16string_view kDots = u"...";
  auto separator = [](char16_t c) { return c == u'/' || c == u'\\'; };
  // A folder's path may end in its separator: its name is the one before.
  size_t end = path.size();
  while (end > 0 && separator(path[end - 1])) --end;
  auto previousSeparator = [&](size_t before) {
    while (before > 0 && !separator(path[before - 1])) --before;
    return before == 0 ? std::u16string_view::npos : before - 1;
  };
  size_t from = previousSeparator(end);  // the separator before the last name
  if (from == std::u16string_view::npos) return std::u16string(path);  // one name: cut at its end when drawn
  const size_t limit = static_cast<size_t>(maxLength);
  // Each pass tries one more leading folder and keeps it only while "..." plus the tail fits. For
  // "C:/Songs/Packs/Rock" (19) with maxLength 15, the last name's separator is at 14. The one at 8
  // gives 3+19-8=14 and is taken; the one at 2 gives 20 and stops the loop, so the result is
  // ".../Packs/Rock".
  for (size_t wider = previousSeparator(from); wider != std::u16string_view::npos && wider > 0;
       wider = previousSeparator(wider)) {
    if (kDots.size() + path.size() - wider > limit) break;
    from = wider;
  }
  std::u16string out(kDots);
  out += path.substr(from);
  return out;
}

std::u16string MenuTheme::FitListTail(std::string_view listId, std::u16string_view path) const {
  for (const auto& element : lists_) {
    if (!SameName(listId, element->id)) continue;
    // Only the first list of that id decides. If it is not a ThemeList, the cast gives null and
    // the path comes back whole.
    const auto* list = dynamic_cast<const ThemeList*>(element.get());
    return PathTail(path, list ? list->maxLength : 0);
  }
  return std::u16string(path);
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
  // A bare nullptr would be ambiguous between the shared_ptr and raw-pointer overloads. This
  // overload routes it to the raw-pointer one.
  return SetImageTexture(static_cast<const platform::gfx::Texture*>(nullptr), imageId);
}

// Backgrounds are not reset here.
bool MenuTheme::ResetElements() {
  for (auto& image : images_) image->Reset();
  for (auto& text : texts_) text->Reset();
  for (auto& list : lists_) list->Reset();
  for (auto& model : models_) model->Reset();
  return true;
}

// As in ResetElements, backgrounds are left as they are.
bool MenuTheme::StopAnimations() {
  for (auto& image : images_) image->StopFx();
  for (auto& text : texts_) text->StopFx();
  for (auto& list : lists_) list->StopFx();
  for (auto& model : models_) model->StopFx();
  return true;
}

// The table keys on each depth as first seen, and an element moved off a depth is not added at its
// new one. A match needs exact float equality. Once 200 depths are tracked, elements at further
// new depths stay where they are.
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
        // Three images at z 10 end at 10, 9.5 and 9.0. An element first placed at 9.5 matches no
        // entry, starts its own and stays put.
        z = z - 0.5f * static_cast<float>(entry.count);
        ++entry.count;
        return;
      }
    }
    if (table.size() < static_cast<size_t>(kMaxSpreadDepths)) table.push_back({z, 1});
  };
  // Images go first, so where an image shares a depth with lists or texts, the image keeps its
  // place and the others move.
  for (auto& image : images_) spread(*image);
  for (auto& list : lists_) spread(*list);
  for (auto& text : texts_) spread(*text);
}

}  // namespace theme

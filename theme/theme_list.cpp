// List elements: reading the block, building rows with their own animations, and
// drawing the window of rows with selector and scroll thumb.
#include "theme/theme_list.h"

#include <algorithm>
#include <cstdint>

#include "core/text_document.h"
#include "theme/element_makers.h"

namespace theme {

namespace {

// The system flags of a list block come as a value ("z_clear" or "no_culling").
uint32_t SystemFlag(std::u16string_view value) {
  // An unknown value adds no flag.
  if (SameName(u"z_clear", value)) return kZClear;
  if (SameName(u"no_culling", value)) return kNoCulling;
  return 0;
}

// Decimal digits are ASCII, so widening each char is exact: 12 gives u"12", which is matched
// against an event's row.
std::u16string RowIndexText(int32_t i) {
  const std::string narrow = std::to_string(i);
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

std::unique_ptr<ThemeElement> MakeThemeList() { return std::make_unique<ThemeList>(); }

bool ThemeList::Parse(TextDocument& document, graphics::SceneContext* ownerContext, std::u16string_view themeFolder) {
  owner = ownerContext;
  folder = std::u16string(themeFolder);
  while (document.cursor < document.count) {
    const std::u16string tag = document.NextTag();
    if (IsEndTag(tag, u"list")) break;
    if (SameName(u"system", tag)) {
      flags |= SystemFlag(document.NextValue());
    } else if (SameName(u"z_clear", tag) || SameName(u"no_culling", tag)) {
      // Lists take their flags only through "system"; a bare flag tag is not theirs.
    } else if (SameName(u"image", tag)) {
      // A nested image is parsed before ParseCommonKey is tried, so "image" is never taken as a
      // common key.
      AddImage()->Parse(document, owner, folder);
    } else if (ParseCommonKey(tag, document)) {
    } else if (SameName(u"justification", tag)) {
      transform.justification.x = ParseJustification(document.NextValue(), transform.justification.x);
    } else if (SameName(u"list_align", tag)) {
      const std::u16string v = document.NextValue();
      // Any other list_align value keeps the previous alignment.
      if (SameName(u"top", v)) listAlign = 0.0f;
      else if (SameName(u"middle", v)) listAlign = 0.5f;
      else if (SameName(u"bottom", v)) listAlign = 1.0f;
    } else if (SameName(u"size", tag)) {
      size = ParseFloat(document.NextValue());
    } else if (SameName(u"font", tag)) {
      font = document.NextValue();
    } else if (SameName(u"case", tag)) {
      textCase = ParseTextCase(document.NextValue(), textCase);
    } else if (SameName(u"max_length", tag)) {
      maxLength = ParseInt(document.NextValue());
    } else if (SameName(u"leading", tag)) {
      leading = ParseFloat(document.NextValue());
    } else if (SameName(u"view_count", tag)) {
      viewCount = ParseInt(document.NextValue());
    } else if (SameName(u"horizontal", tag)) {
      horizontal = ParseBool(document.NextValue());
    }
  }
  return true;
}

ThemeImage* ThemeList::AddImage() {
  images.push_back(std::make_unique<ThemeImage>());
  return images.back().get();
}

void ThemeList::SetItems(const MenuListEntry* newEntries, const int32_t* selectedIndex, int32_t newCount) {
  // Rows without entries to read would be read from nowhere: no entries, no rows.
  if (!newEntries || newCount < 0) newCount = 0;
  entries = newEntries;
  selected = selectedIndex;
  count = newCount;
  first = 0;
  // All rows are rebuilt. Old rows, with their fx copies and any running row animation, are
  // discarded.
  rows_ = std::make_unique<ThemeText[]>(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ThemeText& row = rows_[static_cast<size_t>(i)];
    row.owner = owner;
    row.font = font;
    row.size = size;
    row.textCase = textCase;
    row.maxLength = maxLength;
    row.text = entries[i].text;
    row.ClearChildren();
    // Only inherit_sub_id fxs are copied. Each copy's subId becomes the row's index, so
    // TriggerBySubId starts or stops it only for events addressed to that row.
    for (const ThemeFx& fx : fxs) {
      if (!fx.inheritSubId) continue;
      ThemeFx* copy = row.AddFx();
      *copy = fx;
      copy->subId = RowIndexText(i);
      copy->BindTarget();
    }
  }
}

void ThemeList::TriggerFxBySubId(std::string_view elementId, std::string_view row, std::string_view event) {
  ThemeElement::TriggerFxBySubId(elementId, row, event);
  for (auto& image : images) image->TriggerFxBySubId(elementId, row, event);
  // Every row sees every event; a row whose copies carry another subId ignores it.
  for (int32_t i = 0; i < count; ++i) rows_[static_cast<size_t>(i)].TriggerFxBySubId(elementId, row, event);
}

void ThemeList::Reset() {
  ThemeElement::Reset();
  for (auto& image : images) image->Reset();
}

// Child images and rows keep their fxs running.
void ThemeList::StopFx() { ThemeElement::StopFx(); }

// Example: count 30, viewCount 10, first 5 gives LastRow 15, so (15 - 10) / (30 - 10) = 0.25. A
// short list with count 4 and viewCount 10 gives (4 - 10) / (4 - 10) = 1.
float ThemeList::ScrollFraction() const {
  // A list exactly as long as its window scrolls nowhere: 0 over 0 stands at the top.
  if (count == viewCount) return 0.0f;
  const int64_t last = LastRow();
  return static_cast<float>(last - viewCount) / static_cast<float>(static_cast<int64_t>(count) - viewCount);
}

int32_t ThemeList::LastRow() const {
  // 64-bit arithmetic keeps first + viewCount from overflowing.
  return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(first) + viewCount, count));
}

int32_t ThemeList::UpdateWindow() {
  // In 64 bits: a document's view_count may be any 32-bit number.
  int64_t sel = selected ? *selected : static_cast<int64_t>(viewCount) - 1;
  const bool hasSelection = sel >= 0;
  // A negative selection positions the window as if row 0 were selected, and -1 is returned.
  if (!hasSelection) sel = 0;
  int64_t top = first;
  // Example: first 0, viewCount 10, selection 14 moves the top to 5. A selection of 3 while first
  // is 5 moves the top up to 3.
  if (top + viewCount <= sel) top = sel - viewCount + 1;
  if (sel < top) top = sel;
  if (top < 0) top = 0;
  first = static_cast<int32_t>(std::min<int64_t>(top, INT32_MAX));
  return hasSelection ? static_cast<int32_t>(sel) : -1;
}

graphics::Transform ThemeList::PlaceAt(const graphics::Transform& base, float offset, float alignOffset) const {
  graphics::Transform r = base;
  // Vertical rows step downwards (y decreases), horizontal ones to the right. alignOffset shifts
  // the whole list the opposite way.
  if (horizontal) r.position.x = base.position.x + offset - alignOffset;
  else r.position.y = base.position.y - offset + alignOffset;
  return r;
}

void ThemeList::DrawRow(int32_t i, const graphics::Transform& at) {
  ThemeText& row = rows_[static_cast<size_t>(i)];
  row.text = entries[i].text;  // menus may change a row's text without new items
  bool replaced = false;
  ThemeImage* generic = nullptr;
  // The loop does not stop at a match, so generic ends as the last generic_replacer image in
  // document order.
  for (auto& image : images) {
    if (!row.text.empty() && SameName(row.text, image->replaceText)) {
      row.Draw(&at, image.get());
      replaced = true;
    }
    if (image->genericReplacer) generic = image.get();
  }
  if (replaced) return;
  // A row with empty text is drawn with no image.
  row.Draw(&at, !row.text.empty() ? generic : nullptr);
}

bool ThemeList::Draw(const graphics::Transform* parent) {
  BeginDrawStates();
  // The window is updated before anything is placed, so first is current for rows, selector and
  // thumb.
  const int32_t sel = UpdateWindow();

  graphics::Transform t = parent ? transform.Combine(*parent) : transform;
  // Inherited fxs are still advanced but not folded: they serve as templates whose copies animate
  // the rows.
  for (ThemeFx& fx : fxs) {
    fx.Update(0);
    if (!fx.inheritSubId) FoldFx(t, fx);
  }
  if (!ApplyScreenAnchor(t)) {
    EndDrawStates();
    return true;
  }

  const int32_t last = LastRow();
  // The offset uses the whole count, not the visible rows: count 5, leading 50 and listAlign 0.5
  // give 100.
  const float alignOffset = static_cast<float>(count - 1) * leading * listAlign;
  for (int32_t i = first; i < last; ++i) {
    const graphics::Transform at = PlaceAt(t, static_cast<float>(i - first) * leading, alignOffset);
    DrawRow(i, at);
  }

  // A selection past the last entry draws no selector. The selected entry's text, read as an
  // integer, feeds the selector images' value fxs.
  if (sel >= 0 && sel < count) {
    const graphics::Transform at = PlaceAt(t, static_cast<float>(sel - first) * leading, alignOffset);
    const int32_t value = ParseInt(entries[sel].text);
    for (auto& image : images) {
      if (image->selector) image->Draw(&at, value);
    }
  }

  // Example: fraction 0.25, viewCount 10 and leading 50 place the thumb 0.25 × 9 × 50 = 112.5
  // units along the list.
  const float thumb = ScrollFraction() * (static_cast<float>(viewCount) - 1.0f) * leading;
  const graphics::Transform thumbAt = PlaceAt(t, thumb, alignOffset);
  for (auto& image : images) {
    if (image->scrollbar) image->Draw(&thumbAt, 0);
  }
  EndDrawStates();
  return true;
}

}  // namespace theme

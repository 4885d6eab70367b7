// Text elements: parsing, the language's caption, replacement by child images and
// drawing with the bitmap fonts.
#include "theme/theme_text.h"

#include "core/settings.h"
#include "core/text_document.h"
#include "graphics/scene_context.h"

namespace theme {

// Reads tag by tag until the closing "text" tag or the end of the document; keys shared with other
// elements go to ParseCommonKey first, so only the remaining keys reach the checks below.
bool ThemeText::Parse(TextDocument& document, graphics::SceneContext* ownerContext, std::u16string_view folder) {
  owner = ownerContext;
  while (document.cursor < document.count) {
    const std::u16string tag = document.NextTag();
    if (IsEndTag(tag, u"text")) break;
    if (ParseCommonKey(tag, document)) continue;
    if (SameName(u"justification", tag)) {
      // Only the horizontal justification is set here, and an unrecognised word keeps the current
      // value.
      transform.justification.x = ParseJustification(document.NextValue(), transform.justification.x);
    } else if (SameName(u"case", tag)) {
      textCase = ParseTextCase(document.NextValue(), textCase);
    } else if (SameName(u"max_length", tag)) {
      maxLength = ParseInt(document.NextValue());
    } else if (SameName(u"colour_highlight", tag)) {
      transform.highlight = ParseVector(document.NextValue(), ValueUnit::kPercent);
    } else if (SameName(u"size", tag)) {
      size = ParseFloat(document.NextValue());
    } else if (SameName(u"english", tag)) {
      // The index of each language follows LanguageSlot: 0 english, 1 french, 2 spanish, 3
      // italian.
      texts[0].Set(document.NextValue());
    } else if (SameName(u"french", tag)) {
      texts[1].Set(document.NextValue());
    } else if (SameName(u"spanish", tag)) {
      texts[2].Set(document.NextValue());
    } else if (SameName(u"italian", tag)) {
      texts[3].Set(document.NextValue());
    } else if (SameName(u"font", tag)) {
      font = document.NextValue();
    } else if (SameName(u"dynamic", tag)) {
      dynamic = ParseBool(document.NextValue());
    } else if (SameName(u"image", tag)) {
      // The child image reads its own tags from the same document before this loop goes on.
      AddImage()->Parse(document, owner, folder);
    }
  }
  // The caption is chosen once, after every language key has been read.
  SelectLanguageText();
  return true;
}

void ThemeText::SelectLanguageText() {
  // Without an owner or settings, slot 0 is used; LanguageSlot also maps any index outside 0..3 to
  // 0.
  const int slot = (owner && owner->settings) ? LanguageSlot(owner->settings->language.index) : 0;
  // Example: with language 2 and no spanish key, the english text is shown.
  text = texts[slot].set ? texts[slot].text : texts[0].text;
}

ThemeImage* ThemeText::AddImage() {
  images.push_back(std::make_unique<ThemeImage>());
  return images.back().get();
}

// Child images receive the same trigger, so fxs on images that replace the text react together
// with the text's own fxs.
void ThemeText::TriggerFxBySubId(std::string_view elementId, std::string_view row, std::string_view event) {
  ThemeElement::TriggerFxBySubId(elementId, row, event);
  for (auto& image : images) image->TriggerFxBySubId(elementId, row, event);
}

void ThemeText::Reset() {
  ThemeElement::Reset();
  for (auto& image : images) image->Reset();
}

void ThemeText::StopFx() {
  ThemeElement::StopFx();
  for (auto& image : images) image->StopFx();
}

void ThemeText::ClearChildren() {
  fxs.clear();
  images.clear();
}

int32_t ThemeText::NumericValue() const { return ParseInt(text); }

bool ThemeText::Draw(const graphics::Transform* parent, ThemeImage* replacement) {
  // The value is taken before the fxs run, from the text's leading digits: "120 pts" gives 120.
  const int32_t value = NumericValue();
  BeginDrawStates();
  graphics::Transform t = parent ? transform.Combine(*parent) : transform;
  RunFxs(t, value, true, true);
  // Nothing is drawn off-anchor, but EndDrawStates still pairs the BeginDrawStates above.
  if (!ApplyScreenAnchor(t)) {
    EndDrawStates();
    return true;
  }
  bool replaced = false;
  ThemeImage* generic = nullptr;
  // Every image whose replaceText matches the text, ignoring ASCII case, is drawn; if several
  // images are generic replacers, the last one wins.
  for (auto& image : images) {
    if (!text.empty() && SameName(text, image->replaceText)) {
      image->Draw(&t, value);
      replaced = true;
    }
    if (image->genericReplacer) generic = image.get();
  }
  if (!replaced && generic && !text.empty()) {
    generic->Draw(&t, value);
    replaced = true;
  }
  // Once a replacement is passed, the letters are never drawn; without an owner, nothing is drawn
  // either.
  if (replacement) {
    if (!replaced) replacement->Draw(&t, value);
  } else if (!replaced && owner) {
    owner->fonts.DrawText(&t, textCase, maxLength, highlightFrom, highlightTo, text, font, size);
  }
  EndDrawStates();
  return true;
}

}  // namespace theme

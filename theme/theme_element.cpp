// The shared parts of theme elements: common keys, fx handling, anchor and the
// device states of the flags.
#include "theme/theme_element.h"

#include "core/text_document.h"
#include "graphics/scene_context.h"
#include "platform/gfx/render_device.h"

namespace theme {

namespace gfx = platform::gfx;

// An empty tag or one without the leading slash is never an end tag. "/Background" ends a
// "background" block.
bool IsEndTag(std::u16string_view tag, std::u16string_view blockName) {
  return !tag.empty() && tag[0] == u'/' && SameName(tag.substr(1), blockName);
}

graphics::Transform CombineForImage(const graphics::Transform& own, const graphics::Transform& parent) {
  graphics::Transform t = own.Combine(parent);
  t.pivot = own.pivot + parent.pivot;
  t.highlight = own.highlight;
  t.justification = own.justification;
  return t;
}

void ThemeElement::TriggerFxBySubId(std::string_view elementId, std::string_view row, std::string_view event) {
  for (ThemeFx& fx : fxs) fx.TriggerBySubId(elementId, row, event);
}

void ThemeElement::Reset() {
  for (ThemeFx& fx : fxs) {
    // Only untriggered fxs restart. Triggered ones keep their state until their event arrives.
    if (fx.trigger.empty()) fx.Start();
  }
}

void ThemeElement::StopFx() {
  for (ThemeFx& fx : fxs) fx.Stop();
}

ThemeFx* ThemeElement::AddFx() {
  fxs.emplace_back();
  return &fxs.back();
}

// Zero when either size pointer is missing or a side is not positive, so callers can test for a
// usable window with one check. 1920x1080 gives about 1.778.
float ThemeElement::WindowAspect() const {
  if (!owner || !owner->screenWidth || !owner->screenHeight) return 0.0f;
  const int w = *owner->screenWidth;
  const int h = *owner->screenHeight;
  if (w <= 0 || h <= 0) return 0.0f;
  return static_cast<float>(w) / static_cast<float>(h);
}

bool ThemeElement::ParseCommonKey(std::u16string_view key, TextDocument& document) {
  if (SameName(u"position", key)) {
    transform.position = ParseVector(document.NextValue(), ValueUnit::kAsWritten);
  } else if (SameName(u"screen_pos", key)) {
    screenPos = ParseVector(document.NextValue(), ValueUnit::kPercent);
  } else if (SameName(u"scale", key)) {
    transform.scale = ParseVector(document.NextValue(), ValueUnit::kPercent);
  } else if (SameName(u"rotate", key)) {
    transform.rotation = ParseVector(document.NextValue(), ValueUnit::kDegrees);
  } else if (SameName(u"colour", key)) {
    transform.colour = ParseVector(document.NextValue(), ValueUnit::kPercent);
  } else if (SameName(u"alpha", key)) {
    transform.alpha = ParsePercent(document.NextValue());
  } else if (SameName(u"id", key)) {
    id = document.NextValue();
  } else if (SameName(u"system", key)) {
    // The value is read only to move past it.
    document.NextValue();
  } else if (SameName(u"z_clear", key)) {
    // Bare flags read no value.
    flags |= kZClear;
  } else if (SameName(u"no_culling", key)) {
    flags |= kNoCulling;
  } else if (SameName(u"fx", key)) {
    AddFx()->Parse(document, owner);
  } else {
    return false;
  }
  return true;
}

void ThemeElement::BeginDrawStates() const {
  gfx::RenderDevice* device = owner ? owner->device : nullptr;
  if (!device) return;
  // Only the depth buffer is cleared, to 1.0. The colour argument goes unused with that flag
  // alone.
  if (flags & kZClear) device->Clear(gfx::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  if (flags & kNoCulling) device->SetRenderState(gfx::RenderState::kCullMode, static_cast<uint32_t>(gfx::CullMode::kNone));
}

void ThemeElement::EndDrawStates() const {
  gfx::RenderDevice* device = owner ? owner->device : nullptr;
  if (!device) return;
  // Culling is set back only when Begin turned it off, restoring counter-clockwise culling.
  if (flags & kNoCulling) {
    device->SetRenderState(gfx::RenderState::kCullMode, static_cast<uint32_t>(gfx::CullMode::kCounterClockwise));
  }
}

bool ThemeElement::ApplyScreenAnchor(graphics::Transform& t) const {
  const float aspect = WindowAspect();
  if (aspect <= 0.0f) return false;
  // The anchor centre, 0.5, moves nothing. At aspect 16/9 a screen_pos x of 0.75 adds 1.778 × 1440
  // × 0.25 = 640.
  t.position.x = aspect * kMenuSpaceHeight * (screenPos.x - 0.5f) + t.position.x;
  // A smaller screen_pos y moves up: 0.25 adds 360 to y.
  t.position.y = t.position.y - (screenPos.y - 0.5f) * kMenuSpaceHeight;
  return true;
}

void ThemeElement::RunFxs(graphics::Transform& t, int32_t value, bool activeOnly, bool highlightFollowsColour) {
  for (ThemeFx& fx : fxs) {
    // Every fx advances each frame, even when only the active ones are folded in.
    fx.Update(value);
    if (!activeOnly || fx.Active()) FoldFx(t, fx, highlightFollowsColour);
  }
}

}  // namespace theme

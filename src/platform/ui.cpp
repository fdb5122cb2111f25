/*
 * Ties the fields of the interface controls to names through their class builders, and carries out
 * button clicks and text entry. A text field stores its value through set_text, and end_edit then
 * announces the stored text to scene listeners first and code listeners second.
 */
#include "platform/ui.h"

namespace prairie {

// The quoted names are independent of the member names, as with "rotation" for rotation_z, so the
// two can change separately.
void RectTransform::bind(ClassBuilder<RectTransform>& b) {
  b.field("anchorMin", &RectTransform::anchor_min)
      .field("anchorMax", &RectTransform::anchor_max)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchored_position)
      .field("sizeDelta", &RectTransform::size_delta)
      .field("rotation", &RectTransform::rotation_z);
}
PRAIRIE_TYPE(RectTransform)

void Canvas::bind(ClassBuilder<Canvas>& b) {
  b.field("sortOrder", &Canvas::sort_order).field("referenceResolution", &Canvas::reference_resolution);
}
PRAIRIE_TYPE(Canvas)

void Text::bind(ClassBuilder<Text>& b) {
  b.field("text", &Text::text).field("fontSize", &Text::font_size).field("color", &Text::color).field("alignment", &Text::alignment);
}
PRAIRIE_TYPE(Text)

void Image::bind(ClassBuilder<Image>& b) {
  b.field("color", &Image::color)
      .field("sprite", &Image::sprite)
      .field("fillAmount", &Image::fill_amount)
      .field("raycastTarget", &Image::raycast_target);
}
PRAIRIE_TYPE(Image)

void Button::bind(ClassBuilder<Button>& b) {
  b.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}
PRAIRIE_TYPE(Button)

bool Button::click() {
  if (!interactable || !is_active_and_enabled()) return false;
  onClick.invoke();
  return true;
}

void InputField::bind(ClassBuilder<InputField>& b) {
  b.field("text", &InputField::text)
      .field("characterLimit", &InputField::character_limit)
      .field("interactable", &InputField::interactable)
      .field("onEndEdit", &InputField::onEndEdit);
}
PRAIRIE_TYPE(InputField)

void InputField::set_text(Text16 t) {
  // With a limit of 5, "prairie" is stored as "prair". The sign is tested before the cast because
  // a negative limit would turn into a huge size.
  if (character_limit > 0 && t.length() > static_cast<size_t>(character_limit)) t = t.substr(0, character_limit);
  text = std::move(t);
}

void InputField::end_edit() {
  onEndEdit.invoke();
  // Iterating over a copy lets a listener add or remove listeners; the change counts from the next
  // end_edit.
  auto fns = end_edit_listeners;
  for (auto& f : fns) f(text);
}

}  // namespace prairie

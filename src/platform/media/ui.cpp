#include "platform/media/ui.h"

#include "platform/core/engine.h"

namespace prairie {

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
  b.field("sortOrder", &Canvas::sort_order)
      .field("referenceResolution", &Canvas::reference_resolution);
}
PRAIRIE_TYPE(Canvas)

void Text::bind(ClassBuilder<Text>& b) {
  b.field("text", &Text::text)
      .field("fontSize", &Text::font_size)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment);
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
  // True means the click was accepted, even if onClick has no listeners.
  return true;
}

void EventTrigger::bind(ClassBuilder<EventTrigger>& b) {
  b.field("onPointerDown", &EventTrigger::onPointerDown)
      .field("onPointerUp", &EventTrigger::onPointerUp);
}
PRAIRIE_TYPE(EventTrigger)

void EventTrigger::on_ui_pointer_down() {
  if (!is_active_and_enabled()) return;
  // Set before the event, so a listener sees held() as true and a release sent from inside it is
  // accepted.
  held_ = true;
  onPointerDown.invoke();
}

void EventTrigger::on_ui_pointer_up() {
  // A release is delivered even when the control went away under the finger, so a hold
  // always ends.
  if (!held_) return;
  // Cleared first, so a second release arriving during the event is ignored.
  held_ = false;
  onPointerUp.invoke();
}

namespace {

template <class Fn>
void send_to_live(GameObject& g, Fn fn) {
  // A hook may destroy components or the object itself, so handles are gathered first and each is
  // resolved again just before its call. A component disabled by an earlier hook is skipped.
  Handle<GameObject> h(&g);
  std::vector<Handle<Component>> cs;
  for (auto& c : g.components()) cs.emplace_back(c.get());
  for (auto& hc : cs) {
    Component* c = hc.get();
    if (c && h.get() && c->is_active_and_enabled()) fn(*c);
  }
}

}  // namespace

void send_pointer_down(GameObject& control) {
  send_to_live(control, [](Component& c) {
    call_hook(&c, "on_ui_pointer_down", [&c] { c.on_ui_pointer_down(); });
  });
}

void send_pointer_up(GameObject& control) {
  // Releases go to every component that still exists: a press that began must be able to end.
  Handle<GameObject> h(&control);
  std::vector<Handle<Component>> cs;
  for (auto& c : control.components()) cs.emplace_back(c.get());
  for (auto& hc : cs)
    if (Component* c = hc.get(); c && h.get())
      call_hook(c, "on_ui_pointer_up", [c] { c->on_ui_pointer_up(); });
}

void InputField::bind(ClassBuilder<InputField>& b) {
  b.field("text", &InputField::text)
      .field("characterLimit", &InputField::character_limit)
      .at_least(0)
      .field("interactable", &InputField::interactable)
      .field("onEndEdit", &InputField::onEndEdit);
}
PRAIRIE_TYPE(InputField)

namespace {

// Characters that show nothing themselves but change what a terminal or a label shows around
// them: bidirectional embeddings, overrides, isolates and marks (U+202E turns the rest of a
// line around), zero-width spaces and joiners, the byte-order mark, invisible operators and
// the tag characters.
bool invisible_format_character(char32_t c) {
  return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

bool control_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);  // C0 controls, DEL and C1 controls
}

}  // namespace

Text16 InputField::typed_line(const Text16& t, int limit) {
  const std::u16string& in = t.units();
  std::u16string s;
  s.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      units = 2;
    }
    if (!control_character(c) && !invisible_format_character(c)) s.append(in, i, units);
    i += units - 1;
  }
  if (limit > 0 && s.size() > static_cast<size_t>(limit)) {
    size_t n = static_cast<size_t>(limit);
    if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;  // the first half of a pair
    s.resize(n);
  }
  return Text16(std::move(s));
}

void InputField::set_text(Text16 t) {
  text = typed_line(t, character_limit);
}

void InputField::end_edit() {
  onEndEdit.invoke();
  // The loop runs over a copy, so a listener may add or remove entries; such changes take effect
  // at the next end_edit().
  auto fns = end_edit_listeners;
  for (auto& f : fns) f(text);
}

}  // namespace prairie

/*
 * Lays out the canvases, feeds pointer edges to the objects under them and draws the result into
 * an ImGui draw list. frame() drives it all: it handles presses and releases first, laying out
 * again after each because the callbacks may change the scene, then draws the nodes in layout
 * order. A press is remembered until its release, which decides whether it was a click. Pressing
 * an input field starts an edit, whose text lives in a buffer shown by an ImGui text box over the
 * field and goes back to the field when the edit finishes.
 */
#include "app/ui_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/gl_textures.h"
#include "platform/core/engine.h"
#include "platform/media/model.h"
#include "platform/media/ui.h"

namespace prairie {

namespace {

ImU32 to_u32(glm::vec4 c) {
  // Clamping keeps a channel from spilling into its neighbours when packed; 0.5 becomes 128.
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// Screen corners of a canvas-unit rect, turned with the node's rotation.
void corners(const UiLayout& l, const UiNode& n, glm::vec2 mn, glm::vec2 mx, ImVec2 out[4]) {
  glm::vec2 pts[4] = {{mn.x, mx.y}, {mx.x, mx.y}, {mx.x, mn.y}, {mn.x, mn.y}};  // tl tr br bl
  for (int i = 0; i < 4; ++i) {
    // The turn happens in canvas units, before the mapping to pixels. The third component of 1
    // lets the matrix's translation take part.
    glm::vec2 c = glm::vec2(n.rotation * glm::vec3(pts[i], 1));
    glm::vec2 s = l.to_screen(c);
    out[i] = ImVec2(s.x, s.y);
  }
}

bool rotated(const UiNode& n) {
  return n.rotation != glm::mat3(1);
}

// Turns the vertices added to the list since `first` by the node's rotation (text is laid out
// upright, then turned).
void rotate_since(ImDrawList* dl, int first, const UiLayout& l, const UiNode& n) {
  if (!rotated(n)) return;
  for (int i = first; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    // The vertices are already in screen pixels, so they go back to canvas units for the turn.
    glm::vec2 c = l.to_canvas({p.x, p.y});
    glm::vec2 s = l.to_screen(glm::vec2(n.rotation * glm::vec3(c, 1)));
    p = ImVec2(s.x, s.y);
  }
}

void draw_text(ImDrawList* dl, const UiFonts& fonts, const UiLayout& l, const UiNode& n,
               const std::string& text, int font_size, glm::vec4 color, int alignment) {
  if (text.empty() || color.a <= 0) return;
  // The smallest text size grows with the screen: kMinTextPx at a height of 720, twice that at
  // 1440.
  float px = std::max(font_size * l.scale, kMinTextPx * l.screen.y / 720.0f);
  ImFont* font = fonts.pick(px);
  if (!font) return;
  glm::vec2 tl = l.to_screen({n.rect.min.x, n.rect.max.y}),
            br = l.to_screen({n.rect.max.x, n.rect.min.y});
  float width = std::max(1.0f, br.x - tl.x);
  float scale = px / font->FontSize;
  // Break into lines: at newlines, then where the words overflow the rect.
  std::vector<std::pair<const char*, const char*>> lines;
  const char* s = text.c_str();
  const char* end = s + text.size();
  while (s < end) {
    const char* nl = std::find(s, end, '\n');
    const char* p = s;
    while (p < nl) {
      const char* wrap = font->CalcWordWrapPositionA(scale, p, nl, width);
      // Without this step the loop would never end when not even one character fits.
      if (wrap == p) wrap = p + 1;  // a word wider than the rect still moves on
      lines.emplace_back(p, wrap);
      p = wrap;
      while (p < nl && *p == ' ') ++p;
    }
    // An empty line is kept as an empty range so that it still takes up height.
    if (nl == s) lines.emplace_back(s, s);
    s = nl < end ? nl + 1 : end;
  }
  float line_h = px * 1.15f;
  float total = line_h * static_cast<float>(lines.size());
  // Alignment counts row by row from the top left: 5 gives row 1, column 2, which is middle right.
  int row = std::clamp(alignment, 0, 8) / 3, col = std::clamp(alignment, 0, 8) % 3;
  float y = row == 0 ? tl.y : row == 1 ? (tl.y + br.y - total) / 2 : br.y - total;
  // Taken before any text is added, so that only this text's vertices are turned below.
  int first = dl->VtxBuffer.Size;
  for (auto& [a, b] : lines) {
    float w = font->CalcTextSizeA(px, FLT_MAX, 0, a, b).x;
    float x = col == 0 ? tl.x : col == 1 ? (tl.x + br.x - w) / 2 : br.x - w;
    // The extra 15% of line height is split above and below: at 20 px a line is 23 high and its
    // text starts 1.5 lower, before rounding to whole pixels.
    dl->AddText(font, px, ImVec2(std::round(x), std::round(y + (line_h - px) / 2)), to_u32(color),
                a, b);
    y += line_h;
  }
  rotate_since(dl, first, l, n);
}

// The tint a button gives its own image: hovered, pressed or not interactable.
float button_tint(const Button& b, bool hovered, bool pressed, float* alpha) {
  *alpha = 1;
  if (!b.interactable) {
    *alpha = 0.5f;
    return 0.78f;
  }
  if (pressed) return 0.78f;
  if (hovered) return 0.92f;
  return 1;
}

// Finds the nearest enabled button at or above the object, so a label inside a button acts for it.
// A canvas is itself checked before it ends the climb.
Button* button_of(GameObject* g) {
  for (; g; g = g->parent()) {
    if (auto* b = g->get_component<Button>(); b && b->enabled()) return b;
    if (g->get_component<Canvas>()) break;
  }
  return nullptr;
}

}  // namespace

ImFont* UiFonts::pick(float px) const {
  // Relies on `baked` being sorted by rising size. With 16 and 32 baked, 20 px takes the 32 font
  // and shrinks it; 40 px falls back to the 32 and enlarges it.
  for (auto& [size, f] : baked)
    if (size >= px) return f;
  return baked.empty() ? ImGui::GetFont() : baked.back().second;
}

bool UiDraw::editing_text() const {
  return editing_.get() != nullptr;
}

void UiDraw::finish_edit(Engine& e) {
  InputField* f = editing_.get();
  // Cleared before the field's callbacks run, so they already see the edit as over. If the field
  // is gone or inactive, the typed text is dropped.
  editing_ = {};
  if (!f || !f->is_active_and_enabled()) return;
  std::string text = edit_buf_;
  e.run_as_input([&] {
    f->set_text(Text16::from_utf8(text));
    f->end_edit();
  });
}

void UiDraw::draw_input_editor(Engine& e, const UiNode& n, const UiFonts& fonts) {
  // Not checked for null: frame() calls this only after matching the edited field to a node.
  InputField* f = editing_.get();
  glm::vec2 tl = layout_.to_screen({n.rect.min.x, n.rect.max.y}),
            br = layout_.to_screen({n.rect.max.x, n.rect.min.y});
  float px = std::clamp((br.y - tl.y) * 0.5f, kMinTextPx, 64.0f);
  ImGui::SetNextWindowPos(ImVec2(tl.x, tl.y));
  ImGui::SetNextWindowSize(ImVec2(br.x - tl.x, br.y - tl.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 230));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(20, 20, 20, 255));
  ImGui::Begin("##ui_text_input", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PushFont(fonts.pick(px));
  // Focus is asked for once per edit; asking every frame would keep the field from ever losing it.
  if (edit_focus_) {
    ImGui::SetKeyboardFocusHere();
    edit_focus_ = false;
  }
  ImGui::SetNextItemWidth(-1);
  struct Limit {
    int units;
    static int clip(ImGuiInputTextCallbackData* d) {
      int units = static_cast<Limit*>(d->UserData)->units;
      // A limit of zero or less means no limit. Otherwise the length is counted in Text16 units
      // rather than UTF-8 bytes, so the text is converted, cut and put back whole.
      if (units <= 0) return 0;
      Text16 t = Text16::from_utf8(std::string_view(d->Buf, static_cast<size_t>(d->BufTextLen)));
      if (t.length() <= static_cast<size_t>(units)) return 0;
      std::string cut = t.substr(0, static_cast<size_t>(units)).utf8();
      d->DeleteChars(0, d->BufTextLen);
      d->InsertChars(0, cut.c_str());
      return 0;
    }
  } limit{f->character_limit};
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s", edit_buf_.c_str());
  bool enter =
      ImGui::InputText("##text", buf, sizeof buf,
                       ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                       &Limit::clip, &limit);
  // The buffer is local, so the text is carried to the next frame here.
  edit_buf_ = buf;
  bool active = ImGui::IsItemActive();
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(2);
  // Losing focus ends the edit only once the box has been active, since the focus request does not
  // take effect in the frame that makes it.
  if (enter || (edit_was_active_ && !active))
    finish_edit(e);
  else
    edit_was_active_ = active;
}

void UiDraw::press(Engine& e, glm::vec2 pos) {
  const UiNode* hit = hit_test(layout_, layout_.to_canvas(pos));
  if (!hit || ImGui::GetIO().WantCaptureMouse) return;
  // The earlier edit is stored before the new target gets its event, so a button that reads the
  // field sees the typed text.
  if (editing_text()) finish_edit(e);
  GameObject* target = hit->object;
  pressed_ = Handle<GameObject>(target);
  e.run_as_input([&] { send_pointer_down(*target); });
  if (auto* f = target->get_component<InputField>();
      f && f->interactable && f->is_active_and_enabled()) {
    editing_ = Handle<InputField>(f);
    edit_buf_ = f->text.utf8();
    edit_focus_ = true;
    edit_was_active_ = false;
  }
}

void UiDraw::release(Engine& e, glm::vec2 pos, bool interactive) {
  GameObject* g = pressed_.get();
  pressed_ = {};
  if (!g) return;
  // A negative x means the pointer is nowhere: the held object still gets its pointer up, but no
  // button can match for a click.
  const UiNode* hit = pos.x >= 0 ? hit_test(layout_, layout_.to_canvas(pos)) : nullptr;
  // Buttons are compared, not objects, so pressing a button's label and releasing on its image
  // still counts as a click.
  Button* over = hit ? button_of(hit->object) : nullptr;
  Button* b = button_of(g);
  e.run_as_input([&] { send_pointer_up(*g); });
  // A click: released over the button it was pressed on.
  if (interactive && b && b == over) e.run_as_input([&] { b->click(); });
}

void UiDraw::frame(Engine& e, glm::vec2 screen, const Pointer& p,
                   const std::vector<PointerEdge>& edges, bool interactive, ImDrawList* dl,
                   const UiFonts& fonts, TextureCache& textures) {
  layout_ = layout_canvases(e, screen);
  // Edges are taken in order, so a down and an up within one frame still make a click. Releases
  // are handled even when not interactive, to let go of an earlier press.
  for (const PointerEdge& ed : edges) {
    if (ed.down && interactive)
      press(e, ed.pos);
    else if (!ed.down)
      release(e, ed.pos, interactive);
    else
      continue;
    // What a press did may have switched controls on or off (or removed them).
    layout_ = layout_canvases(e, screen);
  }
  // A control held while the pointer went to something over the interface is let go.
  if (!p.down && pressed_.get()) {
    release(e, glm::vec2(-1), false);
    layout_ = layout_canvases(e, screen);
  }
  glm::vec2 cp = layout_.to_canvas(p.pos);
  const UiNode* hit = p.pos.x >= 0 ? hit_test(layout_, cp) : nullptr;
  over_ = hit != nullptr;
  Button* hovered = hit ? button_of(hit->object) : nullptr;
  // This abandons the edit without storing its text.
  if (!interactive && editing_text()) editing_ = {};

  const Button* pressed_button = pressed_.get() ? button_of(pressed_.get()) : nullptr;
  const UiNode* editor_node = nullptr;
  for (const UiNode& n : layout_.nodes) {
    GameObject& g = *n.object;
    if (auto* img = g.get_component<Image>(); img && img->enabled() && img->color.a > 0) {
      glm::vec4 c = img->color;
      if (auto* b = g.get_component<Button>(); b && b->enabled()) {
        float alpha = 1;
        // The pressed tint shows only while the pointer is still over the button, matching when a
        // release would click.
        float t = button_tint(*b, interactive && b == hovered, b == pressed_button && b == hovered,
                              &alpha);
        c = glm::vec4(glm::vec3(c) * t, c.a * alpha);
      }
      float fill = std::clamp(img->fill_amount, 0.0f, 1.0f);
      // The image fills from the left. At 0.25 a 200-unit-wide rect draws its left 50 units, and
      // the texture's u stops at 0.25 too, so the picture is cut rather than squeezed.
      glm::vec2 mx{n.rect.min.x + n.rect.size().x * fill, n.rect.max.y};
      ImVec2 q[4];
      corners(layout_, n, n.rect.min, mx, q);
      const auto* picture = g.get_component<ModelPicture>();
      // A rendered model picture takes precedence over a sprite, and a plain coloured quad is used
      // when there is neither.
      if (picture && picture->rendered) {
        auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture->rendered));
        dl->AddImageQuad(id, q[0], q[1], q[2], q[3], ImVec2(0, 1), ImVec2(fill, 1), ImVec2(fill, 0),
                         ImVec2(0, 0), to_u32(c));
      } else if (img->sprite) {
        auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(textures.get(img->sprite)));
        dl->AddImageQuad(id, q[0], q[1], q[2], q[3], ImVec2(0, 1), ImVec2(fill, 1), ImVec2(fill, 0),
                         ImVec2(0, 0), to_u32(c));
      } else if (fill > 0) {
        dl->AddQuadFilled(q[0], q[1], q[2], q[3], to_u32(c));
      }
    }
    if (auto* t = g.get_component<Text>(); t && t->enabled()) {
      glm::vec4 c = t->color;
      // The image tint reaches only the button's own object, so text below a disabled button is
      // faded separately.
      if (auto* b = button_of(&g); b && !b->interactable) c.a *= 0.5f;
      draw_text(dl, fonts, layout_, n, t->utf8(), t->font_size, c, t->alignment);
    }
    if (auto* f = g.get_component<InputField>(); f && f->enabled()) {
      if (editing_.get() == f) {
        // The editor waits until the loop is over because finishing an edit runs callbacks that
        // may change the objects being walked.
        editor_node = &n;
      } else {
        // The field borrows size and colour from a Text in its children. Alignment 3 is middle
        // left.
        const Text* style = g.get_component_in_children<Text>();
        draw_text(dl, fonts, layout_, n, f->text.utf8(), style ? style->font_size : 24,
                  style ? style->color : glm::vec4(0.1f, 0.1f, 0.1f, 1), 3);
      }
    }
  }
  if (editor_node)
    draw_input_editor(e, *editor_node, fonts);
  else if (editing_text())
    editing_ = {};  // its object went away or was switched off
}

}  // namespace prairie

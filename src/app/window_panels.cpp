/*
 * Draws the pause panel with its settings page, the ad banners, the full-screen ad and the consent
 * form, and handles presses on them in the same pass that draws them. pause_panel edits the
 * settings it is given in place and reports through PanelResult what the caller still has to act
 * on. Rebinding a key spans calls: a click in the key table stores the action's name in
 * rebinding_, and a later capture_key uses it up. service_overlays rebuilds drawn_ from nothing on
 * each call, so screen_panels describes the latest call alone.
 */
#include "app/window_panels.h"

#include <imgui.h>

#include <fmt/format.h>
#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/consent.h"

namespace prairie {

namespace {

const ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                ImGuiWindowFlags_AlwaysAutoResize;

// The pivot of 0.5, 0.5 puts the window's own middle on the point, so an auto-sized window stays
// centred whatever its size. ImGui applies the position to the next window begun, so this has to
// come before the Begin it is meant for.
void centre_next(float w, float h) {
  ImGui::SetNextWindowPos(ImVec2(w / 2, h / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

struct Res {
  int w, h;
};
constexpr Res kResolutions[] = {{1024, 576}, {1280, 720},  {1366, 768},
                                {1600, 900}, {1920, 1080}, {2560, 1440}};

// Reads the item ImGui handled last, so it must be called before another widget is submitted.
ScreenPanels::Rect item_rect() {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {{a.x, a.y}, {b.x, b.y}};
}

// Notes the current ImGui window as a panel, unless it is appearing: an auto-sized window is
// laid out but not shown on its first frame, so its buttons are not where a pointer finds them.
int note_panel(ScreenPanels& d, const std::string& name) {
  // The -1 makes note_control and drop_panel do nothing, so callers can pass the index on without
  // checking it.
  if (ImGui::IsWindowAppearing()) return -1;
  ImVec2 a = ImGui::GetWindowPos(), sz = ImGui::GetWindowSize();
  d.panels.push_back({name, {{a.x, a.y}, {a.x + sz.x, a.y + sz.y}}});
  return static_cast<int>(d.panels.size()) - 1;
}

// Call it straight after the button it records, because the rectangle is that of the last item.
// Disabled buttons are recorded too, which lets a lookup tell a button that takes no presses yet
// from one that is not drawn.
void note_control(ScreenPanels& d, int panel, const std::string& name, bool enabled) {
  if (panel >= 0) d.controls.push_back({name, item_rect(), enabled, panel});
}

// A press on the panel closed it this frame: it is no longer there for the next locate.
void drop_panel(ScreenPanels& d, int panel) {
  if (panel < 0) return;
  // Cutting the list at the index also removes panels noted later: with panels 0 and 1, dropping 0
  // leaves none. Controls go by the same comparison, so no control is left with an index past the
  // end of panels.
  d.panels.resize(static_cast<size_t>(panel));
  std::erase_if(d.controls, [&](const ScreenPanels::Control& c) { return c.panel >= panel; });
}

}  // namespace

std::string WindowPanels::prompt_line(const WindowSettings& s) {
  const KeyBindings& b = s.bindings;
  return fmt::format(
      "{}{}{}{} move   {} jump   {} sprint   {} fire   {} mount/talk   {} call horse   Esc pause",
      b.key_for("move_forward"), b.key_for("turn_left"), b.key_for("move_back"),
      b.key_for("turn_right"), b.key_for("jump"), b.key_for("sprint"), b.key_for("fire"),
      b.key_for("mount"), b.key_for("call_horse"));
}

bool WindowPanels::capture_key(WindowSettings& s, const std::string& key) {
  if (rebinding_.empty()) return false;
  // Copied before the clear, as bind still needs the name. Clearing first means that one key ends
  // the wait whatever it is, even if bind turns it down.
  std::string action = rebinding_;
  rebinding_.clear();
  if (key == "escape") return false;  // cancels
  return s.bindings.bind(action, key);
}

PanelResult WindowPanels::pause_panel(WindowSettings& s) {
  PanelResult r;
  ImGuiIO& io = ImGui::GetIO();
  // Dim the game under the panel (the game's interface is on the background list).
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize,
                                                IM_COL32(0, 0, 0, 120));
  centre_next(io.DisplaySize.x, io.DisplaySize.y);
  // The page is chosen once per call, so a press on Settings or Back changes what the next call
  // draws, not this one.
  if (!settings_open_) {
    ImGui::Begin("Paused", nullptr, kPanel);
    if (ImGui::Button("Resume", ImVec2(240, 0))) r.resume = true;
    if (ImGui::Button("Settings", ImVec2(240, 0))) settings_open_ = true;
    if (ImGui::Button("Quit", ImVec2(240, 0))) r.quit = true;
    ImGui::Separator();
    ImGui::TextUnformatted(prompt_line(s).c_str());
    ImGui::End();
    return r;
  }
  ImGui::Begin("Settings", nullptr, kPanel);
  std::string current = fmt::format("{} x {}", s.width, s.height);
  if (ImGui::BeginCombo("Resolution", current.c_str())) {
    for (const Res& res : kResolutions) {
      std::string label = fmt::format("{} x {}", res.w, res.h);
      if (ImGui::Selectable(label.c_str(), res.w == s.width && res.h == s.height)) {
        s.width = res.w;
        s.height = res.h;
        // Both flags are set here because the size affects the display; volume, focus pause and
        // keys set settings_changed alone.
        r.settings_changed = r.display_changed = true;
      }
    }
    ImGui::EndCombo();
  }
  if (ImGui::Checkbox("Fullscreen", &s.fullscreen)) r.settings_changed = r.display_changed = true;
  // The slider works in percent while the setting is a fraction. Rounding stores the whole percent
  // that the label shows: 37.4 becomes 37 and is kept as 0.37.
  float vol = s.volume * 100;
  if (ImGui::SliderFloat("Volume", &vol, 0, 100, "%.0f%%")) {
    s.volume = std::round(vol) / 100;
    r.settings_changed = true;
  }
  if (ImGui::Checkbox("Pause when the window loses focus", &s.pause_on_focus_loss))
    r.settings_changed = true;
  ImGui::Separator();
  ImGui::TextUnformatted("Keys (click one, then press the new key; Esc cancels)");
  if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (const KeyAction& a : KeyBindings::actions()) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(a.label.c_str());
      ImGui::TableNextColumn();
      std::string label =
          rebinding_ == a.name ? std::string("press a key...") : s.bindings.key_for(a.name);
      // ImGui hides what follows ## but uses it in the widget's id, so two actions showing the
      // same key text still get separate buttons.
      label += "##" + a.name;
      // A click on another row while one is waiting moves the wait to that row.
      if (ImGui::Button(label.c_str(), ImVec2(160, 0))) rebinding_ = a.name;
    }
    ImGui::EndTable();
  }
  if (ImGui::Button("Default keys")) {
    s.bindings.reset();
    r.settings_changed = true;
  }
  ImGui::SameLine();
  // close_settings also drops a pending rebind; otherwise the next key pressed after leaving the
  // page would still be captured.
  if (ImGui::Button("Back")) close_settings();
  ImGui::End();
  return r;
}

bool WindowPanels::service_overlays(Engine& e, float w, float h) {
  bool covered = false;
  // Emptied before anything is drawn, so a closed overlay cannot be found at its old place.
  drawn_ = {};
  // This list is painted behind ImGui's windows, so the banners and the dimming for the consent
  // form lie beneath the panels.
  ImDrawList* fg = ImGui::GetBackgroundDrawList();
  if (auto* ads = e.system<AdNetwork>()) {
    // Banners sit at their positions with their sizes (in canvas pixels of a 1280x720 screen).
    float k = std::sqrt((w / 1280.0f) * (h / 720.0f));
    for (const BannerOnScreen& b : ads->banners_on_screen()) {
      // k is the geometric mean of the two screen scales. At 1920x1080 both are 1.5, so k is 1.5
      // and a 320x50 banner is drawn as 480x75.
      float bw = b.size.width * k, bh = b.size.height * k;
      // Starts at bottom centre; each case below changes just the axes that differ, which is why
      // kBottom has nothing to do.
      float x = (w - bw) / 2, y = h - bh;
      switch (b.position) {
        case BannerPosition::kTop:
          y = 0;
          break;
        case BannerPosition::kBottom:
          break;
        case BannerPosition::kTopLeft:
          x = 0, y = 0;
          break;
        case BannerPosition::kTopRight:
          x = w - bw, y = 0;
          break;
        case BannerPosition::kBottomLeft:
          x = 0;
          break;
        case BannerPosition::kBottomRight:
          x = w - bw;
          break;
        case BannerPosition::kCenter:
          y = (h - bh) / 2;
          break;
      }
      fg->AddRectFilled(ImVec2(x, y), ImVec2(x + bw, y + bh), IM_COL32(250, 250, 250, 255));
      fg->AddRect(ImVec2(x, y), ImVec2(x + bw, y + bh), IM_COL32(40, 40, 40, 255));
      fg->AddText(ImVec2(x + 8, y + bh / 2 - 8), IM_COL32(40, 40, 40, 255), "Test ad");
    }
    if (auto ov = ads->overlay()) {
      // Banners alone leave covered false, so the pointer still belongs to the game under them.
      covered = true;
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(w, h));
      ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(18, 18, 24, 255));
      ImGui::Begin("##fullscreen_ad", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings);
      int panel = note_panel(drawn_, "the full-screen ad");
      ImGui::SetCursorPos(ImVec2(w / 2 - 120, h / 2 - 40));
      ImGui::Text("Test ad (%s)", std::string(ad_format_name(ov->format)).c_str());
      ImGui::SetCursorPos(ImVec2(w / 2 - 120, h / 2 - 10));
      if (ov->seconds_left > 0)
        ImGui::Text("%s in %.0f s", ov->rewarded ? "Reward" : "Ends", std::ceil(ov->seconds_left));
      else
        ImGui::TextUnformatted(ov->rewarded ? "Reward earned" : "Ad finished");
      ImGui::SetCursorPos(ImVec2(w - 140, 20));
      // A rewarded ad takes Close even while its countdown runs; other formats wait for
      // close_enabled. The value is computed once so that BeginDisabled and EndDisabled stay
      // paired.
      bool can_close = ov->close_enabled || ov->rewarded;
      if (!can_close) ImGui::BeginDisabled();
      bool closed = false;
      if (ImGui::Button("Close", ImVec2(120, 40)))
        e.run_as_input([&] { closed = ads->close_overlay(); });
      note_control(drawn_, panel, "overlay:close", can_close);
      if (!can_close) ImGui::EndDisabled();
      ImGui::End();
      ImGui::PopStyleColor();
      if (closed) drop_panel(drawn_, panel);
    }
  }
  // Handled after the ad so that its panel gets the higher index. With both noted, the ad is 0 and
  // the form is 1, and a search above the ad's Close button finds the form.
  if (auto* consent = e.system<ConsentService>(); consent && consent->form_showing()) {
    covered = true;
    fg->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(0, 0, 0, 140));
    centre_next(w, h);
    ImGui::Begin("Your privacy", nullptr, kPanel);
    int panel = note_panel(drawn_, "the consent form");
    ImGui::TextUnformatted("We and our partners use data to show ads and improve the game.");
    ImGui::TextUnformatted("You can change your choice at any time in the game's settings.");
    // Either choice closes the form; the service records consent as given its answer.
    bool answered = false;
    if (ImGui::Button("Accept", ImVec2(160, 0)))
      e.run_as_input([&] { answered = consent->dismiss_form(); });
    note_control(drawn_, panel, "consent:accept", true);
    ImGui::SameLine();
    if (ImGui::Button("Decline", ImVec2(160, 0)))
      e.run_as_input([&] { answered = consent->dismiss_form(); });
    note_control(drawn_, panel, "consent:decline", true);
    ImGui::End();
    if (answered) drop_panel(drawn_, panel);
  }
  return covered;
}

}  // namespace prairie

// The desktop client: the game in an SDL2 window with an OpenGL 3.3 core context. It is a
// view of the runtime: it steps the same engine the headless runner steps, draws what the
// scene holds and feeds keys and the mouse into the same input layer the script uses.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <time.h>

#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/audio_sdl.h"
#include "app/frame_clock.h"
#include "app/gl_api.h"
#include "app/key_bindings.h"
#include "app/loading_frame.h"
#include "app/minimap_draw.h"
#include "app/minimap_view.h"
#include "app/options.h"
#include "app/rain_draw.h"
#include "app/renderer_gl.h"
#include "app/touch_controls.h"
#include "app/ui_draw.h"
#include "app/window_panels.h"
#include "app/window_script.h"
#include "app/window_settings.h"
#include "platform/automation/automation.h"
#include "platform/base/png_codec.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/packages/rain_effect.h"
#include "platform/world/navigation.h"

namespace prairie {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double cpu_ms_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Frame-time figures, printed when the window closes. A frame's work runs from the end of the
// previous frame to the end of its buffer swap (a software renderer does its drawing in the
// swap); a frame's cycle adds the wait that holds it to the step rate, so the cycles give the
// frame rate a person sees. The CPU time is the whole process's (every thread) over a cycle.
struct FrameStats {
  long frames = 0, steps = 0, cycles = 0;
  double sim_ms = 0, draw_ms = 0, swap_ms = 0, work_ms = 0, work_max = 0;
  double cycle_ms = 0, cpu_ms = 0;
  void add(double sim, double draw, double swap, double work, int n) {
    ++frames;
    steps += n;
    sim_ms += sim;
    draw_ms += draw;
    swap_ms += swap;
    work_ms += work;
    work_max = std::max(work_max, work);
  }
  void add_cycle(double wall, double cpu) {
    ++cycles;
    cycle_ms += wall;
    cpu_ms += cpu;
  }
  std::string text() const {
    if (!frames) return "no frames drawn";
    std::string out = fmt::format(
        "{} frames, {} steps; a frame takes {:.3f} ms (max {:.3f}): simulation {:.3f}, drawing "
        "{:.3f}, buffer swap {:.3f}",
        frames, steps, work_ms / frames, work_max, sim_ms / frames, draw_ms / frames,
        swap_ms / frames);
    if (cycles > 0 && cycle_ms > 0)
      out +=
          fmt::format("; {:.3f} ms of CPU a frame (all threads); shown at {:.1f} frames a second",
                      cpu_ms / cycles, 1000.0 * cycles / cycle_ms);
    return out;
  }
};

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Client : public WindowScriptHost {
 public:
  Client(const AppOptions& o, SDL_Window* w, WindowSettings s, std::string settings_path)
      : o_(o), window_(w), settings_(std::move(s)), settings_path_(std::move(settings_path)) {}

  glm::vec2 screen_size() const override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  void set_live_input(bool live) override { live_input_ = live; }
  const ScreenPanels& screen_panels() const override { return panels_.screen_panels(); }

  bool init(std::string* error);
  int play(Engine& e);
  void shutdown();

 private:
  void handle_events(Engine& e, bool interactive);
  void key(Engine& e, const SDL_KeyboardEvent& k, bool interactive);
  void draw_key_badges(const WindowSettings& s);
  void release_all_keys(Engine& e);
  // Draws one frame of the window; false once the window should close.
  void present(Engine& e, bool interactive);
  void loading_frame(Engine& e, float progress);
  void save_settings();
  void apply_display();
  bool screenshot_due(Engine& e) const {
    return !o_.screenshot_file.empty() && !shot_taken_ &&
           e.real_time() + 1e-9 >= o_.screenshot_after;
  }
  void take_screenshot(int w, int h);
  void print_stats() const {
    for (auto& [scene, st] : stats_)
      std::cerr << "frame time in " << scene << ": " << st.text() << "\n";
  }

  const AppOptions& o_;
  SDL_Window* window_;
  WindowSettings settings_;
  std::string settings_path_;
  WorldRenderer world_;
  UiDraw ui_;
  UiFonts fonts_;
  WindowPanels panels_;
  AudioMixer audio_;
  std::map<std::string, FrameStats> stats_;  // by scene
  FrameClock clock_{1.0 / 60.0};

  bool quit_ = false, paused_ = false, show_colliders_ = false, shot_taken_ = false;
  bool live_input_ = false;      // while a script plays: the mouse and keys play too
  bool playing_script_ = false;  // the script owns the clock: nothing pauses it
  int exit_code_ = 0;
  UiDraw::Pointer pointer_;
  std::vector<UiDraw::PointerEdge> edges_;  // presses and releases since the last frame
  TouchControls touch_;
  bool world_pointer_down_ = false;
  std::map<std::string, std::vector<std::string>> held_;  // physical key -> game keys fed
  double frame_sim_ms_ = 0;
  int frame_steps_ = 0;
  Clock::time_point pace_ = Clock::now();
  Clock::time_point frame_end_ = Clock::now();  // of the last frame, after its wait
  double frame_end_cpu_ = cpu_ms_now();
  bool had_frame_ = false;
  bool in_present_ = false;
  Clock::time_point loading_drawn_ = Clock::now();  // the last loading frame, or the bake's start
};

bool Client::init(std::string* error) {
  const char* missing = nullptr;
  if (!gl::load(&missing)) {
    *error = fmt::format("the OpenGL driver lacks {}", missing ? missing : "a function");
    return false;
  }
  if (!world_.init(error)) return false;
  world_.textures().set_content_root(o_.content_dir);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the window keeps no layout file of its own
  ImGui::StyleColorsDark();
  if (std::filesystem::exists(kFontPath)) {
    // Latin text with the typographic dashes, quotes and ellipsis.
    static const ImWchar kGlyphs[] = {0x0020, 0x00ff, 0x2010, 0x205e, 0};
    io.Fonts->AddFontFromFileTTF(kFontPath, 18, nullptr, kGlyphs);  // panels
    for (float size : {13.0f, 18.0f, 24.0f, 32.0f, 44.0f, 60.0f, 80.0f, 100.0f})
      fonts_.baked.emplace_back(size,
                                io.Fonts->AddFontFromFileTTF(kFontPath, size, nullptr, kGlyphs));
  } else {
    spdlog::warn("no interface font at {}; using the built-in one", kFontPath);
    io.Fonts->AddFontDefault();
  }
  SDL_GLContext ctx = SDL_GL_GetCurrentContext();
  ImGui_ImplSDL2_InitForOpenGL(window_, ctx);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  std::string why;
  if (audio_.open(&why))
    audio_.set_content_root(o_.content_dir);
  else
    spdlog::warn("no sound: {}", why);
  return true;
}

void Client::shutdown() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void Client::save_settings() {
  std::string err;
  if (!save_window_settings(settings_path_, settings_, &err))
    spdlog::warn("settings not saved: {}", err);
  AudioListener::set_volume(settings_.volume);
}

void Client::apply_display() {
  SDL_SetWindowFullscreen(window_, settings_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!settings_.fullscreen) SDL_SetWindowSize(window_, settings_.width, settings_.height);
}

void Client::release_all_keys(Engine& e) {
  for (auto& [k, games] : held_)
    for (auto& g : games) e.input().queue_key(g, false);
  held_.clear();
  touch_.release_all(e);
}

void Client::key(Engine& e, const SDL_KeyboardEvent& k, bool interactive) {
  std::string name = key_name_of(k.keysym.sym);
  if (name.empty()) return;
  bool down = k.type == SDL_KEYDOWN;
  if (!down) {
    auto it = held_.find(name);
    if (it != held_.end()) {
      for (auto& g : it->second) e.input().queue_key(g, false);
      held_.erase(it);
    }
    for (auto& action : settings_.bindings.actions_for_key(name)) touch_.release(e, action);
    return;
  }
  if (k.repeat) return;
  if (panels_.capturing_key()) {
    if (panels_.capture_key(settings_, name)) save_settings();
    return;
  }
  if (name == "f3") {
    show_colliders_ = !show_colliders_;
    return;
  }
  if (!interactive) return;
  if (name == "escape" && !playing_script_) {
    paused_ = !paused_;
    panels_.close_settings();
    if (paused_) release_all_keys(e);
    clock_.reset();
    return;
  }
  if (paused_ || ui_.editing_text() || ImGui::GetIO().WantTextInput) return;
  // A key whose on-screen control is showing presses that control instead.
  bool pressed_control = false;
  for (auto& action : settings_.bindings.actions_for_key(name))
    pressed_control = touch_.press(e, action) || pressed_control;
  if (pressed_control) return;
  auto games = settings_.bindings.game_keys_for(name);
  for (auto& g : games) e.input().queue_key(g, true);
  held_[name] = games;
}

void Client::handle_events(Engine& e, bool interactive) {
  SDL_Event ev;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  e.device().set_screen_size(w, h);  // world touches cast their ray through this screen
  // A click in the world acts at the next step, a click on a control while this frame is drawn:
  // what follows a click in the world waits for the next frame, so two quick clicks (a target,
  // then Fire) act in the order they were made.
  bool world_clicked = false;
  while (!world_clicked && SDL_PollEvent(&ev)) {
    ImGui_ImplSDL2_ProcessEvent(&ev);
    switch (ev.type) {
      case SDL_QUIT:
        quit_ = true;
        e.device().quit();
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          release_all_keys(e);
          if (interactive && !playing_script_ && settings_.pause_on_focus_loss) paused_ = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        key(e, ev.key, interactive);
        break;
      case SDL_MOUSEMOTION:
        pointer_.pos = {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)};
        if (interactive && !paused_)
          e.input().queue_pointer_move({pointer_.pos.x, static_cast<float>(h) - pointer_.pos.y});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT) break;
        pointer_.pos = {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
        pointer_.down = ev.type == SDL_MOUSEBUTTONDOWN;
        edges_.push_back({pointer_.pos, pointer_.down});
        if (!interactive || paused_) break;
        // The world sees presses that no control took; it always sees the release of its own.
        // Where the press is, not where the pointer hovered at the last frame: a quick move and
        // click arrive together.
        if (pointer_.down && !ui_.over_ui_at(pointer_.pos) && !ImGui::GetIO().WantCaptureMouse) {
          world_pointer_down_ = true;
          e.input().queue_pointer({pointer_.pos.x, static_cast<float>(h) - pointer_.pos.y}, true);
        } else if (!pointer_.down && world_pointer_down_) {
          world_pointer_down_ = false;
          e.input().queue_pointer({pointer_.pos.x, static_cast<float>(h) - pointer_.pos.y}, false);
          world_clicked = true;
        }
        break;
      case SDL_MOUSEWHEEL:
        if (interactive && !paused_) e.input().queue_scroll(static_cast<float>(ev.wheel.y) * 0.1f);
        break;
      default:
        break;
    }
  }
}

// The key of each on-screen control, in a small tag at its top right corner.
void Client::draw_key_badges(const WindowSettings& s) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const UiLayout& l = ui_.layout();
  for (auto& [action, handle] : touch_.on_screen()) {
    GameObject* g = handle.get();
    if (!g) continue;
    // The jump key fires when there is no jump control: that tag goes on the fire control.
    if (action == "jump" && touch_.control_for("fire") == g) continue;
    std::string label = s.bindings.key_for(action);
    if (action == "fire" && touch_.control_for("jump") == g)
      label += " / " + s.bindings.key_for("jump");
    for (const UiNode& n : l.nodes) {
      if (n.object != g) continue;
      glm::vec2 tr = l.to_screen(glm::vec2(n.rotation * glm::vec3(n.rect.max, 1)));
      ImFont* font = fonts_.pick(kMinTextPx + 2);
      float px = std::max(kMinTextPx + 2, 16 * l.scale);
      ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0, label.c_str());
      ImVec2 lo(tr.x - size.x - 8, tr.y - 4), hi(tr.x + 4, tr.y + size.y + 2);
      dl->AddRectFilled(lo, hi, IM_COL32(20, 20, 20, 200), 4);
      dl->AddText(font, px, ImVec2(lo.x + 6, lo.y + 3), IM_COL32(255, 255, 255, 255),
                  label.c_str());
      break;
    }
  }
}

void Client::take_screenshot(int w, int h) {
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h * 4);
  std::vector<uint8_t> rows(img.pixels.size());
  gl::ReadBuffer(GL_BACK);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(&rows[(h - 1 - y) * stride], stride, &img.pixels[y * stride]);
  for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;  // the window is opaque
  std::string err;
  shot_taken_ = true;
  if (write_png(o_.screenshot_file, img, &err)) {
    std::cout << "screenshot written: " << o_.screenshot_file << " (" << w << "x" << h << ")\n";
  } else {
    std::cerr << "prairie: cannot write the screenshot " << o_.screenshot_file << ": " << err
              << "\n";
    exit_code_ = 1;
  }
  quit_ = true;
}

void Client::present(Engine& e, bool interactive) {
  in_present_ = true;
  auto t0 = Clock::now();
  audio_.update(e);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  ImGuiIO& io = ImGui::GetIO();

  world_.draw_model_pictures(e);
  world_.draw(e, w, h, show_colliders_);
  // Rain lies over the camera's picture and under the interface.
  for (RainEffect* rain : e.find_all<RainEffect>())
    if (rain->raining()) {
      draw_rain(ImGui::GetBackgroundDrawList(), *rain, io.DisplaySize.x, io.DisplaySize.y,
                e.real_time());
      break;
    }
  bool covered = panels_.service_overlays(e, io.DisplaySize.x, io.DisplaySize.y);
  // The game's interface goes under the service overlays, which ImGui windows draw on top.
  UiDraw::Pointer p = covered ? UiDraw::Pointer{} : pointer_;
  std::vector<UiDraw::PointerEdge> edges;
  if (!covered) edges.swap(edges_);
  edges_.clear();
  ui_.frame(e, {io.DisplaySize.x, io.DisplaySize.y}, p, edges, interactive && !paused_ && !covered,
            ImGui::GetBackgroundDrawList(), fonts_, world_.textures());
  touch_.update(ui_.layout());
  draw_key_badges(settings_);
  draw_minimap(ImGui::GetBackgroundDrawList(), gather_minimap(e), io.DisplaySize.x,
               io.DisplaySize.y, e.real_time());
  if (interactive && paused_) {
    PanelResult r = panels_.pause_panel(settings_);
    if (r.settings_changed) save_settings();
    if (r.display_changed) apply_display();
    if (r.resume) {
      paused_ = false;
      clock_.reset();
    }
    if (r.quit) quit_ = true;
  } else if (!interactive && o_.screenshot_file.empty()) {
    ImGui::GetForegroundDrawList()->AddText(ImVec2(8, 6), IM_COL32(255, 255, 255, 200),
                                            "playing a script");
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  double draw_ms = ms_since(t0);
  if (screenshot_due(e)) take_screenshot(w, h);
  auto swap_start = Clock::now();
  SDL_GL_SwapWindow(window_);
  FrameStats& st = stats_[e.active_scene() ? e.active_scene()->name() : ""];
  st.add(frame_sim_ms_, draw_ms, ms_since(swap_start), ms_since(frame_end_), frame_steps_);
  frame_sim_ms_ = 0;
  frame_steps_ = 0;

  // Without a display that paces the swaps (a virtual one), hold the frame to the step rate.
  pace_ +=
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clock_.step()));
  auto now = Clock::now();
  if (pace_ > now)
    std::this_thread::sleep_until(pace_);
  else if (now - pace_ > std::chrono::milliseconds(100))
    pace_ = now;
  auto end = Clock::now();
  double cpu = cpu_ms_now();
  if (had_frame_)
    st.add_cycle(std::chrono::duration<double, std::milli>(end - frame_end_).count(),
                 cpu - frame_end_cpu_);
  had_frame_ = true;
  frame_end_ = end;
  frame_end_cpu_ = cpu;
  in_present_ = false;
}

// Heard as each tile of a cold navigation bake is done, while the scene loads and nothing
// else is drawn: the loading frame at most every 50 ms (none for a quicker bake), with the
// events read so the desktop does not take the window for hung.
void Client::loading_frame(Engine& e, float progress) {
  auto now = Clock::now();
  if (progress <= 0) {
    loading_drawn_ = now;
    return;
  }
  if (progress >= 1 || in_present_ || now - loading_drawn_ < std::chrono::milliseconds(50)) return;
  loading_drawn_ = now;
  handle_events(e, false);
  edges_.clear();  // a click on the loading frame presses nothing in the scene it loads
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  ImGuiIO& io = ImGui::GetIO();
  draw_loading_frame(ImGui::GetBackgroundDrawList(), fonts_, io.DisplaySize.x, io.DisplaySize.y,
                     progress);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (screenshot_due(e)) take_screenshot(w, h);
  SDL_GL_SwapWindow(window_);
}

int Client::play(Engine& e) {
  frame_end_ = Clock::now();
  frame_end_cpu_ = cpu_ms_now();
  AudioListener::set_volume(settings_.volume);
  // The engine goes before this client does, and its listener with it.
  if (auto* nav = e.system<NavigationSystem>())
    nav->set_progress_listener([this, &e](float p) { loading_frame(e, p); });
  if (auto* as = e.system<AudioSystem>())
    as->set_output([this](const PlayedSound& s) { audio_.play(s); });

  ScriptRunner::Options so;
  so.dt = static_cast<float>(clock_.step());
  so.verbose = o_.verbose;
  so.out = o_.script.empty() ? nullptr : &std::cout;  // the transcript is the script's
  ScriptRunner runner(e, so);

  if (!o_.script.empty()) {
    // The script plays at the pace of the window and each of its frames is drawn, so a
    // scenario can be watched. The mouse and keys only watch, unless the script says
    // `input live` (then a real pointer plays while the script awaits and checks).
    const std::string& text = o_.script_text;
    e.set_render_callback([&] {
      handle_events(e, live_input_);
      if (quit_) e.device().quit();
      frame_steps_ = 1;
      frame_sim_ms_ = ms_since(frame_end_);  // the script's and this step's work so far
      present(e, live_input_);
      if (quit_) e.device().quit();
    });
    set_window_script_host(this);
    playing_script_ = true;
    int rc = runner.run(text, o_.script == "-" ? "<stdin>" : o_.script);
    set_window_script_host(nullptr);
    playing_script_ = false;
    if (rc != 0 && !shot_taken_) {
      std::cerr << runner.error_message() << "\n";
      e.set_render_callback(nullptr);
      return rc;
    }
    if (rc == 0)
      std::cout << "script passed: " << (o_.script == "-" ? "<stdin>" : o_.script) << "\n";
    if (o_.seconds > 0 && !quit_) runner.advance(o_.seconds);
    e.set_render_callback(nullptr);
    if (o_.verbose) print_stats();
    return shot_taken_ ? exit_code_ : rc;
  }

  try {
    runner.ensure_booted();  // the first scene: bad content stops the start here
  } catch (const std::exception& ex) {
    std::cerr << "prairie: cannot start: " << ex.what() << "\n";
    return 1;
  }
  auto last = Clock::now();
  double deadline = o_.seconds;  // none when below 0
  while (!quit_ && !e.device().quit_requested()) {
    handle_events(e, true);
    auto now = Clock::now();
    double real = std::chrono::duration<double>(now - last).count();
    last = now;
    int n = paused_ ? 0 : clock_.advance(real);
    if (paused_) clock_.reset();
    // A screenshot is taken after exactly its seconds of play, whatever the machine's speed.
    if (!o_.screenshot_file.empty() && n == 0 && !paused_ && !screenshot_due(e)) n = 1;
    auto t = Clock::now();
    for (int i = 0; i < n && !screenshot_due(e); ++i) e.step(static_cast<float>(clock_.step()));
    frame_sim_ms_ = ms_since(t);
    frame_steps_ = n;
    present(e, true);
    if (deadline >= 0 && e.real_time() + 1e-9 >= deadline) break;
  }
  if (o_.verbose || !o_.screenshot_file.empty()) print_stats();
  return exit_code_;
}

}  // namespace

int run_window(const AppOptions& o) {
  std::string settings_path = default_window_settings_path();
  std::string problem;
  WindowSettings ws = load_window_settings(settings_path, &problem);
  if (!problem.empty()) spdlog::warn("{}", problem);
  // Flags choose for this run only; the settings file keeps the player's choice.
  WindowSettings run = ws;
  if (o.resolution_given) {
    run.width = o.width;
    run.height = o.height;
  }
  if (o.fullscreen >= 0) run.fullscreen = o.fullscreen == 1;

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "prairie: no display to open the game window on (" << SDL_GetError()
              << "); playing headless instead (--headless chooses that without trying)\n";
    return kNoWindow;
  }
  // With no display SDL falls back to drawing off screen; that is no window for a player,
  // unless it was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string_view dv = driver ? driver : "";
  if ((dv == "offscreen" || dv == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    std::cerr << "prairie: no display to open the game window on; playing headless instead "
                 "(--headless chooses that without trying)\n";
    SDL_Quit();
    return kNoWindow;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (run.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("Prairie", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        run.width, run.height, flags);
  if (!window) {
    std::cerr << "prairie: cannot open the game window (" << SDL_GetError()
              << "); playing headless instead (--headless chooses that without trying)\n";
    SDL_Quit();
    return kNoWindow;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    std::cerr << "prairie: the display has no OpenGL 3.3 (" << SDL_GetError()
              << "); playing headless instead (--headless chooses that without trying)\n";
    SDL_DestroyWindow(window);
    SDL_Quit();
    return kNoWindow;
  }
  SDL_GL_MakeCurrent(window, ctx);
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive where there is one

  int rc = 0;
  {
    Client client(o, window, ws, settings_path);
    std::string err;
    if (!client.init(&err)) {
      std::cerr << "prairie: cannot draw in the game window: " << err << "\n";
      rc = 2;
    } else {
      std::unique_ptr<Engine> engine;
      try {
        EngineOptions eo;
        eo.content_dir = o.content_dir;
        eo.data_dir = o.data_dir;
        eo.seed = o.seed;
        eo.headless = false;
        engine = std::make_unique<Engine>(eo);
        for (auto& kv : o.settings) engine->settings().set_from_flag(kv);
      } catch (const std::exception& e) {
        std::cerr << "prairie: cannot start: " << e.what() << "\n";
        rc = 1;
      }
      if (engine) {
        rc = client.play(*engine);
        engine.reset();
      }
      client.shutdown();
    }
  }
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return rc;
}

}  // namespace prairie

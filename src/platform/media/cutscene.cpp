/*
 * Plays timed cutscenes by moving objects along sorted keys. CutscenePlayer::play poses the tracks
 * and registers the player with CutsceneSystem, whose animation_step advances it each frame until
 * it ends or is stopped. Both endings go through stop, which raises the stopped event. awake has
 * to sort the keys before the tracks are applied, since apply_tracks searches them in time order.
 */
#include "platform/media/cutscene.h"

#include <algorithm>

#include "platform/base/transcript.h"
#include "platform/world/camera.h"

namespace prairie {

void CutsceneKey::bind(ClassBuilder<CutsceneKey>& b) {
  b.field("time", &CutsceneKey::time)
      .field("position", &CutsceneKey::position)
      .field("rotation", &CutsceneKey::rotation)
      .field("fieldOfView", &CutsceneKey::field_of_view);
}

void CutsceneTrack::bind(ClassBuilder<CutsceneTrack>& b) {
  b.field("target", &CutsceneTrack::target).field("keys", &CutsceneTrack::keys);
}

void CutscenePlayer::bind(ClassBuilder<CutscenePlayer>& b) {
  b.field("duration", &CutscenePlayer::duration)
      .field("playOnAwake", &CutscenePlayer::play_on_awake)
      .field("unscaledTime", &CutscenePlayer::unscaled_time)
      .field("tracks", &CutscenePlayer::tracks)
      .field("stopped", &CutscenePlayer::stopped)
      .op("Play", &CutscenePlayer::Play)
      .op("Stop", &CutscenePlayer::Stop);
}
PRAIRIE_TYPE(CutscenePlayer)

void CutscenePlayer::awake() {
  for (auto& t : tracks) {
    // Stable, so keys that share a time keep their written order. Two keys at time 2 make a cut:
    // from 2 on, the second one applies.
    std::stable_sort(t.keys.begin(), t.keys.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
    if (duration <= 0 && !t.keys.empty()) duration = std::max(duration, t.keys.back().time);
  }
}

void CutscenePlayer::on_enable() {
  if (play_on_awake) play();
}

void CutscenePlayer::on_disable() {
  // A cutscene switched off mid-way ends there: its listeners must still hear of it.
  if (playing_) stop();
}

void CutscenePlayer::play() {
  if (!is_active_and_enabled()) return;
  // A paused cutscene passes this test and goes on from its current time; a running one is left as
  // it is.
  if (playing_ && !paused_) return;
  if (!playing_) time_ = 0;
  playing_ = true;
  paused_ = false;
  // Posed at once, so the objects do not wait for the next animation step to take their first
  // pose.
  apply_tracks();
  transcript_note("cutscene", "play " + game_object().path());
  if (Engine::has_current())
    if (auto* s = engine().system<CutsceneSystem>()) s->add(this);
}

void CutscenePlayer::stop() {
  bool was = playing_;
  // The state is reset before the event is raised. A listener may then call play to start again
  // from 0, and a nested stop finds nothing playing and does not raise the event twice.
  playing_ = false;
  paused_ = false;
  time_ = 0;
  if (was) {
    if (owner()) transcript_note("cutscene", "stopped " + game_object().path());
    stopped.invoke();
  }
}

void CutscenePlayer::set_time(double t) {
  time_ = std::clamp(t, 0.0, static_cast<double>(duration));
  apply_tracks();
}

void CutscenePlayer::finish() {
  // The natural end: the tracks hold their last pose; time rewinds as with stop.
  time_ = duration;
  // Applied before stop, which sets the time to 0 but leaves the tracks alone; that is why the
  // last pose stays on screen.
  apply_tracks();
  stop();
}

void CutscenePlayer::advance(float scaled_dt, float real_dt) {
  if (!playing_ || paused_) return;
  time_ += unscaled_time ? real_dt : scaled_dt;
  // A small allowance, so frame times that add up to the duration end it on that frame.
  if (time_ + 1e-6 >= duration) {
    finish();
    return;
  }
  apply_tracks();
}

void CutscenePlayer::apply_tracks() {
  float t = static_cast<float>(time_);
  for (auto& track : tracks) {
    GameObject* g = track.target.get();
    if (!g || track.keys.empty()) continue;
    const auto& keys = track.keys;
    // Finds the last key at or before t. Before the first key i stays 0 and the clamp below holds
    // f at 0; at the last key b equals a, so the span is 0.
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
    const CutsceneKey& a = keys[i];
    const CutsceneKey& b = i + 1 < keys.size() ? keys[i + 1] : keys[i];
    float span = b.time - a.time;
    // With keys at 0 and 4, t = 1 gives f = 0.25, and an x going from 0 to 8 stands at 2. The span
    // test avoids a division by zero.
    float f = span > 0 ? std::clamp((t - a.time) / span, 0.0f, 1.0f) : 0.0f;
    g->set_position(glm::mix(a.position, b.position, f));
    g->set_rotation(
        glm::slerp(quat_from_euler_deg(a.rotation), quat_from_euler_deg(b.rotation), f));
    // A first key without a field of view leaves the camera untouched; if just the second lacks
    // one, the first's value is held.
    if (a.field_of_view >= 0)
      if (auto* cam = g->get_component<Camera>())
        cam->field_of_view =
            b.field_of_view >= 0 ? glm::mix(a.field_of_view, b.field_of_view, f) : a.field_of_view;
  }
}

PRAIRIE_SYSTEM(CutsceneSystem)

void CutsceneSystem::add(CutscenePlayer* p) {
  Handle<CutscenePlayer> h(p);
  // A player stopped and started again within one step is still listed, and a second entry would
  // advance it twice a frame.
  if (std::find(playing_.begin(), playing_.end(), h) == playing_.end()) playing_.push_back(h);
}

void CutsceneSystem::animation_step(float dt) {
  // A copy, because advancing may raise stopped, and a listener that plays another cutscene adds
  // to playing_ during the loop. That one first advances on the next step.
  auto now = playing_;
  for (auto& h : now)
    if (CutscenePlayer* p = h.get()) p->advance(dt, e_.unscaled_delta_time());
  std::erase_if(playing_, [](const Handle<CutscenePlayer>& h) {
    CutscenePlayer* p = h.get();
    // Paused players count as playing and stay listed; stopped ones and those whose handle no
    // longer resolves are dropped.
    return !p || !p->playing();
  });
}

}  // namespace prairie

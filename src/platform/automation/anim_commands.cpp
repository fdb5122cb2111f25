// Script expectations for animation, cutscenes, sounds and riding.
#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/media/animation.h"
#include "platform/media/audio.h"
#include "platform/media/cutscene.h"
#include "platform/packages/riding.h"

namespace prairie {
namespace {

CutscenePlayer* cutscene_at(ScriptRunner& r, const std::string& ref) {
  GameObject* g = r.resolve_ref(ref);
  auto* p = g->get_component<CutscenePlayer>();
  if (!p) p = g->get_component_in_children<CutscenePlayer>(true);
  if (!p) r.fail(ref + " has no cutscene player");
  return p;
}

Rider* the_rider(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() == 3) {
    GameObject* g = r.resolve_ref(a[2].text);
    auto* rider = g->get_component<Rider>();
    if (!rider) r.fail(a[2].text + " has no rider");
    return rider;
  }
  // The player's rider: the one on an object tagged "Player", else the only one.
  auto all = r.engine().find_all<Rider>(true);
  for (Rider* x : all)
    if (x->game_object().compare_tag("Player")) return x;
  if (all.size() == 1) return all.front();
  r.fail(all.empty() ? "the scene has no rider"
                     : "several riders and none is tagged \"Player\"; name one");
}

[[maybe_unused]] const bool anim_commands_registered = [] {
  ScriptRunner::add_expect("param", [](ScriptRunner& r, const ScriptRunner::Args& a) {
    if (a.size() != 6 || a[4].text != "==") r.syntax("usage: expect param REF NAME == VALUE");
    GameObject* g = r.resolve_ref(a[2].text);
    auto* anim = g->get_component<Animator>();
    if (!anim) r.fail(a[2].text + " has no animator");
    if (!anim->controller) r.fail(a[2].text + " has an animator without a controller");
    auto have = anim->parameter(a[3].text);
    if (!have)
      r.fail(fmt::format("the controller {} has no parameter '{}'", anim->controller->path(),
                         a[3].text));
    Value want = r.parse_value(a[5]);
    if (!values_equal(*have, want)) r.fail("found " + have->describe());
  });
  auto cutscene_state = [](bool want_playing) {
    return [want_playing](ScriptRunner& r, const ScriptRunner::Args& a) {
      if (a.size() != 3)
        r.syntax(want_playing ? "usage: expect playing REF" : "usage: expect stopped REF");
      CutscenePlayer* p = cutscene_at(r, a[2].text);
      if (p->playing() != want_playing)
        r.fail(p->playing()
                   ? fmt::format("found it playing at {:.2f} s of {:.2f} s", p->time(), p->duration)
                   : "found it stopped");
    };
  };
  ScriptRunner::add_expect("playing", cutscene_state(true));
  ScriptRunner::add_expect("stopped", cutscene_state(false));
  ScriptRunner::add_expect("sound", [](ScriptRunner& r, const ScriptRunner::Args& a) {
    if ((a.size() != 3 && a.size() != 4) || !a[2].quoted)
      r.syntax("usage: expect sound \"CLIP\" [COUNT]");
    auto* sys = r.engine().system<AudioSystem>();
    size_t have = sys ? sys->count(a[2].text) : 0;
    if (a.size() == 3) {
      if (have == 0) r.fail(fmt::format("\"{}\" never played", a[2].text));
      return;
    }
    Value n = r.parse_value(a[3]);
    if (!std::holds_alternative<int64_t>(n.v) || n.as_int() < 0)
      r.syntax("COUNT is a whole number");
    if (have != static_cast<size_t>(n.as_int()))
      r.fail(fmt::format("\"{}\" played {} times", a[2].text, have));
  });
  auto riding_state = [](bool want_riding) {
    return [want_riding](ScriptRunner& r, const ScriptRunner::Args& a) {
      if (a.size() != 2 && a.size() != 3)
        r.syntax(want_riding ? "usage: expect riding [REF]" : "usage: expect on-foot [REF]");
      Rider* rider = the_rider(r, a);
      if (rider->is_riding() != want_riding)
        r.fail(rider->is_riding() ? "found the rider riding" : "found the rider on foot");
    };
  };
  ScriptRunner::add_expect("riding", riding_state(true));
  ScriptRunner::add_expect("on-foot", riding_state(false));
  return true;
}();

}  // namespace
}  // namespace prairie

// Script expectations for animation, cutscenes, sounds and riding.
#include <limits>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/media/animation.h"
#include "platform/media/audio.h"
#include "platform/media/cutscene.h"
#include "platform/packages/riding.h"

namespace prairie {
namespace {

// The player on the object itself wins over one further down. Callers use the result without a
// null check, which holds because fail leaves by an exception.
CutscenePlayer* cutscene_at(ScriptRunner& r, const std::string& ref) {
  GameObject* g = r.resolve_ref(ref);
  auto* p = g->get_component<CutscenePlayer>();
  if (!p) p = g->get_component_in_children<CutscenePlayer>(true);
  if (!p) r.fail(ref + " has no cutscene player");
  return p;
}

// The caller has already checked the argument count: two words of command name, then an optional
// reference in a[2]. An object the script names must carry the rider itself; its children are not
// searched.
Rider* the_rider(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() == 3) {
    GameObject* g = r.resolve_ref(a[2].text);
    auto* rider = g->get_component<Rider>();
    if (!rider) r.fail(a[2].text + " has no rider");
    return rider;
  }
  // The player's rider: the one on an object tagged "Player", else the only one.
  auto all = r.engine().find_all<Rider>(true);
  // The first tagged rider is taken even when several carry the tag; only the untagged case
  // insists on a single one.
  for (Rider* x : all)
    if (x->game_object().compare_tag("Player")) return x;
  if (all.size() == 1) return all.front();
  r.fail(all.empty() ? "the scene has no rider"
                     : "several riders and none is tagged \"Player\"; name one");
}

// The initialiser does the registering as a side effect while the program's static objects are
// built, so the commands exist before a script runs. The bool itself carries no information.
[[maybe_unused]] const bool anim_commands_registered = [] {
  // The six tokens are the two command words, REF, NAME, == and VALUE. Unquoted tokens end only at
  // white space, so Speed==3 would be a single token and lead to the usage message.
  auto expect_param = [](ScriptRunner& r, const ScriptRunner::Args& a) {
    if (a.size() != 6 || a[4].text != "==") r.bad_usage();
    GameObject* g = r.resolve_ref(a[2].text);
    auto* anim = g->get_component<Animator>();
    if (!anim) r.fail(a[2].text + " has no animator");
    if (!anim->controller) r.fail(a[2].text + " has an animator without a controller");
    auto have = anim->parameter(a[3].text);
    if (!have)
      r.fail(fmt::format("the controller {} has no parameter '{}'", anim->controller->path(),
                         a[3].text));
    // VALUE is parsed last, so a malformed one is reported only once the parameter has been found.
    Value want = r.parse_value(a[5]);
    if (!values_equal(*have, want)) r.fail("found " + have->describe());
  };
  auto expect_state = [](ScriptRunner& r, const ScriptRunner::Args& a) {
    if (a.size() != 4) r.bad_usage();
    GameObject* g = r.resolve_ref(a[2].text);
    auto* anim = g->get_component<Animator>();
    if (!anim) r.fail(a[2].text + " has no animator");
    if (!anim->controller) r.fail(a[2].text + " has an animator without a controller");
    std::string have = anim->current_state_name();
    if (have != a[3].text) r.fail("found it in the state '" + have + "'");
  };
  // One body serves both the playing and the stopped expectation. The flag is captured by value
  // because the returned lambda outlives this call.
  auto cutscene_state = [](bool want_playing) {
    return [want_playing](ScriptRunner& r, const ScriptRunner::Args& a) {
      if (a.size() != 3) r.bad_usage();
      CutscenePlayer* p = cutscene_at(r, a[2].text);
      if (p->playing() != want_playing)
        r.fail(p->playing()
                   ? fmt::format("found it playing at {:.2f} s of {:.2f} s", p->time(), p->duration)
                   : "found it stopped");
    };
  };
  auto expect_sound = [](ScriptRunner& r, const ScriptRunner::Args& a) {
    // The clip name has to be a quoted token; an unquoted one gets the usage message even if the
    // clip exists.
    if ((a.size() != 3 && a.size() != 4) || !a[2].quoted) r.bad_usage();
    auto* sys = r.engine().system<AudioSystem>();
    // Without an audio system the count is 0: the form without COUNT then fails, and COUNT 0
    // passes.
    size_t have = sys ? sys->count(a[2].text) : 0;
    if (a.size() == 3) {
      if (have == 0) r.fail(fmt::format("\"{}\" never played", a[2].text));
      return;
    }
    // The lower bound of 0 keeps the cast below from turning a negative count into a huge one.
    // COUNT 0 states that the clip must not have played.
    int64_t want = r.whole_arg(a[3], 0, std::numeric_limits<int>::max());
    if (have != static_cast<size_t>(want))
      r.fail(fmt::format("\"{}\" played {} times", a[2].text, have));
  };
  auto riding_state = [](bool want_riding) {
    return [want_riding](ScriptRunner& r, const ScriptRunner::Args& a) {
      if (a.size() != 2 && a.size() != 3) r.bad_usage();
      Rider* rider = the_rider(r, a);
      if (rider->is_riding() != want_riding)
        r.fail(rider->is_riding() ? "found the rider riding" : "found the rider on foot");
    };
  };
  ScriptRunner::add_command(
      "expect param", expect_param,
      {{"expect param REF NAME == VALUE", "the animator's controller parameter NAME holds VALUE"}});
  ScriptRunner::add_command(
      "expect state", expect_state,
      {{"expect state REF NAME", "the animator on REF is in its controller's state NAME"}});
  ScriptRunner::add_command(
      "expect playing", cutscene_state(true),
      {{"expect playing REF", "the cutscene player on REF (or below it) is playing"}});
  ScriptRunner::add_command("expect stopped", cutscene_state(false),
                            {{"expect stopped REF", "that cutscene player is not playing"}});
  ScriptRunner::add_command(
      "expect sound", expect_sound,
      {{"expect sound \"CLIP\" [COUNT]", "the clip played since start (exactly COUNT times)"}});
  ScriptRunner::add_command("expect riding", riding_state(true),
                            {{"expect riding [REF]", "the rider is on a horse"}});
  ScriptRunner::add_command("expect on-foot", riding_state(false),
                            {{"expect on-foot [REF]", "the rider is on foot"}});
  return true;
}();

}  // namespace
}  // namespace prairie

/*
 * Runs the game loop and owns what lives in it: the current scene, a second scene for objects that
 * survive loads, the systems, and the lists of starts, updates, delayed calls and sequences.
 * step() advances the clocks and runs the phases in a fixed order, ending with end_frame(), where
 * queued destroys and a requested scene change take effect. Hooks may change these lists while
 * they are walked, so the loops go by index, id or handle, and holes and finished entries are
 * cleared out afterwards. One engine at a time is current, from its constructor to its destructor.
 */
#include "platform/core/engine.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace prairie {

namespace {
Engine* g_current = nullptr;

}  // namespace

// A function static, so that the list exists even when add() is called during static
// initialization of another source file. Its order is the order in which systems are made and
// stepped.
std::vector<std::pair<std::string, SystemRegistry::Factory>>& SystemRegistry::factories() {
  static std::vector<std::pair<std::string, Factory>> f;
  return f;
}
bool SystemRegistry::add(std::string name, Factory f) {
  factories().emplace_back(std::move(name), std::move(f));
  return true;
}

void AsyncLoad::on_completed(std::function<void()> fn) {
  if (done_) {
    fn();
    return;
  }
  completed_.push_back(std::move(fn));
}

Engine& Engine::current() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}
bool Engine::has_current() {
  return g_current != nullptr;
}

Engine::Engine(EngineOptions opts)
    : opts_(std::move(opts)), device_(opts_.headless), random_(opts_.seed) {
  if (g_current) throw std::logic_error("an engine is already running");
  g_current = this;
  // A start that throws (a content error) must not leave this half-built engine current.
  struct Release {
    Engine* self;
    bool keep = false;
    ~Release() {
      if (!keep && g_current == self) g_current = nullptr;
    }
  } release{this};
  LogCapture::ensure_installed();
  if (!registration_clashes().empty()) {
    std::string all;
    for (auto& c : registration_clashes()) all += (all.empty() ? "" : "; ") + c;
    throw std::runtime_error(all);
  }
  content_ = std::make_unique<Content>(opts_.content_dir);
  if (!opts_.content_dir.empty()) {
    content_->load_build_list();
    settings_.merge_file(opts_.content_dir + "/settings.json");
  }
  if (!opts_.data_dir.empty()) {
    settings_.merge_file(opts_.data_dir + "/settings.json");
    StoreOpenResult r = store_.open(opts_.data_dir);
    if (r.recovered) spdlog::warn("{}", r.message);
  }
  persistent_ = std::make_unique<Scene>("Survivors", -1);
  persistent_->loaded_ = true;
  scene_ = std::make_unique<Scene>("Untitled", -1);
  scene_->loaded_ = true;
  for (auto& [name, make] : SystemRegistry::factories()) systems_.push_back(make(*this));
  // Reached when nothing threw. Until here the guard has to give g_current back, because the
  // destructor does not run for an object whose constructor throws.
  release.keep = true;
}

// Hooks run first, while g_current, the systems and the store are still there; sequence frames go
// next, before the objects they may refer to. The root count is read anew on each round, since a
// hook may add a root.
Engine::~Engine() {
  // Objects go with their hooks, as when the game quits; then the systems they used.
  for (Scene* s : {scene_.get(), persistent_.get()}) {
    if (!s) continue;
    for (size_t i = 0; i < s->roots_.size(); ++i) destroy_tree(*s->roots_[i]);
  }
  for (auto& seq : seqs_)
    if (seq.h) seq.h.destroy();
  seqs_.clear();
  scene_.reset();
  persistent_.reset();
  systems_.clear();
  store_.close();
  g_current = nullptr;
}

// ---- frame ----------------------------------------------------------------------------------

void Engine::step(float real_dt) {
  if (real_dt < 0) real_dt = 0;
  // From here to the end of the frame destroy() only queues, so a hook can destroy what a loop
  // below is still walking.
  in_frame_ = true;
  ++frame_;
  real_dt_ = real_dt;
  real_time_ += real_dt;
  dt_ = real_dt * time_scale_;
  time_ += dt_;

  for (auto& s : systems_) s->input_step();
  input_.begin_frame();

  if (time_scale_ > 0) {
    // Frame time is paid out in whole fixed steps and the rest is carried over: 0.05 with a step
    // of 0.02 runs two and leaves 0.01. The 1e-9 keeps rounding from holding back a step that is
    // due.
    fixed_accum_ += dt_;
    int steps = 0;
    while (fixed_accum_ + 1e-9 >= opts_.fixed_dt && steps < opts_.max_fixed_steps) {
      for (auto& s : systems_) s->fixed_step(opts_.fixed_dt);
      fixed_accum_ -= opts_.fixed_dt;
      ++steps;
    }
    if (steps == opts_.max_fixed_steps) fixed_accum_ = 0;  // drop the backlog after a stall
  }

  run_starts();
  run_updates(false);
  run_calls();
  run_sequences();
  for (auto& s : systems_) s->animation_step(dt_);
  run_updates(true);
  for (auto& s : systems_) s->render();
  if (render_cb_) render_cb_();
  end_frame();
  in_frame_ = false;
}

void Engine::run_starts() {
  // Behaviours that go live during these starts get theirs in the next frame.
  std::vector<Handle<Component>> batch;
  batch.swap(start_queue_);
  for (auto& h : batch) {
    Component* c = h.get();
    // Gone, already started, or switched off before its first frame (queued again when it
    // next goes live).
    if (!c || c->started_ || !c->live_) continue;
    // Set even without a start hook, since run_updates() skips components that have not started,
    // and set before the call, so that one queued twice starts once.
    c->started_ = true;
    if (c->hooks_ & kHookStart) call_hook(c, "start", [c] { c->start(); });
  }
}

// Walks by index because a hook may append to the list or empty a slot. Compaction waits until the
// walk is over and rewrites the slot numbers: [A, null, C] becomes [A, C], and C's slot goes from
// 2 to 1.
void Engine::run_updates(bool late) {
  auto& list = late ? late_updaters_ : updaters_;
  size_t& holes = late ? late_holes_ : updater_holes_;
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c || !c->started_) continue;
    if (late) {
      call_hook(c, "late_update", [c] { c->late_update(); });
    } else {
      call_hook(c, "update", [c] { c->update(); });
    }
  }
  if (holes) {
    size_t w = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]) continue;
      (late ? list[i]->late_slot_ : list[i]->update_slot_) = static_cast<int32_t>(w);
      list[w++] = list[i];
    }
    list.resize(w);
    holes = 0;
  }
}

// New entries join at the end, so updates run in the order of going live, and a component switched
// off and on again moves to the back. A slot below 0 means not listed, which prevents a second
// entry.
void Engine::component_went_live(Component& c) {
  if ((c.hooks_ & kHookUpdate) && c.update_slot_ < 0) {
    c.update_slot_ = static_cast<int32_t>(updaters_.size());
    updaters_.push_back(&c);
  }
  if ((c.hooks_ & kHookLateUpdate) && c.late_slot_ < 0) {
    c.late_slot_ = static_cast<int32_t>(late_updaters_.size());
    late_updaters_.push_back(&c);
  }
  if (!c.started_) start_queue_.emplace_back(&c);
}

// Leaves a null in the list instead of erasing: run_updates() may be walking it, and the slots of
// the other components must stay right. The hole count tells run_updates() to compact.
void Engine::component_went_dead(Component& c) {
  if (c.update_slot_ >= 0) {
    updaters_[c.update_slot_] = nullptr;
    c.update_slot_ = -1;
    ++updater_holes_;
  }
  if (c.late_slot_ >= 0) {
    late_updaters_[c.late_slot_] = nullptr;
    c.late_slot_ = -1;
    ++late_holes_;
  }
}

size_t Engine::updater_count() const {
  return updaters_.size() - updater_holes_;
}

// ---- delayed calls --------------------------------------------------------------------------

void Engine::schedule_call(Component& owner, const OpInfo& op, const TypeInfo& owner_type,
                           float delay, float every) {
  // The key is the due time and then a running number, so calls due together fire in the order
  // they were scheduled. A negative delay counts as 0. The map's iterators stay valid while other
  // entries come and go, which lets calls_of_ keep them by owner.
  auto it = calls_
                .emplace(CallKey{time_ + std::max(0.0f, delay), ++call_order_},
                         DelayedCall{Handle<Component>(&owner), &op, &owner_type, every})
                .first;
  calls_of_[owner.handle_id()].push_back(it);
}

// calls_of_ and calls_ must agree. The owner's list is cleaned first, because the iterator it is
// searched for is no longer valid once the entry is erased.
void Engine::drop_call(CallMap::iterator it) {
  auto mine = calls_of_.find(it->second.owner.id());
  if (mine != calls_of_.end()) {
    std::erase(mine->second, it);
    if (mine->second.empty()) calls_of_.erase(mine);
  }
  calls_.erase(it);
}

void Engine::cancel_calls(const Component& owner, std::string_view name) {
  auto mine = calls_of_.find(owner.handle_id());
  if (mine == calls_of_.end()) return;
  std::vector<CallMap::iterator> keep;
  for (auto it : mine->second) {
    if (name.empty() || it->second.op->name == name)
      calls_.erase(it);
    else
      keep.push_back(it);
  }
  if (keep.empty())
    calls_of_.erase(mine);
  else
    mine->second = std::move(keep);
}

bool Engine::call_pending(const Component& owner, std::string_view name) const {
  auto mine = calls_of_.find(owner.handle_id());
  if (mine == calls_of_.end()) return false;
  for (auto it : mine->second)
    if (name.empty() || it->second.op->name == name) return true;
  return false;
}

void Engine::run_calls() {
  // The calls due at the start of this batch, in firing order; calls scheduled or moved on by
  // the batch wait for a later frame.
  std::vector<CallKey> due;
  for (auto it = calls_.begin(); it != calls_.end() && it->first.first <= time_ + 1e-9; ++it)
    due.push_back(it->first);
  for (const CallKey& key : due) {
    auto it = calls_.find(key);
    if (it == calls_.end()) continue;  // cancelled by an earlier call in this batch
    DelayedCall dc = it->second;
    Component* c = dc.owner.get();
    if (!c) {
      drop_call(it);
      continue;
    }
    // Rescheduling comes before the call, so that an operation that cancels itself finds its next
    // run and removes it.
    if (dc.every > 0) {
      // Moved on by its period, keeping its place among calls due at the same time.
      auto& mine = calls_of_[dc.owner.id()];
      auto slot = std::find(mine.begin(), mine.end(), it);
      auto node = calls_.extract(it);
      // The period is added to the due time, not to the current time, so lateness does not add up:
      // due at 2.0 with a period of 0.5 and run at 2.03, it is next due at 2.5. After a long frame
      // it runs once per frame until it has caught up.
      node.key().first += dc.every;
      auto moved = calls_.insert(std::move(node)).position;
      if (slot != mine.end()) *slot = moved;
    } else {
      drop_call(it);
    }
    call_hook(c, dc.op->name.c_str(), [&] { dc.op->call(dc.owner_type->cast(c), Value()); });
  }
}

// ---- sequences ------------------------------------------------------------------------------

SequenceHandle Engine::start_sequence(Component& owner, Task task) {
  if (!task) return {};
  if (!owner.owner() || !owner.owner()->active_in_hierarchy()) {
    spdlog::warn("{}: a sequence cannot start while its object is inactive", owner.describe());
    return {};
  }
  // The coroutine frame now belongs to seqs_, until resume() or sweep_sequences() destroys it. The
  // entry and the count are in place before the first step, since the sequence may finish, stop
  // itself or start others within it.
  auto h = task.release();
  uint64_t id = next_seq_++;
  h.promise().id = id;
  seqs_.push_back({id, Handle<Component>(&owner), h});
  ++owner.sequences_;
  resume(seqs_.back());
  return {id};
}

// Binary search works because ids grow and new sequences are appended, which keeps seqs_ sorted.
// The pointer is good until the list changes.
Engine::Sequence* Engine::find_sequence(uint64_t id) {
  auto it = std::lower_bound(seqs_.begin(), seqs_.end(), id,
                             [](const Sequence& s, uint64_t v) { return s.id < v; });
  return it != seqs_.end() && it->id == id ? &*it : nullptr;
}

// The child takes the parent's owner, so stopping that component's sequences ends both. The
// parent's wait is set before the child runs, so that a child that finishes at once is found done
// when run_sequences() next checks the parent.
void Engine::start_child_sequence(Task::handle_type parent, Task::handle_type child) {
  Handle<Component> owner;
  if (Sequence* p = find_sequence(parent.promise().id)) owner = p->owner;
  uint64_t id = next_seq_++;
  child.promise().id = id;
  parent.promise().wait = WaitCondition{};
  parent.promise().wait.kind = WaitCondition::kChild;
  parent.promise().wait.child = id;
  seqs_.push_back({id, owner, child});
  if (Component* c = owner.get()) ++c->sequences_;
  resume(seqs_.back());
}

// Runs one step of a sequence. Returns false when it has finished (its frame is destroyed).
bool Engine::resume(Sequence& s_ref) {
  uint64_t id = s_ref.id;
  Task::handle_type h = s_ref.h;
  Handle<Component> owner = s_ref.owner;
  h.promise().wait = WaitCondition{};
  h.resume();  // may start other sequences and so move s_ref; use id from here on
  if (!h.done()) return true;
  // An exception ends its own sequence and is logged here; a parent waiting for it goes on as
  // after a normal end.
  if (auto err = h.promise().error) {
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& e) {
      Component* c = owner.get();
      spdlog::error("error in a timed sequence of {}: {}", c ? c->describe() : "a behaviour gone",
                    e.what());
    }
  }
  // The entry stays in the list without its handle until the sweep. Clearing the handle before the
  // frame is destroyed keeps a later pass from resuming or destroying it again.
  if (Sequence* s = find_sequence(id)) s->h = {};
  h.destroy();
  return false;
}

// Forgets a sequence's owner: it is never resumed again and is swept at the end of the frame.
void Engine::disown(Sequence& s) {
  // The count goes down once per sequence: after the reset, get() gives null and a second disown()
  // changes nothing.
  if (Component* c = s.owner.get()) --c->sequences_;
  s.owner.reset();
}

void Engine::stop_sequence(SequenceHandle handle) {
  if (Sequence* s = find_sequence(handle.id); s && s->h) disown(*s);
}

void Engine::stop_sequences_of(const Component& owner) {
  if (owner.sequences_ == 0) return;
  for (auto& s : seqs_)
    if (s.owner.id() == owner.handle_id()) disown(s);
}

void Engine::run_sequences() {
  // Those running when the frame began, in order of start; sequences started on the way have
  // already run up to their first wait.
  const uint64_t last = next_seq_ - 1;
  size_t i = 0;
  uint64_t prev = 0;
  for (;;) {
    // Hooks may add or sweep sequences: find the next one by id (at i, unless the list moved).
    if (!(i == 0 ? prev == 0 : i - 1 < seqs_.size() && seqs_[i - 1].id == prev)) {
      i = std::upper_bound(seqs_.begin(), seqs_.end(), prev,
                           [](uint64_t v, const Sequence& s) { return v < s.id; }) -
          seqs_.begin();
    }
    if (i >= seqs_.size() || seqs_[i].id > last) break;
    const uint64_t id = seqs_[i].id;
    Task::handle_type h = seqs_[i].h;
    Component* owner = seqs_[i].owner.get();
    prev = id;
    ++i;
    if (!h) continue;
    // A sequence of an inactive object is held, not ended. Timed waits compare with an absolute
    // time, so one that ran out meanwhile is ready as soon as the object is active again.
    if (!owner || !owner->owner() || !owner->owner()->active_in_hierarchy()) continue;
    const WaitCondition& w = h.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case WaitCondition::kNone:
        ready = true;
        break;
      case WaitCondition::kScaled:
        ready = time_ + 1e-9 >= w.until_time;
        break;
      case WaitCondition::kReal:
        ready = real_time_ + 1e-9 >= w.until_time;
        break;
      case WaitCondition::kNextFrame:
        ready = frame_ > w.frame;
        break;
      case WaitCondition::kPredicate:
        ready = !w.pred || w.pred();
        break;
      case WaitCondition::kChild: {
        const Sequence* c = find_sequence(w.child);
        // Ready when the child has finished, was stopped or is already swept from the list. A
        // stopped child keeps its handle until the sweep, hence the look at its owner.
        ready = !(c && c->h && c->owner);
        break;
      }
      case WaitCondition::kAsync:
        ready = !w.op || w.op->is_done();
        break;
    }
    if (!ready) continue;
    if (Sequence* s = find_sequence(id); s && s->h) resume(*s);  // a predicate may move the list
  }
  sweep_sequences();
}

// Frees finished and stopped sequences, and those whose behaviour is gone.
void Engine::sweep_sequences() {
  for (auto& s : seqs_)
    if (s.h && !s.owner.get()) {
      s.h.destroy();
      s.h = {};
    }
  std::erase_if(seqs_, [](Sequence& s) {
    if (s.h) return false;
    // Finished sequences still hold their owner, and here they leave its count; for the others the
    // owner is already null.
    disown(s);
    return true;
  });
}

// ---- objects --------------------------------------------------------------------------------

GameObject* Engine::create_object(std::string name, GameObject* parent) {
  auto go = std::make_unique<GameObject>(std::move(name));
  if (parent) return parent->add_child(std::move(go));
  return scene_->add_root(std::move(go));
}

GameObject* Engine::instantiate(const Template& t, GameObject* parent) {
  auto go = content_->build_from_template(t);
  if (parent) return parent->add_child(std::move(go));
  return scene_->add_root(std::move(go));
}

GameObject* Engine::instantiate(const Template& t, glm::vec3 position, glm::quat rotation,
                                GameObject* parent) {
  auto go = content_->build_from_template(t);
  GameObject* raw = go.get();
  // The template's own flag is put back at the end, so a copy of an inactive template stays
  // inactive.
  bool was_active = raw->active_self();
  raw->set_active(false);  // place it before any hook sees it
  if (parent)
    parent->add_child(std::move(go));
  else
    scene_->add_root(std::move(go));
  raw->set_position(position);
  raw->set_rotation(rotation);
  raw->set_active(was_active);
  return raw;
}

// Outside a frame the object goes at once; within one it waits for end_frame(). The queue holds
// ids, not pointers, so an object that was freed earlier or queued twice is simply not found by
// the lookup.
void Engine::destroy(Object* o) {
  if (!o) return;
  if (!in_frame_) {
    destroy_now(o);
    return;
  }
  destroy_queue_.push_back(o->handle_id());
}

void Engine::destroy_immediate(Object* o) {
  if (o) destroy_now(o);
}

// Takes a subtree out of play without freeing it; that is left to the caller. The objects are
// marked before the first on_destroy runs, so a hook that destroys part of the same tree returns
// early. Parents get their hooks before their children.
void Engine::destroy_tree(GameObject& go) {
  if (go.destroying_) return;
  go.refresh_activation(false);
  std::vector<GameObject*> all{&go};
  for (size_t i = 0; i < all.size(); ++i)
    for (auto& ch : all[i]->children_) all.push_back(ch.get());
  for (GameObject* g : all) g->destroying_ = true;
  for (GameObject* g : all)
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      stop_sequences_of(*c);
      if (c->live_) {  // not reached through deactivation (an inactive branch): make sure
        c->live_ = false;
        component_went_dead(*c);
      }
      c->destroying_ = true;
      if (c->awoken_) call_hook(c, "on_destroy", [c] { c->on_destroy(); });
      // Cancelled after on_destroy, which may itself still have scheduled a call.
      cancel_calls(*c, {});
    }
}

// The hooks run while the object is still in its parent's or scene's list; taking it out of that
// list afterwards frees it, so o must not be used after this call. For a live component on_disable
// comes before on_destroy.
void Engine::destroy_now(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    if (go->destroying_) return;
    destroy_tree(*go);
    if (go->parent_) {
      auto& sib = go->parent_->children_;
      std::erase_if(sib, [go](auto& c) { return c.get() == go; });
    } else if (go->scene_) {
      go->scene_->take_root(go);  // the returned owner frees it here
    }
    return;
  }
  if (auto* c = dynamic_cast<Component*>(o)) {
    if (c->destroying_) return;
    GameObject* owner = c->owner_;
    stop_sequences_of(*c);
    if (c->live_) {
      c->live_ = false;
      component_went_dead(*c);
      call_hook(c, "on_disable", [c] { c->on_disable(); });
    }
    c->destroying_ = true;
    if (c->awoken_) call_hook(c, "on_destroy", [c] { c->on_destroy(); });
    cancel_calls(*c, {});
    if (owner) std::erase_if(owner->components_, [c](auto& p) { return p.get() == c; });
    return;
  }
  spdlog::warn("destroy: {} cannot be destroyed", o->describe());
}

// Moves the whole tree that go belongs to, since scenes hold roots. Both the root lists and the
// objects' scene pointers must change, because tree_key() reads scene_ and then looks for the root
// in that scene's list.
void Engine::keep_across_loads(GameObject* go) {
  if (!go) return;
  GameObject* root = go->root();
  if (root->scene_ == persistent_.get() || !root->scene_) return;
  auto owned = root->scene_->take_root(root);
  if (!owned) return;
  persistent_->roots_.push_back(std::move(owned));
  Scene::set_object_scene(*root, persistent_.get());
}

// The first name picks a root and the rest is looked up below it: "/Level/Door" asks a root named
// Level for Door, with or without the leading slash. If that root lacks the rest, the next one of
// the same name is tried, the active scene before the survivors.
GameObject* Engine::find(std::string_view path) const {
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (Scene* s : {scene_.get(), persistent_.get()}) {
    if (!s) continue;
    for (auto& r : s->roots_) {
      if (r->name() != first || r->destroying_) continue;
      GameObject* g = rest.empty() ? r.get() : r->find(rest);
      if (g) return g;
    }
  }
  return nullptr;
}

namespace {
constexpr uint32_t kNotThere = ~uint32_t(0);

// Where an object sits among its siblings, or a component in its object's list. The hint each
// keeps is checked, and the whole list numbered again only when the list changed since.
uint32_t slot_among(const std::vector<std::unique_ptr<GameObject>>& list, const GameObject* g,
                    uint32_t& hint) {
  if (hint < list.size() && list[hint].get() == g) return hint;
  uint32_t found = kNotThere;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == g) found = static_cast<uint32_t>(i);
  }
  return found;
}
}  // namespace

// Builds a key that sorts objects depth first: 0 for the active scene or 1 for the survivors, then
// the places from the root down, counted from 1. The first child of the active scene's second root
// gets {0, 2, 1}. On false the object is filtered out or not found in either scene, and key must
// not be used.
bool Engine::tree_key(const GameObject* g, std::vector<uint32_t>& key, bool include_inactive,
                      bool skip_destroying) const {
  key.clear();
  const GameObject* x = g;
  for (;; x = x->parent_) {
    if (skip_destroying && x->destroying_) return false;
    if (!include_inactive && !x->active_in_hierarchy_) return false;
    if (!x->parent_) break;
    const auto& siblings = x->parent_->children_;
    uint32_t slot = slot_among(siblings, x, x->sibling_slot_);
    if (slot == kNotThere) return false;
    if (slot != x->sibling_slot_)
      for (size_t i = 0; i < siblings.size(); ++i) siblings[i]->sibling_slot_ = uint32_t(i);
    key.push_back(slot + 1);
  }
  uint32_t rank;
  if (x->scene_ && x->scene_ == scene_.get())
    rank = 0;
  else if (x->scene_ && x->scene_ == persistent_.get())
    rank = 1;
  else
    return false;
  const auto& roots = x->scene_->roots_;
  uint32_t slot = slot_among(roots, x, x->sibling_slot_);
  if (slot == kNotThere) return false;
  if (slot != x->sibling_slot_)
    for (size_t i = 0; i < roots.size(); ++i) roots[i]->sibling_slot_ = uint32_t(i);
  key.push_back(slot + 1);
  key.push_back(rank);
  std::reverse(key.begin(), key.end());
  return true;
}

std::vector<Component*> Engine::gather(const std::vector<ComponentBucket*>& buckets,
                                       bool include_inactive) const {
  std::vector<std::pair<std::vector<uint32_t>, Component*>> found;
  std::vector<uint32_t> key;
  for (ComponentBucket* b : buckets)
    for (Component* c : b->items) {
      GameObject* g = c->owner_;
      if (!g || c->destroying_ || !tree_key(g, key, include_inactive, false)) continue;
      const auto& list = g->components_;
      uint32_t hint = c->slot_in_owner_;
      if (!(hint < list.size() && list[hint].get() == c)) {
        for (size_t i = 0; i < list.size(); ++i) list[i]->slot_in_owner_ = uint32_t(i);
        hint = c->slot_in_owner_;
        if (!(hint < list.size() && list[hint].get() == c)) continue;
      }
      // For example, a component of the second root has {0, 2, 0, 0}, which sorts ahead of {0, 2,
      // 1, 0, 0} on its first child.
      key.push_back(0);  // before every child's place
      key.push_back(hint);
      found.emplace_back(key, c);
    }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Component*> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(f.second);
  return out;
}

std::vector<GameObject*> Engine::find_with_tag(std::string_view tag, bool include_inactive) const {
  // Depth first, in scene order: the active scene, then the survivors.
  std::vector<GameObject*> out;
  if (tag == "Untagged") {  // the tag of most objects is not indexed: walk
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
      if (g->destroying_ || (!include_inactive && !g->active_in_hierarchy())) return;
      if (g->tag() == tag) out.push_back(g);
      for (auto& c : g->children_) walk(c.get());
    };
    for (Scene* s : {scene_.get(), persistent_.get()})
      if (s)
        for (auto& r : s->roots_) walk(r.get());
    return out;
  }
  const std::vector<GameObject*>* tagged = SceneIndex::tagged(tag);
  if (!tagged) return out;
  std::vector<std::pair<std::vector<uint32_t>, GameObject*>> found;
  std::vector<uint32_t> key;
  for (GameObject* g : *tagged)
    if (tree_key(g, key, include_inactive, true)) found.emplace_back(key, g);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : found) out.push_back(f.second);
  return out;
}

std::vector<Component*> Engine::find_all_of(const TypeInfo& type, bool include_inactive) const {
  std::vector<ComponentBucket*> buckets;
  for (ComponentBucket* b : SceneIndex::buckets())
    if (b->type && b->type->is_a(type)) buckets.push_back(b);
  return gather(buckets, include_inactive);
}

// ---- scenes ---------------------------------------------------------------------------------

const BuildEntry& Engine::entry_or_throw(int index) const {
  const BuildEntry* e = content_->scene_by_index(index);
  if (!e) throw std::runtime_error(fmt::format("there is no scene {} in the build list", index));
  return *e;
}

const BuildEntry& Engine::entry_or_throw(std::string_view name) const {
  const BuildEntry* e = content_->scene_by_name(name);
  if (!e)
    throw std::runtime_error(fmt::format("there is no scene named \"{}\" in the build list", name));
  return *e;
}

// Only records the request; end_frame() does the work. A later request replaces an earlier one,
// and a scene already prepared is dropped, since it may belong to another entry.
void Engine::request_load(const BuildEntry* e, std::shared_ptr<AsyncLoad> async) {
  pending_.entry = e;
  pending_.async = std::move(async);
  pending_.prepared.reset();
}

void Engine::load_scene(int build_index) {
  request_load(&entry_or_throw(build_index), nullptr);
}
void Engine::load_scene(std::string_view name) {
  request_load(&entry_or_throw(name), nullptr);
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(int build_index) {
  auto op = std::make_shared<AsyncLoad>();
  request_load(&entry_or_throw(build_index), op);
  return op;
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(std::string_view name) {
  auto op = std::make_shared<AsyncLoad>();
  request_load(&entry_or_throw(name), op);
  return op;
}

// The new scene is built before switch_to() takes the old one down, so a load that throws leaves
// the current scene running.
void Engine::load_scene_now(int build_index) {
  switch_to(content_->load_scene(entry_or_throw(build_index)));
}
void Engine::load_scene_now(std::string_view name) {
  switch_to(content_->load_scene(entry_or_throw(name)));
}

void Engine::end_frame() {
  std::vector<HandleId> q;
  // Swapped out first: a destroy asked for by a hook in this loop lands in the emptied queue and
  // waits for the next frame.
  q.swap(destroy_queue_);
  for (HandleId id : q)
    if (Object* o = HandleTable::lookup(id)) destroy_now(o);

  if (!pending_.entry) return;
  const BuildEntry* entry = pending_.entry;
  try {
    // An asynchronous load takes two frame ends: the first builds the scene and reports 0.9, the
    // next finds it prepared and switches.
    if (pending_.async && !pending_.prepared) {
      pending_.prepared = content_->load_scene(*entry);
      pending_.async->progress_ = 0.9f;
      return;
    }
    std::unique_ptr<Scene> next =
        pending_.prepared ? std::move(pending_.prepared) : content_->load_scene(*entry);
    auto async = std::move(pending_.async);
    // Cleared before the switch, so that a load requested by a hook or listener during it is kept
    // for a later frame end.
    pending_ = PendingLoad{};
    switch_to(std::move(next));
    if (async) {
      async->progress_ = 1;
      // Set before the callbacks run, so that one registered from within a callback is called at
      // once instead of joining a list that is no longer read.
      async->done_ = true;
      auto fns = std::move(async->completed_);
      for (auto& f : fns) {
        try {
          f();
        } catch (const std::exception& e) {
          spdlog::error("error in a completion callback of scene \"{}\": {}", entry->name,
                        e.what());
        }
      }
    }
  } catch (const std::exception& e) {
    spdlog::error("scene load of {} \"{}\" failed: {}", entry->index, entry->name, e.what());
    pending_ = PendingLoad{};
  }
}

// Systems are told while the old objects are still whole; then the old hooks run and the scene is
// freed. Leftover calls and sequences are cleared before the new scene's hooks can add theirs, and
// listeners come last, after activation.
void Engine::switch_to(std::unique_ptr<Scene> next) {
  if (scene_) {
    for (auto& s : systems_) s->scene_unloading(*scene_);
    for (size_t i = 0; i < scene_->roots_.size(); ++i) destroy_tree(*scene_->roots_[i]);
    scene_.reset();
  }
  // Calls of behaviours that went without being destroyed through the engine.
  for (auto it = calls_of_.begin(); it != calls_of_.end();) {
    if (HandleTable::lookup(it->first)) {
      ++it;
      continue;
    }
    for (auto c : it->second) calls_.erase(c);
    it = calls_of_.erase(it);
  }
  sweep_sequences();
  scene_ = std::move(next);
  scene_->loaded_ = true;
  // A snapshot: hooks may move roots away (to the survivors) or add new ones.
  std::vector<Handle<GameObject>> roots;
  for (auto& r : scene_->roots_) roots.emplace_back(r.get());
  // Destroys the hooks ask for wait until every root is active: an awake that destroys its own
  // object (a second copy of a survivor) would otherwise free it under its own activation.
  // Outside a frame they then happen at once, as any destroy there does.
  bool was_in_frame = in_frame_;
  in_frame_ = true;
  for (auto& h : roots)
    if (GameObject* g = h.get()) g->refresh_activation(g->scene_ && g->scene_->loaded());
  in_frame_ = was_in_frame;
  if (!was_in_frame) {
    std::vector<HandleId> q;
    q.swap(destroy_queue_);
    for (HandleId id : q)
      if (Object* o = HandleTable::lookup(id)) destroy_now(o);
  }
  spdlog::debug("scene {} \"{}\" loaded", scene_->build_index(), scene_->name());
  // Each listener runs whatever another one did: one that throws is logged, like a hook.
  for (auto& s : systems_) {
    try {
      s->scene_loaded(*scene_);
    } catch (const std::exception& e) {
      spdlog::error("error in a system as scene \"{}\" loaded: {}", scene_->name(), e.what());
    }
  }
  // A copy, so that a listener may change the list while it is walked; the change counts from the
  // next load.
  auto listeners = scene_listeners_;
  for (auto& fn : listeners) {
    try {
      fn(*scene_);
    } catch (const std::exception& e) {
      spdlog::error("error in a listener of scene \"{}\" loading: {}", scene_->name(), e.what());
    }
  }
}

void log_hook_error(const Component& c, const char* hook, const std::exception& e) {
  spdlog::error("error in {}.{} on {}: {}", c.type_name(), hook,
                c.owner() ? c.owner()->path() : "?", e.what());
}

}  // namespace prairie

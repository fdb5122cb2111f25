/*
 * Holds one rule slot for the story and one for the mission, and routes enemy deaths to them.
 * Controllers fill and free the slots, and lookups go through kill_rule, which hides a rule whose
 * holder is gone. The stored Mode1 value is read afresh at each death, so a mode change takes
 * effect without registering again.
 */
#include "game/common/kill_rules.h"

#include "game/common/progress_keys.h"

namespace prairie {

namespace {
struct Slot {
  Handle<Behaviour> holder;
  KillRule* rule = nullptr;
};
Slot slots[2];

Slot& slot(KillRuleOwner owner) {
  return slots[owner == KillRuleOwner::Story ? 0 : 1];
}

bool story_is_played() {
  return progress().get_int(keys::Mode1) == 1;
}
}  // namespace

void set_kill_rule(KillRuleOwner owner, Behaviour& holder, KillRule& rule) {
  Slot& s = slot(owner);
  // A live holder blocks others but may set its own rule again; a dead one reads empty and is
  // replaced.
  if (s.holder.get() && s.holder.get() != &holder) return;
  s.holder = Handle<Behaviour>(&holder);
  s.rule = &rule;
}

void clear_kill_rule(KillRuleOwner owner, const Behaviour& holder) {
  Slot& s = slot(owner);
  if (s.holder.get() != &holder) return;
  s = Slot{};
}

KillRule* kill_rule(KillRuleOwner owner) {
  Slot& s = slot(owner);
  // The rule is a raw pointer, so it is handed out only while the holder's handle still resolves.
  return s.holder.get() ? s.rule : nullptr;
}

namespace kill_rules {

KillRule* in_force() {
  return kill_rule(story_is_played() ? KillRuleOwner::Story : KillRuleOwner::Mission);
}

void enemy_fell(RuledEnemy& enemy) {
  for (KillRuleOwner owner : {KillRuleOwner::Story, KillRuleOwner::Mission})
    if (KillRule* r = kill_rule(owner)) r->enemy_fell(enemy);
}

KillRuleOwner enemy_died(RuledEnemy& enemy) {
  KillRule* story = kill_rule(KillRuleOwner::Story);
  if (story_is_played()) {
    if (story) story->enemy_died(enemy);
    return KillRuleOwner::Story;
  }
  KillRule* mission = kill_rule(KillRuleOwner::Mission);
  if (mission && mission->enemy_died(enemy)) return KillRuleOwner::Mission;
  if (story) story->stray_enemy_died(enemy);
  return KillRuleOwner::Story;
}

}  // namespace kill_rules
}  // namespace prairie

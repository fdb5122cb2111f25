#include "platform/packages/horse_stats_text.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/media/ui.h"
#include "platform/packages/locomotion.h"

namespace prairie {

void HorseStatsText::bind(ClassBuilder<HorseStatsText>& b) {
  b.field("catalog", &HorseStatsText::catalog)
      .field("source", &HorseStatsText::source)
      .field("indexField", &HorseStatsText::index_field)
      .field("horseKey", &HorseStatsText::horse_key);
}
PRAIRIE_TYPE(HorseStatsText)

int HorseStatsText::horse_index() const {
  if (Component* c = source.get(); c && c->type() && !index_field.empty()) {
    const TypeInfo* owner = nullptr;
    if (const FieldInfo* f = c->type()->find_field(index_field, &owner); f && owner) {
      Value v = f->get(owner->cast(c));
      if (std::holds_alternative<int64_t>(v.v)) return static_cast<int>(v.as_int());
    }
  }
  if (!horse_key.empty() && engine().store().has(horse_key))
    return engine().store().get_int(horse_key, 0);
  return -1;
}

std::string HorseStatsText::line(int index) const {
  const HorseStats* h = catalog ? catalog->at(index) : nullptr;
  if (!h) return "";
  return fmt::format("{}: top speed {:g} m/s, gets there at {:g} m/s a second", h->name,
                     h->top_speed, h->acceleration);
}

void HorseStatsText::update() {
  int i = horse_index();
  if (i == shown_) return;
  shown_ = i;
  if (auto* t = game_object().get_component<Text>()) t->set_text_utf8(line(i));
}

}  // namespace prairie

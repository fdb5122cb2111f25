/*
 * Works out which horse a screen is about, then writes that horse's stats to texts and bars, and
 * dresses a model as the stored horse. HorseStatsText polls the index each frame but redraws only
 * when it changes. ChosenHorseLook picks its model once at start and afterwards only poses the
 * neck.
 */
#include "platform/packages/horse_stats_text.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/media/model.h"
#include "platform/media/ui.h"
#include "platform/packages/locomotion.h"

namespace prairie {

void HorseStatsText::bind(ClassBuilder<HorseStatsText>& b) {
  b.field("catalog", &HorseStatsText::catalog)
      .field("source", &HorseStatsText::source)
      .field("indexField", &HorseStatsText::index_field)
      .field("horseKey", &HorseStatsText::horse_key)
      .field("nameText", &HorseStatsText::nameText)
      .field("topSpeedBar", &HorseStatsText::topSpeedBar)
      .field("accelerationBar", &HorseStatsText::accelerationBar)
      .field("handlingBar", &HorseStatsText::handlingBar);
}
PRAIRIE_TYPE(HorseStatsText)

int HorseStatsText::horse_index() const {
  if (Component* c = source.get(); c && c->type() && !index_field.empty()) {
    // The field may be declared by a base of the component's type, so the component is cast to the
    // owning type before the read. A missing or non-integer field falls through to the store key.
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

HorseStatsText::Bars HorseStatsText::bars(int index) const {
  const HorseStats* h = catalog ? catalog->at(index) : nullptr;
  if (!h) return {};
  // The best of each stat is taken over the whole catalogue, so a top speed of 12 where the
  // fastest horse has 16 fills 0.75 of the bar.
  float top = 0, acc = 0, brake = 0;
  for (const HorseStats& o : catalog->horses) {
    top = std::max(top, o.top_speed);
    acc = std::max(acc, o.acceleration);
    brake = std::max(brake, o.brake);
  }
  // A best of 0 gives an empty bar instead of a division by zero.
  auto share = [](float v, float best) { return best > 0 ? std::clamp(v / best, 0.0f, 1.0f) : 0; };
  return {share(h->top_speed, top), share(h->acceleration, acc), share(h->brake, brake)};
}

void HorseStatsText::update() {
  int i = horse_index();
  // shown_ starts at -2, not the -1 that means no horse, so the first update clears the texts and
  // bars even when no horse is named.
  if (i == shown_) return;
  shown_ = i;
  if (auto* t = game_object().get_component<Text>()) t->set_text_utf8(line(i));
  const HorseStats* h = catalog ? catalog->at(i) : nullptr;
  if (Text* t = nameText.get()) t->set_text_utf8(h ? h->name : "");
  Bars b = bars(i);
  if (Image* img = topSpeedBar.get()) img->fill_amount = b.top_speed;
  if (Image* img = accelerationBar.get()) img->fill_amount = b.acceleration;
  if (Image* img = handlingBar.get()) img->fill_amount = b.handling;
}

void ChosenHorseLook::bind(ClassBuilder<ChosenHorseLook>& b) {
  b.field("catalog", &ChosenHorseLook::catalog)
      .field("horseKey", &ChosenHorseLook::horse_key)
      .field("grazeDegrees", &ChosenHorseLook::grazeDegrees);
}
PRAIRIE_TYPE(ChosenHorseLook)

void ChosenHorseLook::start() {
  int i = engine().store().get_int(horse_key, 0);
  const HorseStats* h = catalog ? catalog->at(i) : nullptr;
  if (!h) h = catalog ? catalog->at(0) : nullptr;  // a horse from a later version: the first
  if (auto* r = game_object().get_component<ModelRenderer>(); r && h && h->model)
    r->model = h->model;
}

void ChosenHorseLook::update() {
  auto* r = game_object().get_component<ModelRenderer>();
  if (!r) return;
  time_ += engine().unscaled_delta_time();
  // Swings 4 degrees either way, about once in 4.8 seconds: with grazeDegrees at 70 the neck moves
  // between 66 and 74.
  float bob = 4 * std::sin(time_ * 1.3f);
  if (PartPose* neck = r->pose("Neck"))
    neck->turn = glm::angleAxis(glm::radians(grazeDegrees + bob), glm::vec3(1, 0, 0));
}

}  // namespace prairie

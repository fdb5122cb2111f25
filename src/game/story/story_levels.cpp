// The story levels, one row each (see story_levels.h for what each field means and which
// operation reads it). Zone children by role: 0 the default route target, 1 the objective
// (for levels 6 and 10 to 16 the parent of the route target), 2 and 3 the player's and the
// horse's poses.
#include "game/story/story_levels.h"

#include <iterator>

#include "game/common/analytics_events.h"
#include "game/common/kill_rules.h"
#include "game/common/progress_keys.h"
#include "game/story/level_manager.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"

namespace prairie {

const StoryLevel& LevelManager::level_row(int level) {
  // A won level's pay, shop and event from its row, then the level raised.
  static constexpr StoryLevel::EnemyHook pay_won_level = [](LevelManager& lm, int level,
                                                            RuledEnemy&) {
    const StoryLevel& row = level_row(level);
    lm.LevelReward();
    if (row.pay_ad) interstitial_if_available();
    if (row.pay_shop) set_active(lm.ShopPanel, true);
    set_active(lm.LevelCompletePanel, true);
    raise_stored_level();
    Analytics::get().log_event(row.event);
  };
  // Levels 11 and 13 to 16 are ridden on from the previous level's zone: the rider is put at
  // this zone's poses and routed to its objective.
  static constexpr StoryLevel::Step ride_on = [](LevelManager& lm, int level) {
    set_active(lm.LevelCompletePanel, false);
    if (GameObject* prev = lm.zone(level - 1)) prev->set_active(false);
    lm.activate_zone(level);
    lm.place_rider_at_zone_poses(level);
    if (GameObject* c = lm.zone_child(level, 1)) lm.set_route_to(c->child(0));
  };
  static constexpr StoryLevel::Step route_to_first_child = [](LevelManager& lm, int level) {
    lm.set_route_to(lm.zone_child(level, 0));
  };
  static constexpr StoryLevel::EnemyHook ward_cutscene = [](LevelManager& lm, int, RuledEnemy&) {
    lm.startcutscene7thOn();
  };
  static constexpr StoryLevel::EnemyHook cutscene_in_2s = [](LevelManager& lm, int, RuledEnemy&) {
    lm.cutscenedelay();
  };

  static const StoryLevel rows[] = {
      // 0: the zone's start trigger plays the cutscene, whose end spawns three bandits; the
      // last one down raises the level, and row 1's dialogue step finishes it: the loading
      // screen, then the pay (TurnOnMsg2).
      {.start_message = true, .cutscene_wait = 2, .reward_shown_later = true},
      // 1: as level 0; the cutscene's end also shows the zone's targets. The last death raises
      // the level, and row 2 plays the cutscene after level 1, whose end pays it.
      {
          .fresh_route = [](LevelManager& lm, int) { lm.TurnOnMsg2(); },
          .stage = 1,
          .stage_setup =
              [](LevelManager& lm, int level) {
                lm.TurnOffMsg2();
                lm.activate_zone(level);
              },
          .cutscene_end =
              [](LevelManager& lm, int level) {
                lm.spawn_after_cutscene(level);
                if (GameObject* c = lm.zone_child(level, 0)) c->set_active(true);
                if (GameObject* c = lm.zone_child(level, 1)) c->set_active(true);
              },
          .reward_shown_later = true,
          .dialogue =
              [](LevelManager&, int, RuledEnemy& enemy) {
                enemy.step_later(EnemyStep::Level1Completed, 3);
                raise_stored(keys::LevelRestart, 1);
                Analytics::get().log_event(events::Level_7_completed);
              },
      },
      // 2: the kart and the girl; level 1's last death plays the cutscene after level 1, whose
      // end pays level 1. Won by parking the buggy (infomsgbuggyhasbeenParked).
      {
          .kart_and_girl = true,
          .fresh_route =
              [](LevelManager& lm, int) {
                lm.LevelReward();
                interstitial_if_available();
                set_active(lm.LevelCompletePanel, true);
                lm.ActivateEnemies();
              },
          .stage = 2,
          .stage_setup =
              [](LevelManager& lm, int level) {
                lm.TurnOffMsg3();
                lm.activate_zone(level);
              },
          .dialogue = [](LevelManager&, int,
                         RuledEnemy& enemy) { enemy.step_later(EnemyStep::ShowCutScene, 1.5f); },
          .after_kart_cutscene =
              [](LevelManager& lm, int) {
                set_active(lm.horseLoadingScreen, true);
                lm.call_later(&LevelManager::loadingoff, 3);
                interstitial_if_available();
                Analytics::get().log_event(events::Level_8_completed);
                raise_stored(keys::LevelRestart, 1);
              },
      },
      // 3: the bear (its death pays the level, combat/bear.cpp); level 2's last death shows the
      // parking info.
      {
          .fresh_route =
              [](LevelManager& lm, int level) {
                lm.LevelReward();
                interstitial_if_available();
                set_active(lm.LevelCompletePanel, true);
                lm.set_route_to(lm.zone_child(level, 0));
                lm.Level4cutsceneEndMiniMap();
              },
          .stage_setup = [](LevelManager& lm, int) { lm.level4okbtn(); },
          .reward_shown_later = true,
          .dialogue = [](LevelManager&, int,
                         RuledEnemy& enemy) { enemy.step_later(EnemyStep::ShowLevel3StartMsg, 1); },
      },
      // 4: the cutscene shows the objective; three kills, then the timed completion.
      {
          .stage_setup = [](LevelManager& lm, int) { lm.level4Completeokbtn(); },
          .cutscene_wait = 2,
          .cutscene_end =
              [](LevelManager& lm, int level) {
                if (GameObject* c = lm.zone_child(level, 1)) c->set_active(true);
                set_object_active(lm.level_cutscene_object(level), false);
              },
          .kills = 3,
          .dialogue = [](LevelManager& lm, int, RuledEnemy&) { lm.fifthcomplete(); },
      },
      // 5: three kills, then the cutscene (the girl goes) and the timed completion.
      {
          .fresh_route =
              [](LevelManager& lm, int level) {
                lm.set_route_to(lm.zone_child(level, 0));
                if (GameObject* c = lm.zone_child(level, 1)) c->set_active(true);
              },
          .stage_setup = [](LevelManager& lm, int) { lm.levle5completedokbtn(); },
          .unequip_before_cutscene = true,
          .cutscene_wait = 0.8f,
          .cutscene_end =
              [](LevelManager& lm, int level) {
                set_object_active(lm.level_cutscene_object(level), false);
                set_active(lm.Girl, false);
                if (GameObject* girl = lm.Girl.get())
                  if (MinimapHighlighter* h = lm.LevelEnemyRenderer.get())
                    h->remove_item(girl->get_component_in_children<prairie::MinimapItem>(true));
                lm.sixthcomplete();
              },
          .kills = 3,
          .dialogue = cutscene_in_2s,
      },
      // 6: four kills, then the cutscene and the timed completion.
      {
          .fresh_route =
              [](LevelManager& lm, int level) {
                GameObject* objective = lm.zone_child(level, 1);
                if (!objective) return;
                lm.set_route_to(objective->child(0));
                objective->set_active(true);
              },
          .stage_setup =
              [](LevelManager& lm, int level) {
                lm.levle6completedokbtn();
                lm.activate_zone(level);
              },
          .cutscene_end =
              [](LevelManager& lm, int level) {
                set_object_active(lm.level_cutscene_object(level), false);
                lm.seventhcomplete();
              },
          .kills = 4,
          .dialogue = cutscene_in_2s,
      },
      // 7 to 9: two kills each start the levels 7 to 9 routine, whose ends pay 7 and 8.
      {
          .fresh_route = [](LevelManager& lm,
                            int level) { lm.set_route_to(lm.zone_child(level, 2)); },
          .stage_setup =
              [](LevelManager& lm, int level) {
                lm.activate_zone(level);
                lm.levle7completedokbtn();
              },
          .kills = 2,
          .dialogue = ward_cutscene,
          .ward_cutscene = 0,
          .ward_end_gives_controls = true,
          .ward_end_opens_next = true,
      },
      {
          .fresh_route = route_to_first_child,
          .stage_setup =
              [](LevelManager& lm, int level) {
                lm.activate_zone(level);
                lm.levle8completedokbtn();
              },
          .kills = 2,
          .dialogue = ward_cutscene,
          .ward_cutscene = 2,
          .ward_end_gives_controls = true,
      },
      {
          .fresh_route = route_to_first_child,
          .stage_setup =
              [](LevelManager& lm, int level) {
                lm.activate_zone(level);
                lm.levle9completedokbtn();
              },
          .kills = 2,
          .dialogue =
              [](LevelManager& lm, int, RuledEnemy&) {
                lm.LevelReward();
                set_active(lm.LevelCompletePanel, true);
                Analytics::get().log_event(events::Level_14_completed);
                raise_stored(keys::LevelNumber, 1);
              },
          .ward_cutscene = 4,
      },
      // 10: the objective's OK plays the level's cutscene; two kills.
      {
          .stage_setup =
              [](LevelManager& lm, int level) {
                lm.activate_zone(level);
                lm.start_sequence(&LevelManager::PlayCutscene);
              },
          .kills = 2,
          .kills_won = pay_won_level,
          .level_cutscene = 0,
          .level_cutscene_hides_objective = true,
          .pay_ad = true,
          .pay_shop = true,
          .event = events::Level_15_completed,
      },
      // 11: five kills.
      {
          .stage_setup = ride_on,
          .kills = 5,
          .kills_won = pay_won_level,
          .level_cutscene = 3,
          .pay_ad = true,
          .event = events::Level_16_completed,
      },
      // 12: two kills play the final cutscene, whose end pays the level.
      {
          .stage_setup =
              [](LevelManager& lm, int) {
                lm.start_sequence(&LevelManager::PlayCutscene);
                set_active(lm.LevelCompletePanel, false);
              },
          .kills = 2,
          .kills_won = [](LevelManager& lm, int,
                          RuledEnemy&) { lm.start_sequence(&LevelManager::FinishCutscene); },
          .level_cutscene = 3,
          .level_cutscene_hides_complete = true,
          .final_cutscene = 4,
          .event = events::Level_17_completed,
      },
      // 13 to 16: ridden on from the previous zone; 1, 3, 3 and 2 kills.
      {.stage_setup = ride_on,
       .kills = 1,
       .kills_won = pay_won_level,
       .event = events::Level_18_completed},
      {.stage_setup = ride_on,
       .kills = 3,
       .kills_won = pay_won_level,
       .pay_ad = true,
       .event = events::Level_19_completed},
      {.skips_intro = true,
       .stage_setup = ride_on,
       .kills = 3,
       .kills_won = pay_won_level,
       .pay_ad = true,
       .event = events::Level_20_completed},
      {.stage_setup = ride_on,
       .kills = 2,
       .kills_won = pay_won_level,
       .pay_ad = true,
       .event = events::Level_21_completed},
      // 17: the horse race (FinishTrigger, checkhorserace). Reached from level 16 by the stage
      // set-up, which brings the race up as the fresh one does; the win raises the level to 18.
      {
          .stage_setup =
              [](LevelManager& lm, int) {
                lm.RemovePreviousMinimapHighlights();
                lm.ActivateLevelZone();
                lm.UpdateMinimapRendererForCurrentLevel();
              },
          .horse_race = true,
      },
      // 18: after the won race, the rate panel, whose button ends the story.
      {
          .stage_setup = [](LevelManager& lm, int) { lm.OnRaceLevel(); },
          .story_end = true,
      },
  };
  static const StoryLevel beyond{};
  if (level < 0 || static_cast<size_t>(level) >= std::size(rows)) return beyond;
  return rows[static_cast<size_t>(level)];
}

}  // namespace prairie

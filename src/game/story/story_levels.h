#pragma once
// One story level, one row. Every place where the story controller does something for one
// level only reads it from the level's row (story_levels.cpp), so adding or changing a level
// touches that row alone. The fields are in the order a level is lived: its fresh and stage
// set-ups with their route targets, its zone cutscene, its kill rule and what follows it, the
// cutscenes that hand it on, and its pay. A field left out is the common case.
namespace prairie {

class LevelManager;
class RuledEnemy;

struct StoryLevel {
  // A level's own step; `level` is the row's level.
  using Step = void (*)(LevelManager& lm, int level);
  using EnemyHook = void (*)(LevelManager& lm, int level, RuledEnemy& enemy);

  // ---- fresh set-up (LevelInitialize)
  // The tutorial hand, the level-0 message and the girl check are not run.
  bool skips_intro = false;
  // TurnOnMsg1 2 s after the set-up.
  bool start_message = false;
  // The kart and the girl (CheckGirlCutScene).
  bool kart_and_girl = false;
  // The route and highlights of UpdateMinimapRendererForCurrentLevel; none: child 0 of the
  // zone is highlighted and routed to.
  Step fresh_route = nullptr;

  // ---- stage set-up (NextLevel): run when the stage counter is `stage`, or with 0 when it is
  // any value but 1 and 2.
  int stage = 0;
  Step stage_setup = nullptr;

  // ---- zone cutscene (cutsceneon, OnEndCutscene)
  bool unequip_before_cutscene = false;
  float cutscene_wait = 0;
  // The end step; none: the level's enemies are spawned.
  Step cutscene_end = nullptr;

  // ---- kill rule: `kills` counted kills, or with 0 every spawned enemy dead. When it is met,
  // `kills_won` runs (none: the dialogue step).
  int kills = 0;
  EnemyHook kills_won = nullptr;
  // An all-dead win whose reward is shown after a loading screen or a cutscene: owed from the
  // raise until then (paid at the next start if the game is left first).
  bool reward_shown_later = false;
  // The dialogue step (LevelDialogues), by the stored level at that moment: an all-dead rule
  // has raised it already, so row 1's step finishes level 0.
  EnemyHook dialogue = nullptr;

  // ---- cutscenes that hand the level on
  // TurnOffCutScene's step for the static LevelNumber (the cutscene after level 1).
  Step after_kart_cutscene = nullptr;
  // The levels 7 to 9 routine: its element of Cutscenesnew (-1: the level has none); a fresh
  // set-up starts it.
  int ward_cutscene = -1;
  bool ward_end_gives_controls = false;  // its end activates mobileInputs
  bool ward_end_opens_next = false;      // its end activates child 1 of the next level's zone
  // PlayCutscene: its element of LevelsCutscenes (-1: none), and the panels it puts away.
  int level_cutscene = -1;
  bool level_cutscene_hides_complete = false;
  bool level_cutscene_hides_objective = false;
  // FinishCutscene: its element of LevelsCutscenes (-1: none).
  int final_cutscene = -1;

  // ---- pay of a kill-won level: the interstitial, the shop panel, and the completion event
  // (also logged by the final cutscene).
  bool pay_ad = false;
  bool pay_shop = false;
  const char* event = nullptr;

  // ---- the horse race (OnhorseSprintBtn); a won race raises the level to the story's end
  bool horse_race = false;
  // ---- the story's end: either set-up brings up the rate panel only (OnRaceLevel)
  bool story_end = false;
};

}  // namespace prairie

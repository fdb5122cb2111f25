#pragma once
// The story scene's controller: reads the stored story level when the scene starts, switches
// that level's zone on, places the player and horse, points the minimap route at the level's
// target, spawns its enemies, plays its cutscenes and timed messages, pays won levels and
// drives the panels that leave the scene.
//
// What one level does differently is in its row of the level table (story_levels.h and .cpp);
// the operations read the row of the level being played. The operations are split by topic:
// level_manager.cpp (state, start-up, set-ups, spawning, minimap), level_manager_cutscenes.cpp
// (cutscene routines, fades, message panels and AttackCutSceneScript),
// level_manager_events.cpp (the scripted moments of single levels), level_manager_kills.cpp
// (what an enemy's death means) and level_manager_rewards.cpp (payment, pause, failure, scene
// exits).
#include <string>
#include <string_view>
#include <vector>

#include "game/common/kill_rules.h"
#include "game/services/interstitial.h"
#include "game/story/story_levels.h"
#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/core/scene_event.h"
#include "platform/media/animation.h"
#include "platform/media/cutscene.h"
#include "platform/media/renderer.h"
#include "platform/media/ui.h"
#include "platform/packages/minimap.h"
#include "platform/packages/riding.h"

namespace prairie {

// Per-level enemy data: one asset per story level. One enemy is spawned per position, in
// list order, alternating between the first two templates.
class LevelScriptable : public Asset {
 public:
  int levelNumber = 0;  // informative; the level controller looks levels up by array index
  std::vector<Template*> enemies;
  std::vector<glm::vec3> enemypositions;
  static void bind(ClassBuilder<LevelScriptable>& b);
  void after_load(LoadContext& ctx) override;
};

class LevelManager : public Behaviour {
 public:
  // ---- fields, in the order the scene's editor data declares them
  std::vector<Handle<GameObject>> Cutscenesnew;
  int cutsceneno = 0;
  std::vector<LevelScriptable*> levels;
  std::vector<Handle<GameObject>> LevelZone;
  std::vector<Handle<GameObject>> currentLevelEnemies;
  bool isLevelStarted = false;
  Handle<GameObject> LevelEnemyParent;
  Handle<MinimapHighlighter> LevelEnemyRenderer;
  Handle<prairie::MinimapItem> MinimapItem;
  Handle<GameObject> Girl;
  Handle<GameObject> KartExplosive;
  int horsecount = 0;
  bool islevelwin = false;
  std::vector<Handle<GameObject>> cutScenes;
  float currentCutSceneDuration = 0;
  Handle<GameObject> canvas1;
  Handle<GameObject> canvas2;
  Handle<GameObject> Player;
  Handle<GameObject> Sheriff;
  Handle<GameObject> Camera;
  Handle<GameObject> ImgAfterCutScene;
  Handle<GameObject> lvlFailPanel;
  std::vector<Sprite*> unlockableSprites;  // not used
  Handle<GameObject> Level1Message;
  Handle<Image> LevelUnlockImage;   // not used
  Handle<Image> LevelUnlockImage1;  // not used
  Handle<GameObject> RecoverMsg;
  Handle<GameObject> startingCanvas;
  Handle<GameObject> pausePanel;
  Handle<RouteGuide> someMinimapRoutes;

 private:
  int dummyVar = 0;  // not used

 public:
  Handle<GameObject> level_1_zone;
  Handle<GameObject> TutorialHand;
  Handle<GameObject> buggyhasbeenParkedinfo;
  Handle<GameObject> bearLevel4Objective;
  Handle<GameObject> bearCutscene;
  std::vector<Handle<GameObject>> NewLevelCutscene;
  Handle<Animator> Leftdoor;
  Handle<Animator> Rightdoor;
  Handle<GameObject> buggypos;
  Handle<GameObject> parkedBuggyLocation;
  Handle<GameObject> infoBuggyParkedPanel;
  Handle<GameObject> Level8Zone;
  Handle<GameObject> Level9Zone;
  Handle<GameObject> Level10Zone;
  Handle<GameObject> bear;
  Handle<GameObject> bearzone;  // not used
  Handle<GameObject> level11Failed;
  Handle<GameObject> destinationTransform;  // not used
  Handle<GameObject> playerjump;
  Handle<GameObject> playersprint;
  Handle<GameObject> Horsejump;
  Handle<GameObject> Horsesprint;
  Handle<GameObject> horseLoadingScreen;
  Handle<GameObject> brownhorse;
  Handle<Mount> riderMount;  // not used
  Handle<GameObject> RateUsPanel;
  Handle<GameObject> mobilemount;
  Handle<GameObject> mobileInputs;
  Handle<GameObject> mobiledismount;
  Handle<GameObject> firebutton;
  Handle<GameObject> kickpunchbtn;
  Handle<GameObject> horsecalled;
  int enemyCount = 0;
  Handle<GameObject> train;
  Handle<GameObject> MountPoint;  // not used
  Handle<GameObject> infomessage;
  std::vector<Material*> horseMaterials;
  std::vector<Material*> horseManeLowMaterials;
  std::vector<Material*> horseTailMaterials;
  Handle<GameObject> horsebodylow;
  Handle<GameObject> horseManeLow;
  Handle<GameObject> horseTail;
  Handle<GameObject> HorseSprintBtn;
  Handle<GameObject> Reticles;  // not used
  Handle<GameObject> Bow;       // not used
  int cutscenePlayIndex = 0;

 private:
  std::vector<Handle<prairie::MinimapItem>> currentlyHighlightedItems;

 public:
  std::vector<Handle<CutscenePlayer>> LevelsCutscenes;
  Handle<GameObject> ObjectivePanel;
  Handle<GameObject> LevelCompletePanel;
  Handle<GameObject> ShopPanel;
  std::vector<Text16> LevelcompleteDescription;
  Handle<Text> levelrewardText;
  Handle<Text> TotalrewardText;
  Handle<Text> TotalGameCoins;
  Handle<Text> TotalGameCoinsFailed;
  Handle<GameObject> RewardPanel;
  Handle<Text> CompleteLevelNumber;
  bool isLevel6 = false;  // not used
  Handle<GameObject> whistleButton;
  Handle<Text> LevelNumberText;
  SceneEvent weaponaimevent;
  SceneEvent weaponHolster;
  SceneEvent Dismount;

 private:
  bool iskip1 = false;
  bool iskip4 = false;
  bool iskip3 = false;

 public:
  // ---- statics: they outlive scene loads
  static int LevelNumber;
  static Handle<LevelManager> Instance;

  static void bind(ClassBuilder<LevelManager>& b);
  static void bind_events(ClassBuilder<LevelManager>& b);  // level_manager_events.cpp
  void awake() override;                                   // creation
  void start() override;
  void on_destroy() override;

  // ---- state, set-ups, spawning and the minimap (level_manager.cpp)
  void NextLevel();
  void ActivateLevelZone();
  void InitiateLevel();
  void setRoute(Handle<GameObject> t);
  void ActivateObjectivePanel();
  void checktutorial();
  const std::vector<Handle<GameObject>>& getCutScene() const { return cutScenes; }
  void level4okbtn();
  void level4Completeokbtn();
  void levle5completedokbtn();
  void levle6completedokbtn();
  void levle7completedokbtn();
  void levle8completedokbtn();
  void levle9completedokbtn();
  void OnRaceLevel();

  // ---- cutscenes and timed messages (level_manager_cutscenes.cpp)
  void startcutscene();
  void cutscenedelay();
  void skipAddbtn();
  void thirdlevelcutscene();
  void level3skipaddbtn();
  void level4cutscene();
  void Skipaddlevel4();
  void startcutscene7thOn();
  void OnObjectiveOk();
  void PlayFinishCutscene();
  void cutSceneOfAfterAttack();
  void CutSceneFromOtherScript();
  void CutSceneFromOtherScriptOn();
  void TurnOnMsg1();
  void TurnOffMsg1();
  void TurnOnMsg2();
  void TurnOffMsg2();
  void TurnOffMsg3();
  void TurnOnMsg3();
  void TurnOffRecoverMsg();
  void OnEndCutscene();
  void TurnOffCutScene();
  void TurnOffWithWait();
  void loadingoff();
  void onlevel4cutSceneEnd();
  void level7thonEndCutscene();
  void Unequip();
  Task cutsceneon();
  Task TurnOnCutScene();
  Task level4cutsceneon();
  Task bearObjectives();
  Task level7thOnwardCutscene();
  Task PlayCutscene();
  Task FinishCutscene();
  Task ImgOffAfterCutScene();

  // ---- rewards, pause and scene exits (level_manager_rewards.cpp)
  void LevelReward();
  void CompleteLevel();
  void LevelCompleteOkBtn();
  void DoubleReward();
  void RewardOnAd();
  void RewardCross();
  void Skiplevel();
  void Paused();
  void Resume();
  void GameEnd();
  void Restart();
  void Home();
  void restartlevel();
  void respawn();
  void levle12completedokbtn();
  void level8completedokbtn();
  void rateusbtn();
  void RewardedAdShow() {}

  // ---- per-level scripted events (level_manager_events.cpp)
  void zoneMethod();
  void ZoneOne();
  void RoundZoneRed();
  void BuggyParked();
  void BearZone();
  void TrainOneZone();
  void WoodenBridge();
  void showparkedbuggyPanel();
  void showbuggypanel();
  Task infoparkedbuggy();
  Task infomsgbuggyhasbeenParked();
  void loadingscreenlevel3();
  void TurnOnMsg4();
  void Level4cutsceneEndMiniMap();
  void fifthcomplete();
  void level5complete();
  void loadingscreenlevel5();
  void sixthcomplete();
  void level6complete();
  void loadingscreenlevel6();
  void seventhcomplete();
  void level7complete();
  void loadingscreenlevel7();
  void level8startokbtn();
  void checkhorserace();
  void OnhorseSprintBtn();
  void btnoffracinglevel();
  void dismount();
  void storedhorse();
  void level15started() {}

  // Where the cutscene after level 1 leaves the player.
  static constexpr glm::vec3 kAfterLevel1CutscenePosition{-19.15f, 0.547f, 13.93f};

 private:
  void LevelInitialize();
  void ActivateEnemies();
  void UpdateMinimapRendererForCurrentLevel();
  void RemovePreviousMinimapHighlights();
  void TurnOffStartImg();
  void playerOnoff(bool v);
  void CheckGirlCutScene();
  Task delay(Handle<GameObject> panel);
  // "Dismount first": gets the player off the horse before a scripted moment.
  void dismount_if_riding();
  Rider* player_rider() const;

  // Helpers shared by the topic files.
  GameObject* zone(int level) const;
  GameObject* zone_child(int level, size_t child) const;
  GameObject* current_zone() const;
  void set_route_to(GameObject* t);
  void highlight(prairie::MinimapItem* item, bool remember);
  void pay_and_show_complete_panel();
  void place_rider_at_zone_poses(int level);
  // The length of a story cutscene object: its first child's cutscene player, less 0.05 s.
  float cutscene_length(GameObject* cutscene) const;
  // ---- what an enemy's death means (level_manager_kills.cpp)
  void story_kill(RuledEnemy& enemy);
  void all_dead_kill(RuledEnemy& enemy);
  // Raises the kill count; true when it has just reached `needed` (the count starts anew).
  bool counted_kill(int needed);
  void level_dialogues(RuledEnemy& enemy);
  void enemy_step(RuledEnemy& enemy, EnemyStep step);

  // The story's kill rule, set in the common slot while this controller lives.
  class Kills : public KillRule {
   public:
    explicit Kills(LevelManager& lm) : lm_(lm) {}
    void enemy_fell(RuledEnemy&) override { ++lm_.enemyCount; }
    bool enemy_died(RuledEnemy& enemy) override;
    void stray_enemy_died(RuledEnemy& enemy) override { lm_.all_dead_kill(enemy); }
    void enemy_step(RuledEnemy& enemy, EnemyStep step) override { lm_.enemy_step(enemy, step); }
    void show_loading_screen(bool shown) override;
    void pay_level() override;

   private:
    LevelManager& lm_;
  };
  Kills kills_{*this};

  // ---- the level table (story_levels.cpp); its rows use the helpers above
  static const StoryLevel& level_row(int level);
  void activate_zone(int level);
  // The common end of a zone cutscene: the level's enemies are spawned and routed to.
  void spawn_after_cutscene(int level);
  // Element `level` of NewLevelCutscene (none, logged, when there is no such element).
  GameObject* level_cutscene_object(int level) const;
};

// On the cutscene object of the attack: when it plays, the player and horse are moved to the
// recovery spot, and when it is over gameplay comes back and the game pauses 2 s later until
// the recover message is dismissed.
class AttackCutSceneScript : public Behaviour {
 public:
  Handle<CutscenePlayer> currentScene;
  static constexpr glm::vec3 kPlayerPosition{40.169f, 0, 78.756f};
  static constexpr glm::vec3 kHorsePosition{40.169f, 0, 73.15f};

  static void bind(ClassBuilder<AttackCutSceneScript>& b);
  void on_enable() override;
  void LoadLevel();
  void PauseGameForAttackScene();
};

// The stored story level (absent reads as 0).
int stored_level();
void raise_stored(std::string_view key, int by);
// The level-number raise of a won level, with its log line.
void raise_stored_level();
inline void set_object_active(GameObject* g, bool on) {
  if (g) g->set_active(on);
}

}  // namespace prairie

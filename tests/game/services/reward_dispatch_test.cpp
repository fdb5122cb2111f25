// Reward dispatch by exact name through the reflection registry, on a probe behaviour, and
// the real table's rows against the behaviours this build has.
#include "game/services/reward_dispatch.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace prairie {

// Checks that a reward name leads through a table row to a behaviour type and an operation, and
// that the operation runs on a live instance. RewardProbe binds two methods by name and records
// their calls. The first test dispatches over a small table of its own, and the second compares
// the game's table with the registered types.
class RewardProbe : public Behaviour {
 public:
  int plain = 0, with_arg = 0;
  static void bind(ClassBuilder<RewardProbe>& b) {
    b.op("Grant", &RewardProbe::Grant).op("GrantAmount", &RewardProbe::GrantAmount);
  }
  void Grant() { ++plain; }
  void GrantAmount(int n) { with_arg += n; }
};
PRAIRIE_TYPE(RewardProbe)

namespace {

// The last row's name matches but its type is not registered, so dispatching it must report false.
constexpr RewardRow kTable[] = {
    {"Plain", "RewardProbe", "Grant", std::nullopt},
    {"Coins200", "RewardProbe", "GrantAmount", 200},
    {"Elsewhere", "NoSuchBehaviourInThisBuild", "Grant", std::nullopt},
};

TEST(RewardDispatch, ExactNamesReachTheLiveInstance) {
  EngineOptions o;
  o.content_dir = "";
  Engine e(o);
  EXPECT_FALSE(dispatch_reward("Plain", kTable)) << "no live instance: nothing granted";
  auto* probe = e.create_object("Probe")->add_component<RewardProbe>();
  struct Case {
    const char* name;
    bool granted;
    int plain, with_arg;
  };
  // The counts are running totals on one probe: after Coins200 adds 200, the refused names that
  // follow must leave 1 and 200 untouched.
  for (const Case& c :
       {Case{"Plain", true, 1, 0}, Case{"plain", false, 1, 0}, Case{"Coins200", true, 1, 200},
        Case{"coins200", false, 1, 200}, Case{"Elsewhere", false, 1, 200},
        Case{"Nothing", false, 1, 200}, Case{"", false, 1, 200}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dispatch_reward(c.name, kTable), c.granted);
    EXPECT_EQ(probe->plain, c.plain);
    EXPECT_EQ(probe->with_arg, c.with_arg);
  }
  probe->owner()->set_active(false);
  EXPECT_FALSE(dispatch_reward("Plain", kTable)) << "an inactive instance is not live";
}

TEST(RewardDispatch, EveryRowOfTheGameNamesAnOperationItsBehaviourHas) {
  // A behaviour that is not built yet grants nothing; one that is must have the operation.
  for (const RewardRow& row : reward_table()) {
    SCOPED_TRACE(std::string(row.reward));
    const TypeInfo* t = TypeRegistry::get().find(row.type);
    if (!t) continue;
    const OpInfo* op = t->find_op(row.operation);
    ASSERT_TRUE(op) << row.type << " has no " << row.operation;
    // An argument in the row and an int parameter on the operation must come together; either one
    // alone fails.
    EXPECT_EQ(op->arg == ArgKind::kInt, row.argument.has_value());
  }
  // This pins the row at index 8, so inserting or moving rows before it needs a matching change
  // here.
  EXPECT_EQ(reward_table()[8].type, "ProfileSelection");
  EXPECT_EQ(reward_table()[8].operation, "okbtn");
}

}  // namespace
}  // namespace prairie

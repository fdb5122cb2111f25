// The type registry: names that collide are refused with both files, and the engine will not
// start over them; the type list shows what content can name.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/engine.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Tries the registry on a local instance with made-up names, then checks that an engine will not
// start while the global clash list has an entry, and last compares the printed type list with
// known text. First and Second are empty because they only supply two distinct C++ types.
// TypeRegistry::add returns a message on a clash and nothing when it accepts.
struct First {};
struct Second {};

TEST(TypeRegistry, ANameOrATypeRegisteredTwiceIsRefusedNamingBothFiles) {
  struct Case {
    const char* what;
    // Whether the second registration offers the first TypeInfo again or that of another C++ type.
    bool same_type;
    const char* second_name;
    const char* second_file;
    const char* expect;  // empty: accepted
  };
  const Case cases[] = {
      {"another type under a taken name", false, "Horse", "b.cpp",
       "the type name 'Horse' is registered twice: by a.cpp and by b.cpp"},
      {"the same type under a second name", true, "Pony", "b.cpp",
       "one type is registered under two names: 'Horse' by a.cpp and 'Pony' by b.cpp"},
      {"the same type, name and file again (a header seen twice)", true, "Horse", "a.cpp", ""},
      {"the same type and name from another file", true, "Horse", "b.cpp",
       "the type name 'Horse' is registered twice: by a.cpp and by b.cpp"},
  };
  for (const Case& c : cases) {
    // A fresh registry for each row, so no name carries over.
    TypeRegistry r;
    TypeInfo first, second;
    first.cpp = &typeid(First);
    second.cpp = &typeid(Second);
    ASSERT_FALSE(r.add(&first, "Horse", "a.cpp"));
    auto clash = r.add(c.same_type ? &first : &second, c.second_name, c.second_file);
    // No clash becomes empty text, which matches the rows that expect acceptance.
    EXPECT_EQ(clash.value_or(""), c.expect) << c.what;
    EXPECT_EQ(r.find("Horse"), &first) << c.what << ": the first registration stands";
    EXPECT_EQ(first.name, "Horse") << c.what;
    EXPECT_EQ(r.find(typeid(First)), &first) << c.what;
    // A refused registration leaves nothing behind: "Pony" must not be found. One side is made a
    // std::string so that the text is compared, not the pointers.
    EXPECT_EQ(r.find(c.second_name), c.second_name == std::string("Horse") ? &first : nullptr)
        << c.what;
    EXPECT_EQ(r.find(typeid(Second)), nullptr) << c.what;
  }
}

TEST(TypeRegistry, TheEngineRefusesToStartWhileANameClashIsListed) {
  // The list is shared by the whole process, so the entry must be taken out again below or later
  // engines would refuse to start.
  registration_clashes().push_back(
      "the type name 'Horse' is registered twice: by a.cpp and by b.cpp");
  try {
    Engine e(bare_options());
    // Not FAIL(), which would return from the test here and leave the entry in the list.
    ADD_FAILURE() << "the engine started";
  } catch (const std::runtime_error& err) {
    EXPECT_NE(std::string(err.what()).find("by a.cpp and by b.cpp"), std::string::npos);
  }
  registration_clashes().pop_back();
  // The constructor that threw must not have left its engine registered as the current one.
  EXPECT_FALSE(Engine::has_current());
  Engine e(bare_options());  // and starts once nothing clashes
}

TEST(TypeRegistry, TheTypeListShowsEachTypeWithItsFieldsOperationsAndFile) {
  ASSERT_TRUE(registration_clashes().empty()) << registration_clashes().front();
  std::ostringstream out;
  print_types(out);
  const std::string list = out.str();
  // Searched for as one unbroken block, so the indentation and the order of fields, operations and
  // sequences are checked too. A change to Recorder's registration has to be repeated here.
  const std::string recorder =
      "Recorder (component; tests/platform/test_support.cpp)\n"
      "  field label: string\n"
      "  field fired: int\n"
      "  field other: #id of object\n"
      "  op Fire()\n"
      "  op FireWith(int)\n"
      "  sequence Ticks\n";
  EXPECT_NE(list.find(recorder), std::string::npos) << list.substr(0, 2000);
  // The game's own types are there too, named as content names them.
  EXPECT_NE(list.find("MainMenuManager (component"), std::string::npos);
  EXPECT_NE(list.find("  op CloseHorseLoading()\n"), std::string::npos);
}

}  // namespace
}  // namespace prairie::testing

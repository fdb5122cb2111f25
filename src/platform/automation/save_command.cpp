// The save command: the active scene written back to JSON from the file it was loaded from,
// its instances still instances and its layout kept, with the edits made since.
#include <string>

#include <fmt/format.h>

#include "platform/automation/automation.h"
#include "platform/base/file_write.h"
#include "platform/core/content_document.h"

namespace prairie {
namespace {

void save_scene(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 3) r.bad_usage();
  const std::string& file = a[2].text;
  Scene* scene = r.engine().active_scene();
  if (!scene || !scene->source()) r.fail("the active scene was not loaded from a file");
  std::string text;
  try {
    text = scene->source()->write();
  } catch (const std::exception& e) {
    r.fail(fmt::format("cannot save the scene: {}", e.what()));
  }
  // Through a temporary file renamed over it: a failed write leaves the old file whole.
  std::string error;
  if (!write_file_atomically(file, text, &error))
    r.fail(fmt::format("could not write {}: {}", file, error));
  r.note("save", fmt::format("scene \"{}\" ({}) to {} ({} bytes)", scene->name(),
                             scene->source()->file(), file, text.size()));
}

[[maybe_unused]] const bool save_command_registered = [] {
  ScriptRunner::add_command(
      "save scene", save_scene,
      {{"save scene FILE", "write the active scene back to JSON as its file has it, edits made"}});
  return true;
}();

}  // namespace
}  // namespace prairie

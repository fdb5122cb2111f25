// The save command: the active scene written back to JSON from the file it was loaded from,
// its instances still instances and its layout kept, with the edits made since.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "platform/automation/automation.h"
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
  // Written beside the file and then renamed over it, so a failed write leaves the old one.
  std::string part = file + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::remove(part.c_str());
      r.fail("could not write " + file);
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, file, ec);
  if (ec) {
    std::remove(part.c_str());
    r.fail(fmt::format("could not write {}: {}", file, ec.message()));
  }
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

#pragma once
// Paths that content names, kept inside the content folder: a "../" out of it, or a link
// inside it to a file elsewhere, is refused before anything is opened.
#include <string>

namespace prairie {

// The path of `rel` under `root` when it stays inside `root` (links followed as far as they
// exist); empty with a reason naming the file and the folder otherwise.
std::string path_inside(const std::string& root, const std::string& rel, std::string* why);

}  // namespace prairie

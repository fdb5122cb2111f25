// Checks a screenshot of the window:
//   prairie_shot_check FILE [--against OTHER] [CHECK X0 Y0 X1 Y1 MIN]...
// The picture must not be blank. Each CHECK is over a region (fractions of the picture, top
// left to bottom right): "#rrggbb" covers at least MIN of it; "colours" has at least MIN
// distinct colours there; "mixed" has no colour covering more than MIN of it (a drawn model,
// not a panel or a screen of one colour with text on it); "differs" differs from OTHER in at
// least MIN of it (a change that shows).
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/pixel_check.h"
#include "platform/base/png_codec.h"

using namespace prairie;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string other_file;
  if (args.size() >= 3 && args[1] == "--against") {
    other_file = args[2];
    args.erase(args.begin() + 1, args.begin() + 3);
  }
  if (args.empty() || (args.size() - 1) % 6 != 0) {
    std::cerr << "usage: prairie_shot_check FILE [--against OTHER] [CHECK X0 Y0 X1 Y1 MIN]...\n"
                 "  CHECK: #rrggbb (share of the colour), colours (distinct colours), mixed (the "
                 "commonest colour's share at most), differs (share differing from OTHER)\n";
    return 2;
  }
  RgbaImage img, other;
  std::string err;
  if (!read_png(args[0], img, &err)) {
    std::cerr << args[0] << ": " << err << "\n";
    return 1;
  }
  if (is_blank(img)) {
    std::cerr << args[0] << ": the picture is blank\n";
    return 1;
  }
  if (!other_file.empty() && !read_png(other_file, other, &err)) {
    std::cerr << other_file << ": " << err << "\n";
    return 1;
  }
  std::cout << args[0] << ": " << img.width << "x" << img.height << ", " << colour_count(img)
            << " colours\n";
  int rc = 0;
  for (size_t i = 1; i + 5 < args.size(); i += 6) {
    const std::string& what = args[i];
    Region r{std::atof(args[i + 1].c_str()), std::atof(args[i + 2].c_str()),
             std::atof(args[i + 3].c_str()), std::atof(args[i + 4].c_str())};
    double want = std::atof(args[i + 5].c_str());
    std::ostringstream where;
    where << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
    if (what == "colours") {
      int have = colour_count(img, r);
      std::cout << "  " << have << " colours in " << where.str() << ", wanted " << want << "\n";
      if (have < want) rc = 1;
    } else if (what == "mixed") {
      double have = most_common_share(img, r);
      std::cout << "  the commonest colour covers " << have * 100 << "% of " << where.str()
                << ", wanted at most " << want * 100 << "%\n";
      if (have > want) rc = 1;
    } else if (what == "differs") {
      if (other_file.empty()) {
        std::cerr << "differs needs --against OTHER\n";
        return 2;
      }
      double have = share_differing(img, other, r, 6);
      if (have < 0) {
        std::cerr << other_file << ": not the size of " << args[0] << "\n";
        return 1;
      }
      std::cout << "  " << have * 100 << "% of " << where.str() << " differs from " << other_file
                << ", wanted " << want * 100 << "%\n";
      if (have < want) rc = 1;
    } else {
      auto colour = parse_hex_rgb(what);
      if (!colour) {
        std::cerr << "not a colour, colours or differs: " << what << "\n";
        return 2;
      }
      double have = share_of_colour(img, r, *colour, 6);
      std::cout << "  " << what << " covers " << have * 100 << "% of " << where.str() << ", wanted "
                << want * 100 << "%\n";
      if (have < want) rc = 1;
    }
  }
  return rc;
}

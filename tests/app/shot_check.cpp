// Checks a screenshot of the window: prairie_shot_check FILE [HEX X0 Y0 X1 Y1 MIN_SHARE]...
// The picture must not be blank; each colour must cover at least MIN_SHARE of its region
// (fractions of the picture, top left to bottom right).
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/pixel_check.h"
#include "app/png_codec.h"

using namespace prairie;

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 6 != 0) {
    std::cerr << "usage: prairie_shot_check FILE [#rrggbb X0 Y0 X1 Y1 MIN_SHARE]...\n";
    return 2;
  }
  RgbaImage img;
  std::string err;
  if (!read_png(argv[1], img, &err)) {
    std::cerr << argv[1] << ": " << err << "\n";
    return 1;
  }
  if (is_blank(img)) {
    std::cerr << argv[1] << ": the picture is blank\n";
    return 1;
  }
  std::cout << argv[1] << ": " << img.width << "x" << img.height << ", " << colour_count(img)
            << " colours\n";
  int rc = 0;
  for (int i = 2; i + 5 < argc; i += 6) {
    auto colour = parse_hex_rgb(argv[i]);
    if (!colour) {
      std::cerr << "not a colour: " << argv[i] << "\n";
      return 2;
    }
    Region r{std::atof(argv[i + 1]), std::atof(argv[i + 2]), std::atof(argv[i + 3]),
             std::atof(argv[i + 4])};
    double want = std::atof(argv[i + 5]);
    double have = share_of_colour(img, r, *colour, 6);
    std::cout << "  " << argv[i] << " covers " << have * 100 << "% of (" << r.x0 << "," << r.y0
              << ")-(" << r.x1 << "," << r.y1 << "), wanted " << want * 100 << "%\n";
    if (have < want) rc = 1;
  }
  return rc;
}

/*
 * Converts between UTF-8 and the 16-bit units that Text16 stores. Both directions walk the input
 * once and go through a whole code point, splitting or joining surrogate pairs on the way. Neither
 * fails on bad input: what cannot be decoded is replaced and the walk goes on.
 */
#include "text16.h"

namespace prairie {

// Malformed UTF-8 becomes U+FFFD rather than failing: texts come from content and players.
Text16 Text16::from_utf8(std::string_view in) {
  std::u16string out;
  // Enough for any input, as no byte yields more than one unit: four bytes give at most two.
  out.reserve(in.size());
  size_t i = 0;
  auto bad = [&] { out.push_back(u'\uFFFD'); };
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      bad();
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= in.size()) {
        ok = false;
        break;
      }
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      bad();
      // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: E2 82
      // 41 gives two U+FFFD and then 'A'.
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600; its top ten bits give D83D and its low ten DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      bad();
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return Text16(std::move(out));
}

std::string Text16::utf8() const {
  std::string out;
  out.reserve(s_.size());
  for (size_t i = 0; i < s_.size(); ++i) {
    char32_t cp = s_[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s_.size() && s_[i + 1] >= 0xDC00 &&
        s_[i + 1] <= 0xDFFF) {
      // The reverse of the split in from_utf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      // The extra step of i consumes the second unit.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s_[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone half of a pair, e.g. after typing stopped between the two units
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace prairie

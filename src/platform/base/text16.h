#pragma once
// Texts as the game counts them: sequences of 16-bit code units (a character outside the basic
// plane is two units). Lengths, indices and letter-by-letter typing all count units.
#include <string>
#include <string_view>

namespace prairie {

class Text16 {
 public:
  Text16() = default;
  Text16(std::u16string s) : s_(std::move(s)) {}
  Text16(const char* utf8) : s_(from_utf8(utf8).s_) {}
  static Text16 from_utf8(std::string_view utf8);
  std::string utf8() const;

  size_t length() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  char16_t operator[](size_t i) const { return s_[i]; }
  Text16 substr(size_t pos, size_t n = std::u16string::npos) const {
    return Text16(s_.substr(pos, n));
  }
  Text16& operator+=(const Text16& o) {
    s_ += o.s_;
    return *this;
  }
  Text16& operator+=(char16_t c) {
    s_ += c;
    return *this;
  }
  friend Text16 operator+(Text16 a, const Text16& b) { return a += b; }
  bool operator==(const Text16& o) const = default;
  const std::u16string& units() const { return s_; }

 private:
  std::u16string s_;
};

}  // namespace prairie

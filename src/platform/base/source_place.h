#pragma once
// Where a call was written, filled in at the call site when used as a default argument:
//
//   void add(const std::string& name, SourcePlace where = SourcePlace::current());
//
// The same as std::source_location, which the fuzzing build's compiler (clang 14 over this
// standard library) does not have.
namespace prairie {

class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
    return SourcePlace(file, line);
  }
  constexpr SourcePlace(const char* file, unsigned line) : file_(file), line_(line) {}
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  const char* file_;
  unsigned line_;
};

}  // namespace prairie

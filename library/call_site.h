// Where a call into the library came from: the name of the public function
// whose frame asked for the current window, for the message that names it.
// Built on the compiler's own built-in, which GCC and Clang both have (the
// standard <source_location> is missing from some of the C++ libraries the
// library is built with).
#pragma once

namespace tulo {

class CallSite {
  public:
    static constexpr CallSite current(const char* function = __builtin_FUNCTION()) noexcept {
        return CallSite(function);
    }
    constexpr const char* function_name() const noexcept { return function_; }

  private:
    constexpr explicit CallSite(const char* function) noexcept : function_(function) {}
    const char* function_;
};

}  // namespace tulo

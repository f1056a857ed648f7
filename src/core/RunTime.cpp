// SPDX-License-Identifier: MIT
// RunTime.cpp: the wall clock and the title formatter.
#include "RunTime.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace velmira {

std::uint32_t TSystemClock::TimeOfDayUtcMs() const {
  using std::chrono::milliseconds;
  const auto since_epoch =
      std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Unix time has no leap seconds, so every day is kMsPerDay long.
  const auto ms = since_epoch.count() % kMsPerDay;
  return static_cast<std::uint32_t>(ms < 0 ? ms + kMsPerDay : ms);
}

TNumberFormat::TNumberFormat(std::string_view decimal_separator) {
  if (decimal_separator.empty() || decimal_separator.size() > separator_.size()) {
    decimal_separator = ".";
  }
  std::copy(decimal_separator.begin(), decimal_separator.end(), separator_.begin());
  separator_length_ = decimal_separator.size();
}

// Appends to the formatter's buffer; a text that does not fit is cut, never overrun.
class TNumberFormat::Writer {
 public:
  explicit Writer(TNumberFormat& format) : format_(format), end_(format.text_.data()) {}

  Writer& Text(std::string_view text) {
    const auto room = static_cast<std::size_t>(Limit() - end_);
    const std::size_t n = std::min(text.size(), room);
    std::memcpy(end_, text.data(), n);
    end_ += n;
    return *this;
  }
  Writer& Integer(std::int64_t value) {
    end_ = std::to_chars(end_, Limit(), value).ptr;
    return *this;
  }
  // As "%.*f" rounds: the C library's conversion, with its decimal point (the C locale's, unless
  // something set another) replaced by the user's separator.
  Writer& Fixed(double value, int decimals) {
    std::array<char, 352> digits{};  // room for any double with up to 16 decimals
    const int length = std::snprintf(digits.data(), digits.size(), "%.*f", decimals, value);
    if (length <= 0 || static_cast<std::size_t>(length) >= digits.size()) return *this;
    const std::string_view number{digits.data(), static_cast<std::size_t>(length)};
    // The whole part is a sign and digits, the fraction the last `decimals` digits; what lies
    // between them is the C library's decimal point.
    const std::size_t whole = number.find_first_not_of("-0123456789");
    const auto fraction = static_cast<std::size_t>(std::max(decimals, 0));
    const bool split = whole != std::string_view::npos && whole > 0 && fraction > 0 &&
                       number[whole - 1] != '-' && number.size() > whole + fraction;
    if (!split) return Text(number);  // no fraction, or not a finite number
    return Text(number.substr(0, whole))
        .Text(format_.DecimalSeparator())
        .Text(number.substr(number.size() - fraction));
  }
  std::string_view Result() const {
    return {format_.text_.data(), static_cast<std::size_t>(end_ - format_.text_.data())};
  }

 private:
  char* Limit() const { return format_.text_.data() + format_.text_.size(); }
  TNumberFormat& format_;
  char* end_;
};

std::string_view TNumberFormat::PointsTitle(std::int64_t points, double seconds) {
  return Writer{*this}
      .Integer(points)
      .Text(" renderized points (")
      .Fixed(seconds, 1)
      .Text(" sec)")
      .Result();
}

std::string_view TNumberFormat::RateTitle(double rate, double constant) {
  return Writer{*this}.Text("Velmira (").Fixed(rate, 1).Text(" fps) ").Fixed(constant, 10).Result();
}

}  // namespace velmira

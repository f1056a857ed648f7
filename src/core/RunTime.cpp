// SPDX-License-Identifier: MIT
// RunTime.cpp: the wall clock and the title formatter.
#include "RunTime.h"

#include <algorithm>
#include <charconv>
#include <chrono>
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
  Writer& Fixed(double value, int decimals) {
    std::array<char, 64> digits{};
    const auto result =
        std::to_chars(digits.begin(), digits.end(), value, std::chars_format::fixed, decimals);
    const std::string_view number{digits.data(), result.ptr};
    const std::size_t point = number.find('.');
    Text(number.substr(0, point));
    if (point != std::string_view::npos)
      Text(format_.DecimalSeparator()).Text(number.substr(point + 1));
    return *this;
  }
  std::string_view Result() const { return {format_.text_.data(), end_}; }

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

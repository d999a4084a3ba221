/*
 * Supplies the wall clock as milliseconds since the Unix epoch. Converts those milliseconds to and
 * from day numbers, counted from 1970-01-01, using the standard chrono civil calendar. On top of
 * that it formats and parses YYYY-MM-DD dates, formats UTC timestamps, and gives the day of the
 * month, the "YYYY-MM" key and month starts.
 */
#include "calendar.h"

#include <chrono>
#include <cstdio>

#include "clock.h"

namespace sandbox {

// Each call of the returned function reads the system clock again.
Clock system_clock() {
  return [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  };
}

namespace calendar {

namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

year_month_day civil(std::int64_t day_number) { return year_month_day{sys_days{days{day_number}}}; }

// This rounds toward negative infinity. For -1 ms, plain division gives 0, but this gives -1, so
// instants just before 1970 fall on 1969-12-31.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::int64_t day_from_millis(std::int64_t millis) { return floor_div(millis, 86'400'000); }

std::int64_t millis_from_day(std::int64_t day_number) { return day_number * 86'400'000; }

// For example, day 0 formats as "1970-01-01".
std::string format_date(std::int64_t day_number) {
  auto date = civil(day_number);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<std::int64_t> parse_date(std::string_view text) {
  // Only exactly ten characters with dashes at positions 4 and 7 are accepted. All other
  // characters must be digits, so signs and spaces are refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8};
  const int lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < lengths[i]; ++j) {
      char c = text[starts[i] + j];
      if (c < '0' || c > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  year_month_day date{year{parts[0]}, month{static_cast<unsigned>(parts[1])},
                      day{static_cast<unsigned>(parts[2])}};
  // This rejects dates that do not exist, such as 2023-02-30 or month 13.
  if (!date.ok()) return std::nullopt;
  return sys_days{date}.time_since_epoch().count();
}

std::string format_timestamp(std::int64_t millis) {
  std::int64_t day_number = day_from_millis(millis);
  // The time within the day is always between 0 and 86399999, thanks to the floor division. For
  // example, -1 ms gives "1969-12-31T23:59:59.999Z".
  std::int64_t in_day = millis - millis_from_day(day_number);
  char text[40];
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.%03dZ", format_date(day_number).c_str(),
                static_cast<int>(in_day / 3'600'000), static_cast<int>(in_day / 60'000 % 60),
                static_cast<int>(in_day / 1000 % 60), static_cast<int>(in_day % 1000));
  return text;
}

int day_of_month(std::int64_t day_number) {
  return static_cast<int>(static_cast<unsigned>(civil(day_number).day()));
}

// The first seven characters of the formatted date, for example "2024-03".
std::string month_key(std::int64_t day_number) { return format_date(day_number).substr(0, 7); }

std::int64_t first_of_month(std::int64_t day_number, int months_later) {
  auto date = civil(day_number);
  // Stepping from day 1 keeps the result valid in every month. From any day in January 2024,
  // months_later 1 gives 2024-02-01 and -1 gives 2023-12-01.
  auto first =
      year_month_day{date.year(), date.month(), day{1}} + std::chrono::months{months_later};
  return sys_days{first}.time_since_epoch().count();
}

}  // namespace calendar
}  // namespace sandbox

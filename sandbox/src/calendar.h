#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// UTC calendar arithmetic on day numbers (days since 1970-01-01).
namespace sandbox::calendar {

std::int64_t day_from_millis(std::int64_t millis);
std::int64_t millis_from_day(std::int64_t day);

// "YYYY-MM-DD".
std::string format_date(std::int64_t day);
// Strict "YYYY-MM-DD" naming a real calendar day.
std::optional<std::int64_t> parse_date(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string format_timestamp(std::int64_t millis);

int day_of_month(std::int64_t day);
// "YYYY-MM" of the day, and the first day of the month `months` later (may be negative).
std::string month_key(std::int64_t day);
std::int64_t first_of_month(std::int64_t day, int months_later = 0);

}  // namespace sandbox::calendar

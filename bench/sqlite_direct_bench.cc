// Runs each benchmark statement directly on SQLite (prepare, step, read every
// column) and prints the median milliseconds per statement as JSON:
//
//   sqlite_direct_bench DB_FILE ITERATIONS "SQL" ["SQL" ...]
//   {"SELECT 1": 0.0021, ...}
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json_text.h"

namespace {

// Times one whole use of a statement, from prepare through finalize, and exits the process on a
// prepare error. The step loop ends on the first non-row result without reporting it.
double run_once(sqlite3* db, const char* sql) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  size_t sink = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      // Reads every column, text as its byte length and every other type through int64, so values
      // are fetched as a reply would need them.
      if (sqlite3_column_type(stmt, i) == SQLITE_TEXT) {
        sink += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
      } else {
        sink += static_cast<size_t>(sqlite3_column_int64(stmt, i));
      }
    }
  }
  sqlite3_finalize(stmt);
  const auto end = std::chrono::steady_clock::now();
  if (sink == 42) std::fputs("", stdout);  // keep the reads
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: sqlite_direct_bench DB_FILE ITERATIONS SQL...\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  const int iterations = std::atoi(argv[2]);
  std::string out = "{";
  for (int q = 3; q < argc; ++q) {
    std::vector<double> times;
    // Five untimed runs per statement warm the page cache before the timed ones.
    for (int i = 0; i < 5; ++i) run_once(db, argv[q]);  // warm the page cache
    for (int i = 0; i < iterations; ++i) times.push_back(run_once(db, argv[q]));
    std::sort(times.begin(), times.end());
    if (q > 3) out += ",";
    quenfold::append_json_string(out, argv[q]);
    out += ":";
    // The median of the sorted times; with 4 times it takes index 2, the upper of the two middle
    // values.
    quenfold::append_json_number(out, times[times.size() / 2]);
  }
  out += "}";
  std::puts(out.c_str());
  sqlite3_close(db);
  return 0;
}

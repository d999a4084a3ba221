// Times SQL statements run directly on SQLite, as the baseline the client
// benchmarks compare against: each run prepares, binds, steps through every
// row and finalizes, the way one call of the host's SQL service does.
//
//   sql_direct DB RUNS SQL [SQL...]
//
// Prints the mean microseconds of one run of all the statements together.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool run_statement(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sql_direct: %s\n", sqlite3_errmsg(db));
    return false;
  }
  int rc;
  volatile long long sink = 0;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      sink = sink + sqlite3_column_bytes(stmt, c);  // read every value, as a reply would
    }
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: sql_direct DB RUNS SQL [SQL...]\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sql_direct: cannot open %s\n", argv[1]);
    return 1;
  }
  const int runs = std::max(1, std::atoi(argv[2]));
  // One run first, so both sides are timed with a warm page cache.
  for (int i = 3; i < argc; ++i) {
    if (!run_statement(db, argv[i])) return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < runs; ++r) {
    for (int i = 3; i < argc; ++i) {
      if (!run_statement(db, argv[i])) return 1;
    }
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", took.count() / runs);
  sqlite3_close(db);
  return 0;
}

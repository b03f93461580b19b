// Small RAII layer over SQLite: a connection and prepared statements.
// Every value reaches SQL through a bound parameter, never through the text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace dblstore {

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  int prepareError() const { return prepareRc_; }

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::span<const std::byte> blob);
  // Binds the bytes without a copy: they must stay as they are until the
  // statement is reset.
  Statement& bindView(int index, std::span<const std::byte> blob);
  Statement& bind(int index, std::string_view text);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Runs a statement that returns no rows: true on SQLITE_DONE.
  bool run() { return step() == SQLITE_DONE; }
  void reset();

  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_.get(), column); }
  std::span<const std::byte> blob(int column) const;
  std::string text(int column) const;
  bool isNull(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL; }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
  int prepareRc_ = SQLITE_OK;
};

class Database {
 public:
  // Opens a connection; readOnly never writes, create makes a missing file.
  static std::unique_ptr<Database> open(const std::filesystem::path& file, bool readOnly, bool create, int* rc);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs fixed SQL text (no input ever enters it); true on success.
  bool exec(const char* sql);
  Statement prepare(std::string_view sql) { return Statement(db_, sql); }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace dblstore

/*
 * Wraps SQLite connections and prepared statements so that a failure shows up as a result code or
 * null. A statement that did not compile ignores its binds and gives the error when stepped, so
 * callers can chain binds and check once. The column readers have no such guard and need a current
 * row.
 */
#include "sqlite_db.h"

namespace dblstore {

Statement::Statement(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  // On failure raw stays null and only the code is kept, for step() to return.
  prepareRc_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  stmt_.reset(raw);
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_.get(), index, value);
  return *this;
}

Statement& Statement::bind(int index, std::span<const std::byte> blob) {
  // A zero-length blob must still bind as a blob, not as NULL.
  static const std::byte kEmpty{};
  const void* data = blob.empty() ? &kEmpty : blob.data();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go at once.
  if (stmt_) sqlite3_bind_blob(stmt_.get(), index, data, static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindView(int index, std::span<const std::byte> blob) {
  if (blob.empty()) return bind(index, blob);
  if (stmt_) sqlite3_bind_blob(stmt_.get(), index, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  if (stmt_) sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

int Statement::step() {
  // Text holding no SQL, such as only a comment, prepares with SQLITE_OK but yields no statement,
  // hence SQLITE_MISUSE.
  if (!stmt_) return prepareRc_ == SQLITE_OK ? SQLITE_MISUSE : prepareRc_;
  return sqlite3_step(stmt_.get());
}

void Statement::reset() {
  if (stmt_) {
    sqlite3_reset(stmt_.get());
    // sqlite3_reset keeps bindings; clearing them also drops pointers given to bindView.
    sqlite3_clear_bindings(stmt_.get());
  }
}

// The span points into SQLite's memory and ends with the next step or reset. NULL and a
// zero-length blob both come back empty.
std::span<const std::byte> Statement::blob(int column) const {
  const void* data = sqlite3_column_blob(stmt_.get(), column);
  const int size = sqlite3_column_bytes(stmt_.get(), column);
  if (data == nullptr || size <= 0) return {};
  return {static_cast<const std::byte*>(data), static_cast<size_t>(size)};
}

std::string Statement::text(int column) const {
  const unsigned char* data = sqlite3_column_text(stmt_.get(), column);
  const int size = sqlite3_column_bytes(stmt_.get(), column);
  if (data == nullptr || size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& file, bool readOnly, bool create, int* rc) {
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
  flags |= SQLITE_OPEN_NOMUTEX;  // the store serialises every call itself
  sqlite3* raw = nullptr;
  const int openRc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  if (rc) *rc = openRc;
  if (openRc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it must be closed too.
    sqlite3_close(raw);
    return nullptr;
  }
  sqlite3_extended_result_codes(raw, 1);
  // Files may come from anywhere: no schema tricks, no extensions.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_busy_timeout(raw, 5000);
  return std::unique_ptr<Database>(new Database(raw));
}

// sqlite3_close refuses while statements remain, so they must be destroyed first.
Database::~Database() { sqlite3_close(db_); }

bool Database::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace dblstore

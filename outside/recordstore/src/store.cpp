// The store's transactions and the statements of its cursors.
#include "store_parts.h"

namespace dblstore {

sqlite3* File::connection() {
  if (!db) db = Database::open(host, true, false, nullptr);
  return db ? db->handle() : nullptr;  // statements on no connection fail cleanly
}

Query File::query(const char* sql) {
  auto& slot = statements[sql];
  if (!slot) slot = std::make_unique<Statement>(connection(), sql);
  return Query(*slot);
}

// A cursor's statement that stays open keeps the connection's read lock:
// every transaction end stops them (the cursors seek again when used).
void Store::stopWalks(File& f) {
  for (ULONG id : f.walkHolders)
    if (auto it = cursors_.find(id); it != cursors_.end() && it->second.walk) {
      it->second.walk->reset();
      it->second.ahead = false;
    }
  ++f.generation;
}

bool Store::commit(File& f) {
  if (transactionFile_ != f.id) return true;
  transactionFile_ = 0;
  stopWalks(f);
  f.forgetCaches();
  if (f.run(kCommit)) return true;
  f.run(kRollback);
  return false;
}

bool Store::commitAll() {
  if (transactionFile_ == 0) return true;
  File* f = fileOf(transactionFile_);
  if (f == nullptr) {
    transactionFile_ = 0;
    return true;
  }
  return commit(*f);
}

// Every operation runs inside the handle's transaction, opened here when the
// handle has none. Only one handle has a transaction at a time: using another
// handle first ends the previous one's, so its writes reach the disk and no
// lock of this process stands in the way of the next handle.
bool Store::use(File& f) {
  if (transactionFile_ == f.id || f.snapshot) return true;
  commitAll();
  if (!f.run(kBegin)) return false;
  transactionFile_ = f.id;
  return true;
}

// A cursor's own statement: a free one of the file, or a new one. At most
// kMaxWalks cursors of a file hold one; beyond that the cursor that took
// its statement longest ago gives it up (and seeks again when used).
Statement* Store::walkOf(ULONG id, Cursor& cursor, File& f) {
  if (cursor.walk) return cursor.walk.get();
  constexpr size_t kMaxWalks = 16;
  if (f.walkHolders.size() >= kMaxWalks) {
    if (auto it = cursors_.find(f.walkHolders.front()); it != cursors_.end())
      releaseWalk(it->first, it->second, f);
    else
      f.walkHolders.pop_front();
  }
  if (!f.idleWalks.empty()) {
    cursor.walk = std::move(f.idleWalks.back());
    f.idleWalks.pop_back();
  } else {
    cursor.walk = std::make_unique<Statement>(f.connection(), kSelectWalk);
  }
  cursor.ahead = false;
  f.walkHolders.push_back(id);
  return cursor.walk.get();
}

void Store::releaseWalk(ULONG id, Cursor& cursor, File& f) {
  if (!cursor.walk) return;
  cursor.walk->reset();
  cursor.ahead = false;
  f.idleWalks.push_back(std::move(cursor.walk));
  std::erase(f.walkHolders, id);
}

void Store::dropCursor(std::map<ULONG, Cursor>::iterator it) {
  if (File* f = fileOf(it->second.file)) {
    releaseWalk(it->first, it->second, *f);
    f->cursors.erase(it->first);
  }
  cursors_.erase(it);
}

}  // namespace dblstore

// The exported functions of the record store.
#include <mutex>
#include <type_traits>

#include "pm/resources.h"
#include "store_parts.h"

using dblstore::Store;

namespace {

// The error of the thread's last call, told by dblLastError.
thread_local ULONG tLastError = DBL_OK;

// Runs an entry under the store's lock. An exception (no memory, a failed
// lock) never leaves the entry: it answers with its failure value and
// dblLastError tells of an I/O failure.
// An entry whose operation answers with an error leaves that error for
// dblLastError; one that answers with its result alone leaves it as it was.
template <typename Result, typename Body>
Result storeCall(Result onFailure, Body&& body) noexcept {
  try {
    // The lock is held until the answer has been taken apart. The mutex is not recursive, so a
    // body must call the Store's methods and never another dbl entry, which would lock it again on
    // the same thread.
    std::unique_lock<std::mutex> lock(Store::instance().mutex);
    auto answer = body(Store::instance());
    // The body's return type picks the branch at compile time. Store::open gives an
    // Answer<DBLHANDLE> and sets the error even on success, while Store::check gives a bare LONG
    // and leaves the earlier error standing.
    if constexpr (std::is_same_v<decltype(answer), dblstore::Answer<Result>>) {
      tLastError = answer.error;
      return answer.value;
    } else {
      return answer;
    }
  } catch (...) {
    // Whatever was thrown, running out of memory included, is told as an I/O failure.
    tLastError = DBL_ERR_IO;
    return onFailure;
  }
}

}  // namespace

// The third argument is accepted but not read. Handle 0 means failure.
DBLHANDLE dblOpen(PCSZ pszFileName, ULONG ulMode, ULONG) {
  return storeCall<DBLHANDLE>(0, [&](Store& store) { return store.open(pszFileName, ulMode); });
}

// The handle is gone even when the final commit fails and the call reports an error, so a caller
// must not close it a second time.
ULONG dblClose(DBLHANDLE hdbl) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.close(hdbl); });
}

// The verdict or error code is the result itself; dblLastError changes here only when an exception
// is caught.
LONG dblCheckFile(PCSZ pszFileName) {
  return storeCall<LONG>(static_cast<LONG>(DBL_ERR_IO), [&](Store& store) { return store.check(pszFileName); });
}

// Success is 0 and failure 1 here and in the two attach entries, the reverse of dblClose.
ULONG dblCopyFile(PCSZ pszDestination, PCSZ pszSource) {
  return storeCall<ULONG>(1, [&](Store& store) { return store.copy(pszDestination, pszSource); });
}

// The resource is loaded before storeCall takes over, so the function needs its own catch to keep
// exceptions from the caller. Loading also happens outside the store's lock.
ULONG dblAttachSchema(HMODULE hmod, DBLHANDLE hdbl) try {
  const auto bytes = pm::res::loadData(hmod, RT_RCDATA, 1);
  if (!bytes) {
    tLastError = DBL_ERR_BAD_SCHEMA;
    return 1;
  }
  return storeCall<ULONG>(1, [&](Store& store) { return store.attach(*bytes, hdbl); });
} catch (...) {
  tLastError = DBL_ERR_IO;
  return 1;
}

// Only a null pointer is refused here. An empty or malformed schema is left to the parser in
// Store::attach, which answers with the same error.
ULONG dblAttachSchemaData(const void* pbSchema, size_t cbSchema, DBLHANDLE hdbl) {
  if (pbSchema == nullptr) {
    tLastError = DBL_ERR_BAD_SCHEMA;
    return 1;
  }
  return storeCall<ULONG>(1, [&](Store& store) {
    return store.attach({static_cast<const std::byte*>(pbSchema), cbSchema}, hdbl);
  });
}

ULONG dblReadHeader(PVOID pBuffer, ULONG cbBuffer, DBLHANDLE hdbl) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.readHeader(pBuffer, cbBuffer, hdbl); });
}

ULONG dblWriteHeader(DBLHANDLE hdbl, PVOID pBuffer, ULONG cbBuffer) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.writeHeader(hdbl, pBuffer, cbBuffer); });
}

// Cursors belong to the file they walk: closing its handle drops them, so a walk must end before
// dblClose.
DBLCURSOR dblFirst(const void* pRecord, USHORT usListOffset) {
  return storeCall<DBLCURSOR>(0, [&](Store& store) { return store.first(pRecord, usListOffset); });
}

DBLCURSOR dblNext(PVOID pBuffer, ULONG cbBuffer, DBLCURSOR cursor) {
  return storeCall<DBLCURSOR>(0, [&](Store& store) { return store.next(pBuffer, cbBuffer, cursor); });
}

ULONG dblAppendRecord(PVOID pOwner, USHORT usListOffset, PVOID pRecord, ULONG cbRecord) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.append(pOwner, usListOffset, pRecord, cbRecord); });
}

// No handle is needed, as the link block at the start of a stored record names its file and row.
ULONG dblUpdateRecord(PVOID pRecord) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.update(pRecord); });
}

ULONG dblDeleteRecord(PVOID pRecord) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.remove(pRecord); });
}

ULONG dblClearList(PVOID pRecord, USHORT usListOffset) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.clear(pRecord, usListOffset); });
}

DBLLIST dblGetList(const void* pRecord, USHORT usListOffset) {
  return storeCall<DBLLIST>(0, [&](Store& store) { return store.getList(pRecord, usListOffset); });
}

ULONG dblPutList(DBLLIST list, PVOID pRecord, USHORT usListOffset) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.putList(list, pRecord, usListOffset); });
}

void dblFreeList(DBLLIST list) {
  // The entry returns nothing, but storeCall needs a value. Answering through succeed makes this
  // call set the thread's error like the others.
  storeCall<int>(0, [&](Store& store) {
    store.freeList(list);
    return dblstore::succeed(0);
  });
}

DBLREF dblRecordRef(const void* pRecord) {
  return storeCall<DBLREF>(0, [&](Store& store) { return store.recordRef(pRecord); });
}

// References, like cursors, are dropped when their file's handle is closed.
DBLHANDLE dblRefHandle(DBLREF ref) {
  return storeCall<DBLHANDLE>(0, [&](Store& store) { return store.refHandle(ref); });
}

ULONG dblReadRef(DBLREF ref, PVOID pBuffer, ULONG cbBuffer) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.readRef(ref, pBuffer, cbBuffer); });
}

// No lock is needed, since each thread has its own value. Reading does not reset it, so ask
// straight after the call that failed.
ULONG dblLastError(void) { return tLastError; }

ULONG dblRecordCount(DBLHANDLE hdbl, ULONG* pcRecords) {
  return storeCall<ULONG>(0, [&](Store& store) { return store.recordCount(hdbl, pcRecords); });
}

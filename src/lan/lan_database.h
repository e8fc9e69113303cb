#pragma once
// The connection of one network request.
#include <sqlite3.h>

#include "db/database.h"

namespace tarvenix::lan {

// open_database() with the busy time-out set once more. Its settings batch
// stops at the first statement that fails, and the switch to write-ahead
// logging does fail now and then while other workers open theirs; the
// connection would then fail at once, not wait, on a file another one writes.
inline Result<Connection> open_lan_database() {
  auto db = open_database();
  if (db.ok()) sqlite3_busy_timeout(db.value().get(), 5000);
  return db;
}

}  // namespace tarvenix::lan

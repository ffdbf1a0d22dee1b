/*
 * Adapts the fax log database to the interface the client channel uses. Any status but kDbOk
 * becomes false, 0 or an empty string, so callers cannot tell a missing record from a failed
 * query.
 */
#include "server/ServerServices.h"

#include "server/FaxDatabase.h"
#include "shared/FaxStatus.h"

namespace vx::server {

bool FaxDatabaseServices::Find(int32_t id, shared::FaxSendRecord* record) {
  return database_->Find(id, record) == kDbOk;
}

bool FaxDatabaseServices::Delete(int32_t id) { return database_->Delete(id) == kDbOk; }

bool FaxDatabaseServices::Update(const shared::FaxSendRecord& record) { return database_->Update(record) == kDbOk; }

int32_t FaxDatabaseServices::Count(int state) {
  int32_t count = 0;
  // The state is checked first, so an invalid one never reaches the database.
  if (!shared::IsLogState(state) || database_->Count(state, &count) != kDbOk) return 0;
  return count;
}

std::string FaxDatabaseServices::Path() {
  std::string path;
  if (database_->Path(&path) != kDbOk) return {};
  return path;
}

}  // namespace vx::server

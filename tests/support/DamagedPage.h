#pragma once
// Damage one page of an SQLite file the way a failing disk does, keeping the header sound so the
// file still opens: the root page of the named table or index is overwritten with junk. The WAL
// is checkpointed into the file first, so the damage is what every connection reads next, those
// holding the file open included.

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace kiraru::test {

inline void damagePage(const std::string& file, const std::string& tableOrIndex) {
    sqlite3* db = nullptr;
    long root = 0, pageSize = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT rootpage FROM sqlite_master WHERE name = ?1";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, tableOrIndex.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) root = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            pageSize = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    if (root <= 1 || pageSize <= 0) throw std::runtime_error("no page of " + tableOrIndex);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((root - 1) * pageSize);
    f << std::string(static_cast<size_t>(pageSize), 'Z');
    if (!f) throw std::runtime_error("cannot damage " + file);
}

}  // namespace kiraru::test

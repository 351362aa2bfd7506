#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

// A thin owner of one SQLite connection and its prepared statements. Every failure throws
// SqliteError with SQLite's own message; values only ever travel as bound parameters.
namespace host {

class SqliteError : public std::runtime_error {
  public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }
    // The file itself is damaged (not a database, or a malformed page), as opposed to busy,
    // full or unreadable: keeping it aside and starting anew is the only way on.
    bool isDamage() const { return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB; }

  private:
    int code_;
};

class Statement {
  public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, const std::string& value);
    // Runs one step: true while a row is available, false when done.
    bool step();
    // Runs to completion (for statements that return no rows).
    void run();
    void reset();

    std::int64_t int64(int column) const;
    std::string text(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
  public:
    // Opens (creating if needed) the file; busy waits up to busyMs for other processes' locks.
    Database(const std::string& path, int busyMs);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql);
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

[[noreturn]] void throwSqlite(sqlite3* db, int code, const std::string& context);

}  // namespace host

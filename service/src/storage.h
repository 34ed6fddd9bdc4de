// SQLite access: a thin RAII wrapper with bound parameters only, and the
// saving and loading of the sample data set.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model.h"

class Db;

class Stmt {
public:
    Stmt(Db& db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int index, long long v);
    Stmt& bind(int index, std::string_view v);
    Stmt& bindNull(int index);
    bool step();  // true while a row is available
    void run();   // step to completion, then reset for reuse
    void reset();
    long long integer(int col) const;
    std::string text(int col) const;
    bool isNull(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Db {
public:
    explicit Db(const std::string& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const char* sql);
    sqlite3* handle() { return db_; }
    long long lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }

private:
    sqlite3* db_ = nullptr;
};

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Creates the schema of the data set and the member tables when missing.
void createSchema(Db& db);
// Seed and scale recorded in the data folder, if the data set was stored.
bool storedIdentity(Db& db, uint64_t& seed, std::string& scale);
void saveDataset(Db& db, const Dataset& ds);
void loadDataset(Db& db, Dataset& ds);

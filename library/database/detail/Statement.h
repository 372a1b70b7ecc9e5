// One prepared statement of a connection, finalized when it goes out of scope (also on every
// failure path). Used on the thread that owns the connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace CorvelaneVideo::detail {

class Statement {
public:
    Statement(sqlite3* connection, std::string_view sql)
    {
        if (connection)
            sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return statement != nullptr; }

    void bind(int index, std::string_view text)
    {
        sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement, index, value); }
    void bind(int index, std::int32_t value) { sqlite3_bind_int64(statement, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(statement, index, value); }

    // Ready to be bound and stepped again (the bindings stay until bound anew).
    void reset() { sqlite3_reset(statement); }

    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return statement ? sqlite3_step(statement) : SQLITE_MISUSE; }
    bool run() { return step() == SQLITE_DONE; }
    // The next row of a row loop: false at the end and on an error, which failed() then tells
    // apart, since a damaged page must not read as the end of the rows.
    bool nextRow()
    {
        const int result = step();
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            failure = true;
        return result == SQLITE_ROW;
    }
    bool failed() const { return failure; }

    std::int64_t int64At(int column) const { return sqlite3_column_int64(statement, column); }
    std::int32_t int32At(int column) const { return sqlite3_column_int(statement, column); }
    double doubleAt(int column) const { return sqlite3_column_double(statement, column); }
    std::string textAt(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                    : std::string();
    }

private:
    sqlite3_stmt* statement = nullptr;
    bool failure = false;
};

}  // namespace CorvelaneVideo::detail

#pragma once

#include <stdexcept>
#include <string>

namespace kelvora {

// An error reported by SQLite, with its primary and extended result codes.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string &message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

} // namespace kelvora

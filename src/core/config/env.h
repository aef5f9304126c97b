#pragma once

#include <QHash>
#include <QString>

namespace kelvora {

// The process-wide environment table read from the ".env" asset.
class Env final {
public:
    // Replaces the table with the file's entries. A missing, unreadable or
    // empty file is an EnvFileException.
    static void load(const QString &path);
    static void loadFromText(const QString &text);
    static QString value(const QString &key, const QString &fallback = {});
    static bool contains(const QString &key);
    // Whether a table has been loaded since start (or since clear()).
    static bool isLoaded();
    static void clear();
};

class EnvFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelvora

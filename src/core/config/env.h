#pragma once

#include <stdexcept>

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
    // The file the table was read from, as the user edits it (a link is
    // followed), or empty when it came from text.
    static QString sourcePath();
    // The file that load(path) reads, as the user edits it.
    static QString editedPath(const QString &path);
    static void clear();
};

class EnvFileException : public std::runtime_error {
public:
    enum class Kind { missing, unreadable, empty };

    EnvFileException(Kind kind, const QString &path);

    Kind kind() const { return m_kind; }
    // The file as the user edits it.
    const QString &path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

// Thrown when a value is asked for before start-up has loaded the file.
class EnvNotInitializedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace kelvora

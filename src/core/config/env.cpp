/*
 * Keeps one process-wide table of keys and values parsed from dotenv-style text, with a flag for
 * whether a table was loaded and the path it came from. load checks the file, reads it as UTF-8
 * and passes the text to loadFromText, which replaces the whole table and clears the path. load
 * then sets the path itself, so it must come after the parse. clear resets all three.
 */
#include "core/config/env.h"

#include <QFile>
#include <QFileInfo>

namespace kelvora {

namespace {
QHash<QString, QString> &table()
{
    static QHash<QString, QString> values;
    return values;
}

bool &loaded()
{
    static bool flag = false;
    return flag;
}

QString &source()
{
    static QString path;
    return path;
}

// Matching quotes at both ends are stripped whole, keeping any " #" inside them: "x # y" gives x #
// y. Otherwise, text from " #" on is a comment: a b # note gives a b.
QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    const qsizetype comment = value.indexOf(QStringLiteral(" #"));
    return comment >= 0 ? value.left(comment).trimmed() : value;
}
} // namespace

QString Env::editedPath(const QString &path)
{
    // The build folder links to the source's file: name the one the user edits.
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

namespace {
std::string describe(EnvFileException::Kind kind, const QString &path)
{
    switch (kind) {
    case EnvFileException::Kind::missing:
        return "Environment file not found: " + path.toStdString();
    case EnvFileException::Kind::unreadable:
        return "Environment file cannot be read: " + path.toStdString();
    case EnvFileException::Kind::empty:
        break;
    }
    return "Environment file is empty: " + path.toStdString();
}
} // namespace

EnvFileException::EnvFileException(Kind kind, const QString &path)
    : std::runtime_error(describe(kind, path)), m_kind(kind), m_path(path)
{
}

void Env::load(const QString &path)
{
    const QString edited = editedPath(path);
    QFile file(path);
    // Existence is checked on the followed target, so a link whose target is gone counts as
    // missing.
    if (!QFileInfo::exists(edited))
        throw EnvFileException(EnvFileException::Kind::missing, edited);
    if (!file.open(QIODevice::ReadOnly))
        throw EnvFileException(EnvFileException::Kind::unreadable, edited);
    const QString text = QString::fromUtf8(file.readAll());
    // Whitespace-only text counts as empty.
    if (text.trimmed().isEmpty())
        throw EnvFileException(EnvFileException::Kind::empty, edited);
    loadFromText(text);
    source() = edited;
}

void Env::loadFromText(const QString &text)
{
    QHash<QString, QString> values;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Seven is the length of "export ".
        if (line.startsWith(QStringLiteral("export ")))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=' or with nothing before it is skipped. When a key repeats, the later
        // line wins.
        if (eq <= 0)
            continue;
        values.insert(line.left(eq).trimmed(), unquote(line.mid(eq + 1)));
    }
    // The table is swapped only once the whole text has been parsed.
    table() = std::move(values);
    loaded() = true;
    source().clear();
}

QString Env::value(const QString &key, const QString &fallback)
{
    return table().value(key, fallback);
}

bool Env::contains(const QString &key)
{
    return table().contains(key);
}

bool Env::isLoaded()
{
    return loaded();
}

QString Env::sourcePath()
{
    return source();
}

void Env::clear()
{
    table().clear();
    loaded() = false;
    source().clear();
}

} // namespace kelvora

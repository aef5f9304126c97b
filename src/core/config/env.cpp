#include "core/config/env.h"

#include <QFile>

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

QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    const qsizetype comment = value.indexOf(QStringLiteral(" #"));
    return comment >= 0 ? value.left(comment).trimmed() : value;
}
} // namespace

void Env::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw EnvFileException("Environment file not found: " + path.toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw EnvFileException("Environment file cannot be read: " + path.toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty())
        throw EnvFileException("Environment file is empty: " + path.toStdString());
    loadFromText(text);
}

void Env::loadFromText(const QString &text)
{
    QHash<QString, QString> values;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QStringLiteral("export ")))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        values.insert(line.left(eq).trimmed(), unquote(line.mid(eq + 1)));
    }
    table() = std::move(values);
    loaded() = true;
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

void Env::clear()
{
    table().clear();
    loaded() = false;
}

} // namespace kelvora

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace kelvora {

// The table of the current language, as the localisation layer loaded it.
// The language layer announces a new table (translationsChanged); screens
// retranslate on the widgets' LanguageChange.
class Translations final {
    Q_DISABLE_COPY_MOVE(Translations)
public:
    static Translations &instance();

    void setTable(QString languageCode, QJsonObject table);
    const QString &languageCode() const { return m_languageCode; }
    const QJsonObject &table() const { return m_table; }

    // The text of a dotted key; a key with no text comes back unchanged.
    QString translate(const QString &key, const QHash<QString, QString> &namedArgs = {}) const;

private:
    Translations() = default;
    QString m_languageCode;
    QJsonObject m_table;
};

} // namespace kelvora

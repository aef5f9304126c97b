#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"

namespace kelvora::test {

// A language's table as the application bundles it.
inline QJsonObject bundledTable(const QString &language)
{
    QFile file(QStringLiteral(":/translations/%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Screens are checked against their English texts; the process-wide table is
// given back afterwards so the next test finds it as it was.
class EnglishTexts {
public:
    void use()
    {
        Translations &translations = Translations::instance();
        m_previousLanguage = translations.languageCode();
        m_previousTable = translations.table();
        translations.setTable(QStringLiteral("en"), TranslationsLoader::loadAsset(
                                                        TranslationsLoader::bundledAssetPath(), QStringLiteral("en")));
    }
    void restore() const { Translations::instance().setTable(m_previousLanguage, m_previousTable); }

private:
    QString m_previousLanguage;
    QJsonObject m_previousTable;
};

} // namespace kelvora::test

#pragma once

#include <optional>

#include "core/presentation/base/base_secondary_screen.h"
#include "models/locale/locale_info.h"

class QLabel;
class QScrollArea;

namespace kelvora {

class ActionList;
class LocaleCubit;

// The language screen renders its holder's state (the offered languages, the
// current one marked, the one being switched to) and sends it the user's
// choice; it closes when the switch is done and shows a failure as a toast.
class LocaleScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocaleScreen)
public:
    // Takes the holder over and asks it for the list.
    explicit LocaleScreen(LocaleCubit *cubit, QWidget *parent = nullptr);

    // The flag of a language code as two regional-indicator symbols ("en" gives GB).
    static QString flagOf(const QString &code);

    LocaleCubit *cubit() const { return m_cubit; }
    const QList<LocaleInfo> &shownLocales() const;
    const std::optional<QString> &switchingTo() const;
    ActionList *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    // Gives the object name of a language's row.
    static QString tileName(const QString &code);

    void select(const QString &code);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void retranslate();
    void close();
    void showFailure(const QString &messageKey);

    LocaleCubit *m_cubit;
    QScrollArea *m_scroll = nullptr;
    ActionList *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QString m_focusAfterRender;
};

} // namespace kelvora

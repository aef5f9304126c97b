#pragma once

#include <functional>

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>

#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "models/entities/memory_type.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace kelvora {

class RetryError;

// One memory type to choose: the size in bold over the translated kind; red
// when selected. A tap on the selected chip does nothing.
class MemoryTypeSelectorChip final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryTypeSelectorChip)
public:
    MemoryTypeSelectorChip(bool selected, const QString &type, int size, std::function<void()> onTap,
                           QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    QString m_type;
    int m_size;
};

// The stored memory types as a row of chips, fetched once when first shown
// (again from the retry of a failed fetch).
class MemoryTypeSelector final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryTypeSelector)
public:
    // Takes the cubit as its child.
    MemoryTypeSelector(MemoryType value, MemoryTypeSelectorCubit *cubit,
                       std::function<void(const MemoryType &)> onChanged, QWidget *parent = nullptr);

    void setValue(const MemoryType &value);
    MemoryTypeSelectorCubit *cubit() const { return m_cubit; }
    const QList<MemoryType> &types() const { return m_types; }
    QList<MemoryTypeSelectorChip *> chips() const;

    void fetch();

private:
    static QCoro::Task<> fetchTypes(QPointer<MemoryTypeSelector> self);
    void render();

    MemoryType m_value;
    std::function<void(const MemoryType &)> m_onChanged;
    MemoryTypeSelectorCubit *m_cubit;
    QList<MemoryType> m_types;
    QWidget *m_spinner;
    RetryError *m_retry;
    QScrollArea *m_scroll;
    QHBoxLayout *m_row;
};

// How many places the remotes take: a thin bar, and the used and free counts
// under it (free is negative when the remotes do not fit).
class StorageProgress final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorageProgress)
public:
    explicit StorageProgress(QWidget *parent = nullptr);

    void setValues(int used, int total);
    // 0 to 1.
    double value() const;
    QString usedText() const;
    QString freeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_used = 0;
    int m_total = 0;
    QLabel *m_usedLabel;
    QLabel *m_freeLabel;
};

} // namespace kelvora

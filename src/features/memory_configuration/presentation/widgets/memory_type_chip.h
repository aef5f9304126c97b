#pragma once

#include <QWidget>

namespace kelvora {

// A memory type at a glance: a data-usage glyph, the size in bold and the
// type under it, as stored.
class MemoryTypeChip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryTypeChip)
public:
    MemoryTypeChip(const QString &size, const QString &type, QWidget *parent = nullptr);

    QString size() const { return m_size; }
    QString type() const { return m_type; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_size;
    QString m_type;
};

} // namespace kelvora

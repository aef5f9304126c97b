#pragma once

#include <optional>

#include <QWidget>

#include "core/presentation/widgets/action_list_tile.h"

class QLabel;

namespace kelvora {

// One row of a summary card: label and value, or a ready-made row.
struct SummaryRow {
    std::optional<QString> label;
    std::optional<QString> value;
    WidgetFactory child;
};

// Label on the left taking the free width, value on the right at most 70
// percent of the row wide (it wraps beyond that), 12 between them.
class SummaryRowView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SummaryRowView)
public:
    SummaryRowView(const QString &label, const QString &value, QWidget *parent = nullptr);

    QLabel *labelView() const { return m_label; }
    QLabel *valueView() const { return m_value; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int valueWidth(int width) const;

    QLabel *m_label;
    QLabel *m_value;
};

// A bordered card of label and value rows.
class SummaryCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SummaryCard)
public:
    explicit SummaryCard(const QList<SummaryRow> &rows, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvora

#pragma once

#include <optional>

#include <QWidget>

namespace kelvora {

class LabeledText;

// One or two labelled values side by side, sharing the width equally.
class DiagnosticsInfoRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsInfoRow)
public:
    DiagnosticsInfoRow(const QString &label, const QString &value, std::optional<QString> secondLabel = std::nullopt,
                       std::optional<QString> secondValue = std::nullopt, QWidget *parent = nullptr);

    LabeledText *first() const { return m_first; }
    LabeledText *second() const { return m_second; }

private:
    LabeledText *m_first;
    LabeledText *m_second = nullptr;
};

} // namespace kelvora

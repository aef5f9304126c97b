#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

// "Remotes found" across the width, and the count at its end.
class FoundRemotesCounter final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FoundRemotesCounter)
public:
    explicit FoundRemotesCounter(const QString &count, QWidget *parent = nullptr);

    void setCount(const QString &count);
    QString count() const;

private:
    QLabel *m_count;
};

} // namespace kelvora

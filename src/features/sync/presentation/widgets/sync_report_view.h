#pragma once

#include <functional>

#include <QWidget>

#include "models/entities/sync_report.h"

class QLabel;
class QListWidget;

namespace kelvora {

class CustomPrimaryButton;

// The end of a run that has something to tell: what was sent, one line for
// each kind of trouble, the records concerned with their reasons, and a
// button that leads on.
class SyncReportView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncReportView)
public:
    explicit SyncReportView(std::function<void()> onContinue, QWidget *parent = nullptr);

    void setReport(const SyncReport &report);
    QListWidget *records() const { return m_records; }
    CustomPrimaryButton *continueButton() const { return m_continue; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    SyncReport m_report;
    QLabel *m_title;
    QLabel *m_sent;
    QLabel *m_summary;
    QListWidget *m_records;
    CustomPrimaryButton *m_continue;
};

} // namespace kelvora

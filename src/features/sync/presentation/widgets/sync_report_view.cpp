/*
 * Builds a column at most 560 pixels wide, centred in the widget. It holds a title, a sent count,
 * a summary, a scrolling list of records and a continue button. render() fills every text from the
 * stored report on construction, on each setReport and on each language change. It rebuilds the
 * whole list each time, so it can run any number of times. Texts come from kelvora::tr with keys
 * under the features.sync.report. prefix.
 */
#include "features/sync/presentation/widgets/sync_report_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.sync.report.");

// Maps a table name to its kind label. Any table outside the five listed uses the kind.other key,
// so "remote" reads the key features.sync.report.kind.remote, while every unknown name shares the
// "other" label.
QString kindName(const QString &table)
{
    static const QStringList known{QStringLiteral("memory"), QStringLiteral("control_board_entry"),
                                   QStringLiteral("remote"), QStringLiteral("memory_type"),
                                   QStringLiteral("control_board_model")};
    return kelvora::tr(prefix + QStringLiteral("kind.") + (known.contains(table) ? table : QStringLiteral("other")));
}

// "Kind · name", and the reason below it where there is one.
QString recordLine(const SyncReport::Item &item)
{
    QString line = kindName(item.kind) + QStringLiteral(" · ") + item.name;
    if (const QString reason = reasonText(item); !reason.isEmpty())
        line += u'\n' + reason;
    return line;
}
} // namespace

SyncReportView::SyncReportView(std::function<void()> onContinue, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("syncReport"));
    // One readable column, centred on a wide window.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(this);
    column->setMaximumWidth(560);
    row->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("syncReportTitle"));
    m_title->setFont(TextStyles::titleHeavy.font());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    m_sent = new QLabel(this);
    m_sent->setObjectName(QStringLiteral("syncReportSent"));
    m_sent->setFont(TextStyles::bodyLight.font());
    m_sent->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_sent);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("syncReportSummary"));
    m_summary->setFont(TextStyles::subheaderHeavy.font());
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    // The records concerned; a run may name many, so they scroll.
    m_records = new QListWidget(this);
    m_records->setObjectName(QStringLiteral("syncReportRecords"));
    m_records->setFont(TextStyles::bodyLight.font());
    m_records->setWordWrap(true);
    m_records->setSelectionMode(QAbstractItemView::NoSelection);
    m_records->setFocusPolicy(Qt::NoFocus);
    m_records->setFrameShape(QFrame::NoFrame);
    m_records->setSpacing(4);
    m_records->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_records->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Stretch 1 gives the list all spare height, so the labels and the button keep their size.
    layout->addWidget(m_records, 1);

    m_continue = new CustomPrimaryButton(QString(), this);
    m_continue->setObjectName(QStringLiteral("syncReportContinue"));
    layout->addWidget(m_continue);
    // The callback is moved into the lambda; an empty one makes the click do nothing.
    connect(m_continue, &QAbstractButton::clicked, this, [onContinue = std::move(onContinue)] {
        if (onContinue)
            onContinue();
    });
    // Fills the texts at once from a default-constructed report, before any setReport.
    render();
}

void SyncReportView::setReport(const SyncReport &report)
{
    m_report = report;
    render();
}

void SyncReportView::render()
{
    // Not "finished" alone over changes that are not on the cloud.
    const bool keptHere =
        !m_report.refused.isEmpty() || !m_report.notSent.isEmpty() || !m_report.goneFromCloud.isEmpty();
    m_title->setText(kelvora::tr(prefix + (keptHere ? QStringLiteral("title_kept_here") : QStringLiteral("title"))));
    m_sent->setText(
        kelvora::tr(prefix + QStringLiteral("sent"), {{QStringLiteral("count"), QString::number(m_report.sent)}}));
    m_summary->setText(reportSummary(m_report, true).join(u'\n'));
    m_continue->setLabel(kelvora::tr(prefix + QStringLiteral("continue")));
    // The list is cleared first so repeated renders don't pile up rows.
    m_records->clear();
    // Rows follow this order of lists, and each list keeps its own order. goneFromCloud adds no
    // rows here.
    for (const QList<SyncReport::Item> *items : {&m_report.refused, &m_report.deletionRefused, &m_report.notSent,
                                                 &m_report.deletedElsewhere, &m_report.failedAlone}) {
        for (const SyncReport::Item &item : *items)
            m_records->addItem(recordLine(item));
    }
    // Laid out now rather than at the next turn of the event loop.
    m_records->doItemsLayout();
}

void SyncReportView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // On a language change every text goes through tr again in the new language.
    if (event->type() == QEvent::LanguageChange)
        render();
}

} // namespace kelvora

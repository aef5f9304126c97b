/*
 * Collects the rule breaks that Qt's model tester reports for one model, and turns them into a
 * test failure when the check is destroyed. The static handler reaches the live check through a
 * file-level pointer, because a Qt message handler carries no context.
 */
#include "support/model_rules_check.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace kelvora::test {

namespace {
ModelRulesCheck *current = nullptr;
QtMessageHandler previousHandler = nullptr;
} // namespace

ModelRulesCheck::ModelRulesCheck(QAbstractItemModel *model)
{
    current = this;
    m_previous = qInstallMessageHandler(&ModelRulesCheck::handle);
    previousHandler = m_previous;
    // Owned by the model: the checks end with it.
    m_tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
}

ModelRulesCheck::~ModelRulesCheck()
{
    // QPointer reads null if the model, the tester's parent, was destroyed first, so the delete
    // then does nothing.
    delete m_tester.data();
    qInstallMessageHandler(m_previous);
    current = nullptr;
    if (!m_broken.isEmpty())
        ADD_FAILURE() << "the model breaks a rule: " << m_broken.join(QLatin1Char('\n')).toStdString();
}

void ModelRulesCheck::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (current && type != QtDebugMsg && type != QtInfoMsg && context.category &&
        qstrcmp(context.category, "qt.modeltest") == 0) {
        current->m_broken.append(message);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace kelvora::test

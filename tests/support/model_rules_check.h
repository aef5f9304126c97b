#pragma once

#include <QPointer>
#include <QStringList>

class QAbstractItemModel;
class QAbstractItemModelTester;

namespace kelvora::test {

// Runs Qt's model checks on every change of a model while it lives; each
// rule the model breaks is a failure of the test it runs in. One at a time.
class ModelRulesCheck final {
public:
    explicit ModelRulesCheck(QAbstractItemModel *model);
    ~ModelRulesCheck();
    Q_DISABLE_COPY_MOVE(ModelRulesCheck)

    QStringList broken() const { return m_broken; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QPointer<QAbstractItemModelTester> m_tester;
    QStringList m_broken;
    QtMessageHandler m_previous = nullptr;
};

} // namespace kelvora::test

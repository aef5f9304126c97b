#pragma once

#include <exception>

#include <QCoroTask>
#include <QString>

namespace kelvora {

// The crash-report facade. There is no back end: every operation completes at
// once, records nothing and never fails.
class AppCrashlytics final {
public:
    static AppCrashlytics &instance();

    QCoro::Task<> recordFatalError(std::exception_ptr error, QString context);
    QCoro::Task<> recordError(std::exception_ptr error);
    QCoro::Task<> log(QString message);
    QCoro::Task<> setUserIdentifier(QString identifier);

private:
    AppCrashlytics() = default;
};

} // namespace kelvora

#pragma once

#include <exception>
#include <memory>
#include <string>

#include <QString>

namespace kelvora {

// Base of every failure and warning the user can see. Its text form is a
// translation key; the message is for developers and shows only in debug mode.
class CustomException : public std::exception {
public:
    CustomException(QString message, bool isError);
    ~CustomException() override = default;

    const QString &message() const { return m_message; }
    bool isError() const { return m_isError; }

    virtual QString translationKey() const = 0;
    virtual QString className() const = 0;
    virtual std::shared_ptr<const CustomException> clone() const = 0;
    [[noreturn]] virtual void raise() const = 0;

    // The string form: the translation key.
    QString toString() const { return translationKey(); }
    QString toDebugString() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    bool m_isError;
    mutable std::string m_what;
};

using FailurePtr = std::shared_ptr<const CustomException>;

} // namespace kelvora

// Declares one concrete member of the family with a fixed key and kind.
#define KELVORA_EXCEPTION_CLASS(Name, Key, IsError)                                                                    \
    class Name : public ::kelvora::CustomException {                                                                   \
    public:                                                                                                            \
        explicit Name(QString message) : ::kelvora::CustomException(std::move(message), IsError) {}                    \
        QString translationKey() const override { return QStringLiteral(Key); }                                        \
        QString className() const override { return QStringLiteral(#Name); }                                           \
        std::shared_ptr<const ::kelvora::CustomException> clone() const override                                       \
        {                                                                                                              \
            return std::make_shared<Name>(*this);                                                                      \
        }                                                                                                              \
        [[noreturn]] void raise() const override { throw *this; }                                                      \
    }

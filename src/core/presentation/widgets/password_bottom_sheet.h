#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QWidget>

class QLabel;

namespace kelvora {

// Six PIN cells: entered characters hidden behind dots, the next cell taller
// while focused, red outlines after a wrong PIN.
class PinField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinField)
public:
    explicit PinField(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setError(bool error);
    bool hasError() const { return m_error; }
    QSize sizeHint() const override;

    static constexpr int length = 6;

signals:
    void completed(const QString &pin);
    void submitted(const QString &pin);
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void insert(const QString &characters);

    QString m_text;
    bool m_error = false;
    QElapsedTimer m_sinceInput;
    int m_animationTimer = 0;
};

// The modal sheet that asks for a six-character PIN and compares it, exactly,
// with the expected one. The caller learns only of success; closing the sheet
// any other way calls `onPop`. An expected PIN that holds a character nobody
// can type is said so in place of the field: only closing is left.
class PasswordBottomSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordBottomSheet)
public:
    PasswordBottomSheet(const QString &errorText, const QString &expectedPin, const QString &subtitle,
                        const QString &title, QWidget *parent = nullptr);

    // Opens the sheet on the router that holds `context` and returns at once.
    static void show(QWidget *context, const QString &errorText, std::function<void()> onSuccess,
                     const QString &expectedPin, const QString &subtitle, const QString &title,
                     std::function<void()> onPop = {});
    using QWidget::show;

    PinField *pinField() const { return m_pin; }
    // Compares the entry; closes the sheet with true when it matches.
    bool check();

signals:
    void matched();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_expected;
    QString m_errorText;
    PinField *m_pin;
    QLabel *m_error;
};

} // namespace kelvora

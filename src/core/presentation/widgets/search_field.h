#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace kelvora {

class FieldFrame;
class TextController;

// The filter field of a list: outlined, magnifier first, floating label. It
// reports every change at once; waiting for a pause is the screen's job.
class SearchField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchField)
public:
    SearchField(TextController *controller, const QString &label, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    void setLabel(const QString &label);

signals:
    void changed(const QString &text);
    void editingComplete();

private:
    FieldFrame *m_frame;
    QLineEdit *m_edit;
    QPointer<TextController> m_controller;
};

} // namespace kelvora

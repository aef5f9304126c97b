#pragma once

#include <QWidget>

namespace kelvora {

// The root view that start-up shows once every awaited step has finished.
class MainApp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainApp)
public:
    explicit MainApp(QWidget *parent = nullptr);
};

} // namespace kelvora

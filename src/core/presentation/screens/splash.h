#pragma once

#include <QWidget>

namespace kelvora {

// A bare waiting screen: one spinner in the middle.
class SplashScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashScreen)
public:
    explicit SplashScreen(QWidget *parent = nullptr);
};

} // namespace kelvora

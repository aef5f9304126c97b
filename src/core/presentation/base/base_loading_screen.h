#pragma once

#include "core/presentation/base/base_screen.h"

namespace kelvora {

class BaseHeading;
class BaseSecondaryAppBar;

// The screen of a long operation: heading and, 64 below, the progress element, centred.
class BaseLoadingScreen : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseLoadingScreen)
public:
    BaseLoadingScreen(BaseSecondaryAppBar *appBar, BaseHeading *heading, QWidget *content, QWidget *parent = nullptr);

    BaseSecondaryAppBar *appBar() const { return m_appBar; }
    QWidget *content() const { return m_content; }

private:
    BaseSecondaryAppBar *m_appBar;
    QWidget *m_content;
};

} // namespace kelvora

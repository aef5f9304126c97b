#pragma once

#include <QMargins>

#include "core/presentation/base/base_screen.h"

namespace kelvora {

class BasePrimaryAppBar;

// A top-level screen: the primary bar over the body, inside the given insets.
class BasePrimaryScreen : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasePrimaryScreen)
public:
    BasePrimaryScreen(BasePrimaryAppBar *appBar, QWidget *body, QMargins insets = {}, QWidget *parent = nullptr);

    BasePrimaryAppBar *appBar() const { return m_appBar; }
    QWidget *body() const { return m_body; }

private:
    BasePrimaryAppBar *m_appBar;
    QWidget *m_body;
};

} // namespace kelvora

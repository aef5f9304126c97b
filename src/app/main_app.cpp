#include "app/main_app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvora {

MainApp::MainApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainApp"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Kelvora"), this);
    title->setObjectName(QStringLiteral("mainAppTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}

} // namespace kelvora

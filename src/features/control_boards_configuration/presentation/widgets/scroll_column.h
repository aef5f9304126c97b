#pragma once

#include <QScrollArea>

namespace kelvora {

// The scrolling column of a board screen, above its button when it has one.
class ScrollColumn final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollColumn)
public:
    explicit ScrollColumn(QWidget *parent = nullptr);

    // Adds `content` under what the column holds, above the free space.
    void addContent(QWidget *content);
};

} // namespace kelvora

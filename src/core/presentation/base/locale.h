#pragma once

#include <functional>

class QWidget;

namespace kelvora {

// Makes every widget below `root`, at every depth, take its texts again (a
// language change event to each), so that open screens show a new language.
void rebuildAllChildren(QWidget *root);

// Runs `retranslate` each time `owner` is told of a language change: how a
// widget that takes a text from a key takes it again.
void onLanguageChange(QWidget *owner, std::function<void()> retranslate);

} // namespace kelvora

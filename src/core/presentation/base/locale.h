#pragma once

class QWidget;

namespace kelvora {

// Makes every widget below `root`, at every depth, take its texts again (a
// language change event to each), so that open screens show a new language.
void rebuildAllChildren(QWidget *root);

} // namespace kelvora

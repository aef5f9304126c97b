// The yardstick of the start-up benchmark: the bare window, shown at once.
// It links Qt Widgets only.
#include "bare_window.h"

int main(int argc, char **argv)
{
    return runBareWindow(argc, argv, [](const std::function<void()> &show) { show(); });
}

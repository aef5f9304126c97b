#pragma once

namespace kelvora {

// A screen that holds an edit the user has not written or saved yet: closing
// the window asks first, and so does the back of a screen that leaves asking
// (BaseScreen::leaveAskingAboutChanges).
class UnsavedWork {
public:
    virtual bool hasUnsavedWork() const = 0;

protected:
    UnsavedWork() = default;
    UnsavedWork(const UnsavedWork &) = default;
    UnsavedWork &operator=(const UnsavedWork &) = default;
    ~UnsavedWork() = default;
};

} // namespace kelvora

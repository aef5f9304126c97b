#pragma once

namespace kelvora {

// A screen whose leaving drops an edit the user has not written or saved yet:
// its back asks first, and so does closing the window.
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

#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QString>

namespace kelvora::test {

// Writes a picture for review (under build/screenshots) when KELVORA_SCREENSHOTS
// asks, or when its test fails. Encoding every picture at every run took a third
// of the screen tests' time, so until then the test's last sixteen pictures
// wait in memory: a failure writes those and every later one of its test.
::testing::AssertionResult savePicture(const QImage &picture, const QString &path);
::testing::AssertionResult savePicture(const QPixmap &picture, const QString &path);

// Whether KELVORA_SCREENSHOTS (any value but 0) asks for every picture.
bool picturesAsked();

// Writes a test's waiting pictures when a check of it fails, and forgets them
// when it ends.
class PicturesOnFailure : public ::testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const ::testing::TestPartResult &result) override;
    void OnTestEnd(const ::testing::TestInfo &test) override;
};

} // namespace kelvora::test

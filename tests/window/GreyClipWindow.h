// The fixture of the window tests that need a file playing: a shown window with the grey clip
// open, on fresh settings and virtual sound. GUI thread.
#pragma once

#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "window/main/MainWindow.h"

#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

class GreyClipWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        window = std::make_unique<CorvelaneVideo::MainWindow>();
        window->show();
        ASSERT_TRUE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string())));
    }
    void TearDown() override
    {
        window.reset();
        QSettings().clear();
    }

    QString bannerText() const { return window->banner->isHidden() ? QString() : window->banner->text(); }

    CorvelaneTest::VirtualSound sound;
    std::unique_ptr<CorvelaneVideo::MainWindow> window;
};

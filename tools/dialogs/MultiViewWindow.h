// A window of up to four tiles, each playing its own file with its own controller. GUI
// thread; the tiles' controllers end their threads when the window is deleted.
#pragma once

#include "sound/output/IAudioBackend.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CorvelaneVideo {

using SoundOutputFactory = std::function<std::unique_ptr<Corvelane::IAudioBackend>()>;

class MultiViewWindow : public QWidget {
    Q_OBJECT

public:
    // An empty factory: each tile makes the default sound output.
    explicit MultiViewWindow(QWidget* parent = nullptr, SoundOutputFactory outputs = {});
    ~MultiViewWindow() override;

    void loadFiles(const std::vector<std::wstring>& paths);
    void playAll();

private:
    SoundOutputFactory outputs_;
    std::vector<std::wstring> paths_;
};

}  // namespace CorvelaneVideo

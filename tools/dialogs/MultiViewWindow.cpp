#include "tools/dialogs/MultiViewWindow.h"

#include "i18n/Translate.h"

namespace CorvelaneVideo {

MultiViewWindow::MultiViewWindow(QWidget* parent, SoundOutputFactory outputs)
    : QWidget(parent, Qt::Window), outputs_(std::move(outputs))
{
    setWindowTitle(translateUi(QStringLiteral("Multi-View")));
    resize(1280, 760);
}

MultiViewWindow::~MultiViewWindow() = default;

void MultiViewWindow::loadFiles(const std::vector<std::wstring>& paths) { paths_ = paths; }

void MultiViewWindow::playAll() {}

}  // namespace CorvelaneVideo

/*
 * Shows a file's details as captioned blocks of text in a fixed-width card. Container and video
 * each have one label whose text is replaced, while sound and subtitles have a box whose labels
 * are thrown away and rebuilt by fillLines on each update. The three setters are independent, so
 * opening another file takes a call to each.
 */
#include "window/details/SourceDetails.h"

#include "i18n/Translate.h"
#include "ui/texts/MediaNames.h"
#include "ui/theme/WidgetFactories.h"

#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

namespace CorvelaneVideo {

namespace {

// Keeps an unknown value visible as a dash, so the caption above it never stands over an empty
// line.
QString orDash(const QString& text)
{
    return text.isEmpty() ? translateUi(QStringLiteral("—")) : text;
}

}  // namespace

SourceDetails::SourceDetails(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("card"));
    setFixedWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    sourceLabel_ = makeDetailLabel(this);
    videoLabel_ = makeDetailLabel(this);
    hintLabel_ = makeDetailLabel(this);
    hintLabel_->setObjectName(QStringLiteral("hint"));
    hintLabel_->hide();

    layout->addWidget(makeEyebrowLabel(translateUi(QStringLiteral("SOURCE")), this));
    layout->addWidget(sourceLabel_);
    layout->addSpacing(8);
    layout->addWidget(makeEyebrowLabel(translateUi(QStringLiteral("VIDEO")), this));
    layout->addWidget(videoLabel_);
    layout->addWidget(hintLabel_);
    layout->addSpacing(8);
    layout->addWidget(makeEyebrowLabel(translateUi(QStringLiteral("SOUND")), this));
    soundLines_ = addLineBox(layout);
    layout->addSpacing(8);
    layout->addWidget(makeEyebrowLabel(translateUi(QStringLiteral("SUBTITLES")), this));
    subtitleLines_ = addLineBox(layout);
    layout->addStretch(1);

    // An empty MediaInfo takes the normal path, so the card has its source, video and sound texts
    // before a file is opened.
    setSource(MediaInfo());
}

SourceDetails::~SourceDetails() = default;

// The lines get a widget of their own, so fillLines can empty the box without touching the
// captions around it. The returned layout belongs to that widget.
QVBoxLayout* SourceDetails::addLineBox(QVBoxLayout* layout)
{
    auto* box = new QWidget(this);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    layout->addWidget(box);
    return lines;
}

// One selectable line per entry, or a plain dash when there is none.
void SourceDetails::fillLines(QVBoxLayout* box, const QStringList& lines)
{
    // takeAt hands over the layout item, and deleting the item doesn't delete its widget, so both
    // are deleted here. The widget goes first because it is reached through the item.
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The box widget made in addLineBox; new labels are its children and go away with it.
    QWidget* owner = box->parentWidget();
    for (const QString& line : lines) {
        QLabel* label = makeDetailLabel(owner);
        label->setText(line);
        box->addWidget(label);
    }
    if (lines.isEmpty()) {
        auto* dash = new QLabel(owner);
        dash->setTextFormat(Qt::PlainText);
        dash->setText(translateUi(QStringLiteral("—")));
        box->addWidget(dash);
    }
}

// Changes container, video and sound only; subtitles and decoder hint keep their contents until
// their own setters run.
void SourceDetails::setSource(const MediaInfo& info)
{
    const SourceSummary summary = sourceSummary(info);
    sourceLabel_->setText(orDash(summary.container));
    videoLabel_->setText(orDash(summary.video));
    fillLines(soundLines_, summary.audio);
}

void SourceDetails::setSubtitles(const QStringList& lines)
{
    fillLines(subtitleLines_, lines);
}

void SourceDetails::setDecoderHint(const QString& hint)
{
    hintLabel_->setText(hint);
    // Hiding the empty label also removes its row and spacing from the layout.
    hintLabel_->setVisible(!hint.isEmpty());
}

}  // namespace CorvelaneVideo

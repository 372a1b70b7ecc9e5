#include "window/details/SourceDetails.h"

#include "i18n/Translate.h"
#include "window/theme/WidgetFactories.h"

#include <QLabel>
#include <QVBoxLayout>

namespace CorvelaneVideo {

SourceDetails::SourceDetails(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("card"));
    setFixedWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(makeEyebrowLabel(translateUi(QStringLiteral("SOURCE")), this));
    summary_ = makeDetailLabel(this);
    decoder_ = makeDetailLabel(this);
    subtitles_ = makeDetailLabel(this);
    layout->addWidget(summary_);
    layout->addWidget(decoder_);
    layout->addWidget(subtitles_);
}

void SourceDetails::setSource(const MediaInfo& info)
{
    summary_->setText(QString::fromStdString(info.container));
}

void SourceDetails::setSubtitles(const QStringList& lines) { subtitles_->setText(lines.join(QLatin1Char('\n'))); }

void SourceDetails::setDecoderHint(const QString& hint) { decoder_->setText(hint); }

}  // namespace CorvelaneVideo

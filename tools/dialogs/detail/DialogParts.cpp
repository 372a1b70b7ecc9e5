#include "tools/dialogs/detail/DialogParts.h"

#include "i18n/Translate.h"
#include "tools/analysis/AnalysisReport.h"

#include <QPushButton>

namespace CorvelaneVideo {

QPushButton* toolButton(const QString& text, const char* kind, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    if (kind)
        button->setProperty("kind", QString::fromLatin1(kind));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString soundTrackText(const StreamInfo& stream, int number)
{
    QString text = translateUi(QStringLiteral("#%1 · %2 · %3"))
                       .arg(QString::number(number), codecLongName(stream), channelsText(stream.channels));
    for (const std::string* part : {&stream.language, &stream.title}) {
        if (!part->empty())
            text += translateUi(QStringLiteral(" · ")) + QString::fromStdString(*part);
    }
    return text;
}

}  // namespace CorvelaneVideo

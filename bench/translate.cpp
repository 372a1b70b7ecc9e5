// One million interface text lookups through translateUi in German against the same lookups in
// a bare QHash holding the same table, each giving back a QString as callers use it: the cost of
// the language dispatch on top of the hash.
#include "bench/support/Bench.h"

#include "i18n/Catalogue.h"
#include "i18n/Translate.h"

#include <QHash>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

constexpr int lookups = 1'000'000;
constexpr int runs = 7;

volatile qsizetype sink = 0;

}  // namespace

int main()
{
    using namespace CorvelaneBench;
    using namespace CorvelaneVideo;
    std::vector<QString> texts;
    for (std::u16string_view key : interfaceCatalogue())
        texts.push_back(QString(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size())));
    uiLanguage() = QStringLiteral("de");
    const QHash<QString, QString> bare = germanTranslations();

    const double ours = bestSeconds(runs, [&] {
        qsizetype total = 0;
        for (int i = 0; i < lookups; ++i)
            total += translateUi(texts[std::size_t(i) % texts.size()]).size();
        sink = total;
    });
    const double theirs = bestSeconds(runs, [&] {
        qsizetype total = 0;
        for (int i = 0; i < lookups; ++i) {
            const QString& text = texts[std::size_t(i) % texts.size()];
            total += bare.value(text, text).size();
        }
        sink = total;
    });
    if (germanTranslations().size() < qsizetype(texts.size()))
        std::fprintf(stderr, "bench: the German table holds %lld of %zu texts\n",
                     static_cast<long long>(germanTranslations().size()), texts.size());
    printRatio("translate-1m-lookups-time", ours * 1e3, "qhash", theirs * 1e3, "ms");
    printFigure("translate-1m-lookups-wall", ours * 1e3, "ms", 100);
    return 0;
}

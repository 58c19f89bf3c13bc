// The printf formats of the chart controller's translations, read from
// every .ts file by Qt's XML reader: each translation takes the same
// arguments as its English key, so no translation can make the tooltip
// read an argument of the wrong type.
#include <QFile>
#include <QXmlStreamReader>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoTextFormat.h"

namespace translationformats {

// The sources of the ChartController context whose translation takes
// other arguments than the source.
std::vector<std::string> mismatchedFormats(const QByteArray& tsText)
{
    std::vector<std::string> mismatched;
    QXmlStreamReader reader(tsText);
    QString context, source, translation;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QStringLiteral("name"))
            context = reader.readElementText();
        else if (reader.name() == QStringLiteral("source"))
            source = reader.readElementText();
        else if (reader.name() == QStringLiteral("translation")) {
            translation = reader.readElementText();
            if (context == QStringLiteral("ChartController") && !translation.isEmpty()
                && !demo::formatsTakeSameArguments(source.toStdString(), translation.toStdString()))
                mismatched.push_back(source.toStdString());
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return mismatched;
}

TEST(TranslationFormats, EveryChartControllerTranslationTakesItsKeysArguments)
{
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DEMO_SOURCE_DIR))
        if (entry.path().extension() == ".ts") {
            SCOPED_TRACE(entry.path().string());
            QFile file(QString::fromStdString(entry.path().string()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            EXPECT_TRUE(text.contains("<name>ChartController</name>"));
            EXPECT_EQ(mismatchedFormats(text), std::vector<std::string>{});
            ++files;
        }
    EXPECT_GT(files, 0);
}

TEST(TranslationFormats, TheCheckNamesEveryFaultyTranslationOfTheContext)
{
    const QByteArray text = R"(<?xml version="1.0" encoding="utf-8"?>
<TS version="2.1" language="de_DE">
  <context><name>ChartController</name>
    <message><source>%@
Value = %.2f</source><translation>%@
Wert = %d</translation></message>
    <message><source>Series %d</source><translation>Reihe %.0f</translation></message>
    <message><source>%.2f</source><translation>%.1f</translation></message>
    <message><source>%@</source><translation>%@ %@</translation></message>
    <message><source>%@</source><translation type="unfinished"></translation></message>
  </context>
  <context><name>AboutDialog</name>
    <message><source>More at %1.</source><translation>Mehr unter %2.</translation></message>
  </context>
</TS>)";
    EXPECT_EQ(mismatchedFormats(text), (std::vector<std::string>{"%@\nValue = %.2f", "Series %d", "%@"}));
}

} // namespace translationformats

// The printf formats of the chart controller's translations, read from
// every .ts file by Qt's XML reader: each translation takes the same
// arguments as its English key, so no translation can make the tooltip
// read an argument of the wrong type. And every text of the window's .ui
// files has a finished translation in each .ts file, so that no menu,
// button or title stays English beside translated ones.
#include <QFile>
#include <QXmlStreamReader>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoTextFormat.h"

namespace translationformats {

// One message of a .ts file: its context, its source and its translation,
// and whether the translation is finished (no type such as "unfinished").
struct TsMessage {
    std::string context;
    std::string source;
    std::string translation;
    bool finished;
};

std::vector<TsMessage> tsMessages(const QByteArray& tsText)
{
    std::vector<TsMessage> messages;
    QXmlStreamReader reader(tsText);
    QString context, source;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QStringLiteral("name")) {
            context = reader.readElementText();
        } else if (reader.name() == QStringLiteral("source")) {
            source = reader.readElementText();
        } else if (reader.name() == QStringLiteral("translation")) {
            const bool finished = !reader.attributes().hasAttribute(QStringLiteral("type"));
            messages.push_back(
                {context.toStdString(), source.toStdString(), reader.readElementText().toStdString(), finished});
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return messages;
}

// The sources of the ChartController context whose translation takes
// other arguments than the source.
std::vector<std::string> mismatchedFormats(const QByteArray& tsText)
{
    std::vector<std::string> mismatched;
    for (const TsMessage& message : tsMessages(tsText))
        if (message.context == "ChartController" && !message.translation.empty()
            && !demo::formatsTakeSameArguments(message.source, message.translation))
            mismatched.push_back(message.source);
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

// The texts a .ui file shows: its text, title, window title and tooltip
// properties.
std::set<std::string> uiTexts(const QByteArray& uiText)
{
    std::set<std::string> texts;
    QXmlStreamReader reader(uiText);
    bool shown = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QStringLiteral("property")) {
            const QString name = reader.attributes().value(QStringLiteral("name")).toString();
            shown = name == QStringLiteral("text") || name == QStringLiteral("title")
                || name == QStringLiteral("windowTitle") || name == QStringLiteral("toolTip");
        } else if (reader.name() == QStringLiteral("string") && shown) {
            const QString text = reader.readElementText();
            if (!text.isEmpty())
                texts.insert(text.toStdString());
            shown = false;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

// The sources of a .ts file that have a finished translation, in any
// context.
std::set<std::string> translatedSources(const QByteArray& tsText)
{
    std::set<std::string> sources;
    for (const TsMessage& message : tsMessages(tsText))
        if (message.finished && !message.translation.empty())
            sources.insert(message.source);
    return sources;
}

QByteArray fileBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

TEST(TranslationFormats, EveryTextOfTheWindowsUiFilesIsTranslated)
{
    std::set<std::string> shown;
    std::vector<std::filesystem::path> tsFiles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DEMO_SOURCE_DIR)) {
        if (entry.path().extension() == ".ui") {
            const std::set<std::string> texts = uiTexts(fileBytes(entry.path()));
            shown.insert(texts.begin(), texts.end());
        } else if (entry.path().extension() == ".ts") {
            tsFiles.push_back(entry.path());
        }
    }
    // The menus, the tabs, the settings row and the window's title.
    for (const char* text : {"Charts", "Number of series", "About Vistrane", "View:"})
        EXPECT_TRUE(shown.count(text)) << "the .ui files no longer show \"" << text << "\"";
    ASSERT_FALSE(tsFiles.empty());
    for (const auto& ts : tsFiles) {
        SCOPED_TRACE(ts.string());
        const std::set<std::string> translated = translatedSources(fileBytes(ts));
        std::vector<std::string> missing;
        for (const std::string& text : shown)
            if (!translated.count(text))
                missing.push_back(text);
        EXPECT_EQ(missing, std::vector<std::string>{});
    }
}

TEST(TranslationFormats, TheUiCheckReadsShownTextsAndFinishedTranslationsOnly)
{
    const QByteArray ui = R"(<ui version="4.0"><widget class="QMainWindow" name="w">
  <property name="windowTitle"><string notr="true">Window</string></property>
  <property name="minimumSize"><size><width>1</width><height>1</height></size></property>
  <widget class="QLabel" name="l"><property name="text"><string>Label</string></property>
    <property name="toolTip"><string>Tip</string></property></widget>
  <action name="a"><property name="shortcut"><string>Ctrl+Q</string></property>
    <property name="text"><string/></property></action>
</widget></ui>)";
    EXPECT_EQ(uiTexts(ui), (std::set<std::string>{"Label", "Tip", "Window"}));
    const QByteArray ts = R"(<?xml version="1.0" encoding="utf-8"?>
<TS version="2.1" language="de_DE">
  <context><name>A</name>
    <message><source>Label</source><translation>Beschriftung</translation></message>
    <message><source>Tip</source><translation type="unfinished">Hinweis</translation></message>
    <message><source>Window</source><translation></translation></message>
  </context>
</TS>)";
    EXPECT_EQ(translatedSources(ts), (std::set<std::string>{"Label"}));
}

} // namespace translationformats

// Every text the chart controller puts through its translation call has a
// German entry: the demo shows one language a screen, so a caption, an
// axis name or a node name left out of the table stands in English beside
// translated menus and controls. The texts are the ones the controller
// asks for while it builds every type (the streaming types with and
// without a microphone, the surface with each formula) and answers its
// axes, series, tooltips and labels; the translation files are
// read by Python's XML parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ChartController.h"
#include "ChartControllerTestSupport.h"
#include "DemoFormulas.h"
#include "TestSupport.h"
#include "VistraAccess.h"
#include "VistraCartesianSystem.h"
#include "VistraPoint.h"
#include "VistraPolarSystem.h"
#include "VistraSeries.h"
#include "VistraTestSupport.h"
#include "VistraTooltip.h"
#include "VistraValueAxis.h"

namespace chartcontrollertranslationtests {

struct NoLocks final : demo::ChartProtocol {
    void lockUI(bool) override {}
    void changeColorTheme() override {}
};

// A JSON string of the UTF-8 text.
std::string jsonString(const std::string& text)
{
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += char(c);
        }
    }
    return json + "\"";
}

// Every key the controller translates while it builds each type (the
// streaming ones only without a microphone) and answers every question of
// its chart, of every axis whatever the dimension.
std::set<std::string> keysTheControllerTranslates(bool microphone)
{
    std::set<std::string> keys;
    audiotest::ScriptedAudioInput::Shared input;
    input.present = microphone;
    demo::ChartServices services = demo::defaultChartServices();
    services.localizedString = [&keys](const std::string& key) {
        keys.insert(key);
        return key;
    };
    services.audioCapturer = [&input] {
        return std::make_unique<demo::AudioCapturer>(std::make_unique<audiotest::ScriptedAudioInput>(&input));
    };
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
    NoLocks locks;
    {
        std::shared_ptr<demo::ChartController> controller = demo::ChartController::create(chart, services);
        chartcontrollertest::prepareController(*controller, &locks, 3, 5);
        controller->setSpectrumCount(80);
        auto askEverything = [&] {
            std::vector<std::shared_ptr<vistra::VistraValueAxis>> axes;
            if (auto system = chart->cartesianSystem())
                axes = {system->xAxis(),  system->sxAxis(), system->yAxis(),
                        system->syAxis(), system->zAxis(),  system->szAxis()};
            if (auto polar = chart->polarSystem()) {
                axes.push_back(polar->azimuthAxis());
                axes.push_back(polar->radiusAxis());
            }
            for (const auto& axis : axes)
                if (axis) {
                    controller->valueAxisDataSourceNameForAxis(*axis);
                    controller->valueAxisDataSourceTicksForValueAxis(*axis);
                }
            for (const auto& series : chart->series()) {
                controller->seriesDataSourceNameForSeries(*series);
                if (!series->points())
                    continue;
                // A series' points share their texts' formats: its first
                // point asks for them.
                for (const auto& point : *series->points()) {
                    if (!point)
                        continue;
                    if (!point->tooltip())
                        point->setTooltip(vistra::VistraTooltip::create());
                    if (!point->label())
                        point->setLabel(vistra::VistraTooltip::create());
                    controller->updateTooltipText(*point);
                    controller->updateLabelText(*point);
                    break;
                }
            }
        };
        for (int64_t type = microphone ? 0 : 24; type <= 28; ++type) {
            controller->changeChartType(type, 1);
            askEverything();
            if (type == 10)
                for (int64_t function = 1; function < demo::kSurfaceFunctionCount; ++function) {
                    controller->changeFunctionType(function);
                    askEverything();
                }
        }
    }
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
    return keys;
}

// For each .ts file of the directory, the keys (JSON on the input) that
// have no finished translation in the ChartController context, one
// "file<TAB>key" line each (the key as Python writes a string).
const char* const kMissingScript = R"(
import json, os, sys, xml.etree.ElementTree as ET
given = json.load(sys.stdin)
files = sorted(f for f in os.listdir(given["dir"]) if f.endswith(".ts"))
print("files", len(files))
for name in files:
    root = ET.parse(os.path.join(given["dir"], name)).getroot()
    done = set()
    for context in root.iter("context"):
        if context.findtext("name") != "ChartController":
            continue
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.get("type") is None and translation.text:
                done.add(message.findtext("source"))
    for key in given["keys"]:
        if key not in done:
            print(name + "\t" + repr(key))
)";

TEST(ChartControllerTranslations, EveryTextTheControllerTranslatesHasAnEntryInEachLanguage)
{
    std::set<std::string> keys = keysTheControllerTranslates(true);
    const std::set<std::string> withoutMicrophone = keysTheControllerTranslates(false);
    keys.insert(withoutMicrophone.begin(), withoutMicrophone.end());
    // The walk reaches what the demo shows: captions, axis names, the
    // tree's and the sankey's nodes, the spectrum's caption either way.
    for (const char* shown : {"Column", "X-Axis", "Operating Profit", "Department 1", "Microphone spectrum",
                              "Microphone spectrum <not working>", "Series %d", "%@\nYear = %@\nValue = %.2f"})
        EXPECT_TRUE(keys.count(shown)) << "the walk never asks for \"" << shown << "\"";

    std::string json = "{\"dir\": " + jsonString(DEMO_TRANSLATIONS_DIR) + ", \"keys\": [";
    for (const std::string& key : keys)
        json += (json.back() == '[' ? "" : ", ") + jsonString(key);
    json += "]}";
    const std::string report = testsupport::runPython(kMissingScript, json);
    EXPECT_EQ(report.rfind("files ", 0), 0u) << report;
    EXPECT_EQ(report.find("files 0\n"), std::string::npos) << "no translation files in " << DEMO_TRANSLATIONS_DIR;
    const std::string missing = report.substr(report.find('\n') + 1);
    EXPECT_EQ(missing, "") << "texts without a translation:\n" << missing;
}

} // namespace chartcontrollertranslationtests

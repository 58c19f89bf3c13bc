// The demo's world map drawn by the map drawer through the real Metal back
// end (offscreen on the processor's Vulkan renderer) at 1024 x 768 and
// read back: land in the regions' colours where Python projects ten
// capitals, sea where it projects ten ocean points, and a tap on France,
// through the chart's trees and its colour-picking pass, selecting France.
//
// With VISTRANE_MAP_PNG set to a path, the drawn map is also written there
// as a PNG (by Python) to be looked at.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonMapDisplayer.h"
#include "GrafonMapDrawer.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonPoint.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonUserInfo.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLEvent.h"
#include "NGLMetalShaderCreator.h"
#include "NGLRenderInfo.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"
#include "TestSupport.h"

namespace mappixeltests {

constexpr int32_t kW = 1024;
constexpr int32_t kH = 768;

struct RGBA {
    uint8_t r, g, b, a;
};

const RGBA kLand{60, 150, 60, 255};
const RGBA kFrance{200, 60, 40, 255};
const float kSea[4] = {20 / 255.0f, 60 / 255.0f, 140 / 255.0f, 1};

// Python's fit of the whole map into 1024 x 768 (no border) and the pixels,
// counted from the bottom left, of ten capitals (with their country) and
// ten points of open sea.
const char* const kPositionsScript = R"(import json, math, sys
with open(sys.stdin.readline().strip(), encoding="utf-8") as f:
    world = json.load(f)
def project(lon, lat):
    return (lon * 0.017453, math.log(math.tan(lat * 0.017453 * 0.5 + 0.7853981633974483)))
xs, ys = [], []
for feature in world['features']:
    g = feature['geometry']
    for polygon in ([g['coordinates']] if g['type'] == 'Polygon' else g['coordinates']):
        for lon, lat, *rest in polygon[0]:
            x, y = project(lon, lat)
            xs.append(x)
            ys.append(y)
bx, by, bw, bh = min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)
W, H = 1024, 768
if bw / bh <= W / H:
    sx, sy, s = H / W, 1.0, bh
else:
    sx, sy, s = 1.0, W / H, bw
tx = (s / sx - bw) * 0.5 - bx
ty = (s / sy - bh) * 0.5 - by
def pixel(lon, lat):
    x, y = project(lon, lat)
    return int((x + tx) * sx / s * W), int((y + ty) * sy / s * H)
capitals = [('FRA', 2.35, 48.86), ('ESP', -3.70, 40.42), ('RUS', 37.62, 55.76), ('CHN', 116.40, 39.90),
            ('IND', 77.21, 28.61), ('TUR', 32.85, 39.93), ('IRN', 51.39, 35.69), ('SAU', 46.72, 24.71),
            ('MNG', 106.92, 47.92), ('MEX', -99.13, 19.43)]
oceans = [(-150, 0), (-140, -30), (-20, -30), (-40, 40), (90, -40), (-120, -50), (170, 30), (160, -40),
          (-30, 0), (60, -10)]
for name, lon, lat in capitals:
    print(name, *pixel(lon, lat))
for lon, lat in oceans:
    print('sea', *pixel(lon, lat))
)";

const char* const kPngScript = R"(import struct, sys, zlib
path, raw, w, h, up = sys.stdin.readline().split()
w, h = int(w), int(h)
data = open(raw, 'rb').read()
start = lambda y: ((h - 1 - y) if up == '1' else y) * w * 4
row = lambda y: data[start(y):start(y) + w * 4]
rows = b''.join(b'\x00' + row(y) for y in range(h))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows, 6)) + chunk(b'IEND', b'')
open(path, 'wb').write(png)
print('written')
)";

class WorldMapPixels : public offscreenchart::OffscreenChartTest {
protected:
    WorldMapPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        if (!manager->shaderRepo()->effectForKey(4))
            NGLMetalShaderCreator().createShaders(manager->shaderRepo());
        if (!manager->shaderRepo()->effectForKey(60))
            GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
        chart = Grafon::grafon(manager);
        chart->pointSelectedCallback.connect(
            this, [this](NSmartPtr<GrafonPoint> point) { selections.push_back(point.get()); });
        NSmartPtr<NString> text =
            NString::stringWithContentsOfFile(testsupport::str(GRAFON_WORLD_GEOJSON), NUTF8StringEncoding);
        NSmartPtr<GrafonMapTopobase> topobase = GrafonMapTopobase::topobaseWithGeoJSONString(text);
        ASSERT_TRUE(topobase);
        series = GrafonMapSeries::mapSeries();
        // Points take their chart from the series.
        chart->addSeries(series);
        NSmartPtr<NArray> keys = topobase->shapes()->allKeys();
        for (uint64_t i = 0; i < keys->count(); ++i) {
            NString* key = NQueryClass<NString>(keys->objectAtIndexNR(i));
            GrafonMapShape* shape = NQueryClass<GrafonMapShape>(topobase->shapes()->objectForKey(key).get());
            const bool france = testsupport::utf8(key) == "FRA";
            const RGBA c = france ? kFrance : kLand;
            NSmartPtr<GrafonPointState> state = GrafonPointState::pointStateWithValue(1);
            state->setMarker(shape);
            state->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(c.r, c.g, c.b, c.a)));
            NSmartPtr<GrafonPoint> point = GrafonPoint::pointWithState(state);
            series->addPoint(point);
            if (france)
                france_ = point;
        }
    }
    void releaseChart() override
    {
        chart->pointSelectedCallback.disconnect(this);
        drawer = nullptr;
        series = nullptr;
        france_ = nullptr;
        chart = nullptr;
    }

    // The drawer and its regions alone over the whole target (its unit
    // square stretched over it), read back with row 0 at the bottom.
    std::vector<RGBA> renderAlone()
    {
        drawer = chart->getDrawerOfType<GrafonMapDrawer>(false, false, false, false);
        drawer->addSeries(series);
        drawer->updateData();
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        const NRect viewport{{0, 0}, {double(kW), double(kH)}};
        const NTransform projection = NTransform::makeOrtho(0, 1, 0, 1, -1, 1);
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, false, 1, NPoint{0, 0});
        prepare->userInfo = record;
        // Each region hangs under the drawer: its parent transform is the
        // drawer's fit.
        const NTransform fit = drawer->prepare(prepare);
        std::vector<NGLSceneObject*> regions;
        NArray* children = drawer->subObjectsNonatomic();
        for (uint64_t i = 0; children && i < children->count(); ++i)
            regions.push_back(NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i)));
        NSmartPtr<NGLPrepareInfo> inner = NGLPrepareInfo::prepareInfo(fit, projection, NTransform(), viewport, viewport,
                                                                      0, false, false, 1, NPoint{0, 0});
        inner->userInfo = record;
        for (NGLSceneObject* region : regions)
            region->prepare(inner);
        EXPECT_EQ(backEnd->beginRendering(false), NResultOK);
        backEnd->setViewPort(0, 0, kW, kH, false);
        backEnd->setClearColor(kSea[0], kSea[1], kSea[2], kSea[3]);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setBlend(NGLBlendingModeOff);
        backEnd->setDepthTest(false);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        for (NGLSceneObject* region : regions)
            region->render(info);
        EXPECT_EQ(backEnd->endRendering(false), NResultOK);
        backEnd->waitIdle();
        return readBottomUp<RGBA>();
    }

    // Rows bottom first or top first; the chart's frame goes to the path
    // with ".chart.png" appended.
    void writePng(const std::vector<RGBA>& pixels, bool bottomUp, const char* suffix = "")
    {
        const char* variable = std::getenv("VISTRANE_MAP_PNG");
        const std::string path = variable ? std::string(variable) + suffix : std::string();
        if (!variable || !*variable)
            return;
        const std::string raw = path + ".rgba";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(RGBA)));
        std::ostringstream line;
        line << path << ' ' << raw << ' ' << kW << ' ' << kH << ' ' << (bottomUp ? 1 : 0) << '\n';
        EXPECT_EQ(testsupport::runPython(kPngScript, line.str()), "written\n");
        std::remove(raw.c_str());
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonMapSeries> series;
    NSmartPtr<GrafonMapDrawer> drawer;
    NSmartPtr<GrafonPoint> france_;
    std::vector<GrafonPoint*> selections;
};

void expectNear(const RGBA& got, const RGBA& want, int tolerance, const std::string& what)
{
    EXPECT_LE(std::abs(int(got.r) - int(want.r)), tolerance) << what << " r " << int(got.r);
    EXPECT_LE(std::abs(int(got.g) - int(want.g)), tolerance) << what << " g " << int(got.g);
    EXPECT_LE(std::abs(int(got.b) - int(want.b)), tolerance) << what << " b " << int(got.b);
}

TEST_F(WorldMapPixels, CapitalsLieOnLandAndOceanPointsOnSeaWherePythonProjectsThem)
{
    std::istringstream python(testsupport::runPython(kPositionsScript, std::string(GRAFON_WORLD_GEOJSON) + "\n"));
    const std::vector<RGBA> pixels = renderAlone();
    writePng(pixels, true);
    const RGBA sea{uint8_t(std::lround(kSea[0] * 255)), uint8_t(std::lround(kSea[1] * 255)),
                   uint8_t(std::lround(kSea[2] * 255)), 255};
    std::string name;
    int x = 0, y = 0, land = 0, water = 0;
    while (python >> name >> x >> y) {
        ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << name;
        const RGBA got = pixels[size_t(y) * kW + size_t(x)];
        if (name == "sea") {
            expectNear(got, sea, 1, "sea at " + std::to_string(x) + "," + std::to_string(y));
            ++water;
        } else {
            expectNear(got, name == "FRA" ? kFrance : kLand, 1, name);
            ++land;
        }
    }
    EXPECT_EQ(land, 10);
    EXPECT_EQ(water, 10);
}

// A tap as the chart's view makes it for a click, marked for colour picking,
// at the middle of France's pixels in the chart's own frame.
TEST_F(WorldMapPixels, ATapOnFranceSelectsFrance)
{
    chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
    chart->updateData();
    chart->layout();
    drawFrame();
    drawFrame();
    const std::vector<RGBA> pixels = readTopDown<RGBA>();
    writePng(pixels, false, ".chart.png");
    // France has islands and an overseas part: tap a pixel deep inside
    // its largest piece, one whose whole 9 x 9 neighbourhood is France.
    auto isFrance = [&](int32_t x, int32_t y) {
        const RGBA& p = pixels[size_t(y) * kW + size_t(x)];
        return std::abs(int(p.r) - kFrance.r) <= 1 && std::abs(int(p.g) - kFrance.g) <= 1
            && std::abs(int(p.b) - kFrance.b) <= 1;
    };
    int32_t cx = -1, cy = -1, count = 0;
    for (int32_t y = 4; y < kH - 4; ++y)
        for (int32_t x = 4; x < kW - 4; ++x) {
            bool inside = true;
            for (int32_t dy = -4; dy <= 4 && inside; ++dy)
                for (int32_t dx = -4; dx <= 4 && inside; ++dx)
                    inside = isFrance(x + dx, y + dy);
            if (inside && count++ == 0) {
                cx = x;
                cy = y;
            }
        }
    ASSERT_GT(count, 0) << "France shows in its colour";

    selections.clear();
    NSmartPtr<NGLTapEvent> event = NGLTapEvent::tapEvent(NPoint{cx + 0.5, kH - cy - 0.5}, 1, 1);
    event->setUseColorPicking(true);
    chart->dispatchEvent(event);
    drawFrame();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], france_.get());
}

} // namespace mappixeltests

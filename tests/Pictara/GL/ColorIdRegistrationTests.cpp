// The render side's table from colour-picking identifiers to objects, as the
// render manager drives it: identifiers registered in batches and one by
// one, taken over by another object, given back singly and in batches,
// and forgotten with their object. Each step is checked against a plain
// map of what the table should hold; at the end of each sequence the
// objects are forgotten one at a time, which shows that each still owns
// exactly the identifiers the map gives it.
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NGLColorIdPool.h"
#include "NGLRenderersHolder.h"
#include "NGLSceneObject.h"

namespace {

using RegistrationIds = std::vector<uint32_t>;

// first to last, both included; descending when last < first.
RegistrationIds idsFromTo(uint32_t first, uint32_t last)
{
    RegistrationIds ids;
    for (uint32_t id = first;; id = first <= last ? id + 1 : id - 1) {
        ids.push_back(id);
        if (id == last)
            break;
    }
    return ids;
}

RegistrationIds idsEvery(uint32_t first, uint32_t last, uint32_t step)
{
    RegistrationIds ids;
    for (uint32_t id = first; id <= last; id += step)
        ids.push_back(id);
    return ids;
}

RegistrationIds joined(RegistrationIds a, const RegistrationIds& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum class Op {
    Register,
    RegisterMany,
    Unregister,
    UnregisterMany,
    Forget
};

struct Step {
    Op op;
    RegistrationIds ids; // one for the single operations; none for Forget
    size_t object = 0;   // 0, 1 or 2 (A, B, C) where the operation has one
};

class ColorIdRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        holder = NNew<NGLRenderersHolder>();
        for (auto& object : objects)
            object = NNew<NGLSceneObject>();
    }

    NGLSceneObject* object(size_t k) const { return objects[k].get(); }

    void perform(const Step& step)
    {
        switch (step.op) {
        case Op::Register:
            holder->registerLookupIdNonatomic(step.ids[0], object(step.object));
            model[step.ids[0]] = object(step.object);
            break;
        case Op::RegisterMany:
            holder->registerLookupIdsNonatomic(step.ids.data(), step.ids.size(), object(step.object));
            for (uint32_t id : step.ids)
                if (id != NGLColorIdNone)
                    model[id] = object(step.object);
            break;
        case Op::Unregister:
            holder->unregisterLookupIdNonatomic(step.ids[0]);
            model.erase(step.ids[0]);
            break;
        case Op::UnregisterMany:
            holder->unregisterLookupIdsNonatomic(step.ids.data(), step.ids.size());
            for (uint32_t id : step.ids)
                model.erase(id);
            break;
        case Op::Forget:
            holder->forgetLookupObjectNonatomic(object(step.object));
            std::erase_if(model, [&](const auto& entry) { return entry.second == object(step.object); });
            break;
        }
    }

    // The count, every identifier of the map and every probe answer as the
    // map does.
    ::testing::AssertionResult matchesModel(const std::set<uint32_t>& probes) const
    {
        if (holder->lookupCountNonatomic() != model.size())
            return ::testing::AssertionFailure()
                << "count " << holder->lookupCountNonatomic() << ", expected " << model.size();
        for (const auto& [id, owner] : model)
            if (holder->lookupObjectNonatomic(id) != owner)
                return ::testing::AssertionFailure() << "identifier " << id << " lost its object";
        for (uint32_t id : probes)
            if (!model.contains(id) && holder->lookupObjectNonatomic(id) != nullptr)
                return ::testing::AssertionFailure() << "identifier " << id << " answers an object";
        return ::testing::AssertionSuccess();
    }

    // Forgets A, B and C in turn, checking after each.
    void expectForgettingLeavesTheOthers(const std::set<uint32_t>& probes, const std::string& label)
    {
        for (size_t k = 0; k < objects.size(); ++k) {
            perform({Op::Forget, {}, k});
            EXPECT_TRUE(matchesModel(probes)) << label << ", forgetting object " << k;
        }
        EXPECT_EQ(holder->lookupCountNonatomic(), 0u) << label;
    }

    NSmartPtr<NGLRenderersHolder> holder;
    std::array<NSmartPtr<NGLSceneObject>, 3> objects;
    std::map<uint32_t, NGLSceneObject*> model;
};

} // namespace

// Sequences that keep identifiers in runs of consecutive ones and then cut
// into them: a removal inside a run, another object taking identifiers in
// the middle of one, two objects alternating in a page, a batch leaving
// across several runs and pages, runs across page ends, the last
// identifier the pool hands out, and identifiers given twice or backwards.
TEST_F(ColorIdRegistration, RunsCutAndTakenOverAnswerAsAPlainMap)
{
    constexpr size_t A = 0, B = 1, C = 2;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a removal in the middle of a run",
         {{Op::RegisterMany, idsFromTo(100, 199), A},
          {Op::Unregister, {150}},
          {Op::Unregister, {100}},
          {Op::Unregister, {199}},
          {Op::Register, {150}, A},
          {Op::Unregister, {151}},
          {Op::UnregisterMany, {120, 160, 121}}}},
        {"another object taking identifiers inside a run",
         {{Op::RegisterMany, idsFromTo(4000, 4200), A},
          {Op::Register, {4100}, B},
          {Op::RegisterMany, {4050, 4051, 4099, 4100}, B},
          {Op::RegisterMany, {4100}, A},
          {Op::Unregister, {4051}},
          {Op::RegisterMany, idsFromTo(4095, 4097), C},
          {Op::Forget, {}, A},
          {Op::RegisterMany, idsFromTo(4000, 4010), A}}},
        {"two objects alternating in one page",
         {{Op::RegisterMany, idsEvery(8192, 8292, 2), A},
          {Op::RegisterMany, idsEvery(8193, 8293, 2), B},
          {Op::UnregisterMany, idsFromTo(8200, 8250)},
          {Op::Forget, {}, B},
          {Op::RegisterMany, idsFromTo(8200, 8210), B},
          {Op::RegisterMany, idsEvery(8192, 8292, 3), C}}},
        {"a batch leaving across runs and pages",
         {{Op::RegisterMany, idsFromTo(4090, 4100), A},
          {Op::RegisterMany, idsFromTo(4101, 8200), B},
          {Op::RegisterMany, idsFromTo(8201, 8300), A},
          {Op::Register, {5000}, C},
          {Op::UnregisterMany, joined(idsFromTo(8195, 4095), {0, 7, 9000, 8195})},
          {Op::UnregisterMany, {}},
          {Op::UnregisterMany, {4090}},
          {Op::UnregisterMany, {4092, 4092}}}},
        {"forgetting an object whose runs span pages",
         {{Op::RegisterMany, {4095, 4096}, A},
          {Op::RegisterMany, idsFromTo(12287, 12289), A},
          {Op::Register, {4094}, B},
          {Op::RegisterMany, idsFromTo(20000, 28200), A},
          {Op::Register, {4097}, B},
          {Op::Forget, {}, A},
          {Op::Register, {4096}, A},
          {Op::Forget, {}, C}}},
        {"page ends and the last identifier",
         {{Op::RegisterMany, idsFromTo(0xFFEFFF, NGLColorIdLast), A},
          {Op::RegisterMany, idsFromTo(0xFFDFFF, 0xFFEFFE), B},
          {Op::Unregister, {NGLColorIdLast}},
          {Op::Register, {NGLColorIdLast}, B},
          {Op::UnregisterMany, {0xFFEFFF, 0xFFF000}},
          {Op::Forget, {}, A},
          {Op::RegisterMany, {4095, 4096}, C},
          {Op::Unregister, {4095}},
          {Op::UnregisterMany, idsFromTo(0xFFDFFF, 0xFFE000)}}},
        {"identifiers given twice, backwards and as none",
         {{Op::RegisterMany, {300, 299, 298, 298, NGLColorIdNone, 297}, A},
          {Op::Register, {299}, A},
          {Op::RegisterMany, {299, 300, 301}, A},
          {Op::UnregisterMany, {298, 298, 301}},
          {Op::Register, {NGLColorIdNone}, B},
          {Op::RegisterMany, {NGLColorIdNone}, C},
          {Op::Unregister, {NGLColorIdNone}},
          {Op::Unregister, {12345}}}},
    };
    for (const Case& c : cases) {
        SetUp();
        model.clear();
        std::set<uint32_t> probes = {0, 1, 4095, 4096, NGLColorIdLast, 0xFFFFFF};
        for (const Step& step : c.steps)
            for (uint32_t id : step.ids)
                probes.insert({id - 1, id, id + 1});
        for (size_t i = 0; i < c.steps.size(); ++i) {
            perform(c.steps[i]);
            ASSERT_TRUE(matchesModel(probes)) << c.name << ", step " << i;
        }
        expectForgettingLeavesTheOthers(probes, c.name);
    }
}

// A seeded random sequence of every operation on identifiers in windows
// that cross page ends, reach the last identifier and include one longer
// than a page, in batches ascending, descending, shuffled or with gaps.
TEST_F(ColorIdRegistration, ARandomSequenceAnswersAsAPlainMap)
{
    struct Window {
        uint32_t first, size;
    };
    const Window windows[] = {{1, 300}, {3900, 600}, {0x1F000 - 100, 8500}, {0xFFEF00, 400}, {0xFFFF00, 0xFF}};
    std::set<uint32_t> probes;
    for (Window w : windows)
        for (uint32_t id = w.first - 1; id <= w.first + w.size; ++id)
            probes.insert(id);
    std::mt19937 random(2024);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int step = 0; step < 1500; ++step) {
        const Window w = windows[below(5)];
        const uint32_t first = w.first + below(w.size);
        const uint32_t length = 1 + below(std::min<uint32_t>(w.first + w.size - first, w.size == 8500 ? 5000 : 200));
        RegistrationIds ids = idsFromTo(first, first + length - 1);
        switch (below(4)) {
        case 0:
            std::reverse(ids.begin(), ids.end());
            break;
        case 1:
            std::shuffle(ids.begin(), ids.end(), random);
            break;
        case 2:
            std::erase_if(ids, [&](uint32_t) { return below(4) == 0; });
            break;
        default:
            break;
        }
        if (below(8) == 0)
            ids.insert(ids.begin() + below(uint32_t(ids.size()) + 1), NGLColorIdNone);
        const size_t owner = below(3);
        const uint32_t roll = below(20);
        if (roll < 7)
            perform({Op::RegisterMany, ids, owner});
        else if (roll < 10)
            perform({Op::Register, {first}, owner});
        else if (roll < 13)
            perform({Op::Unregister, {first}});
        else if (roll < 19)
            perform({Op::UnregisterMany, ids});
        else
            perform({Op::Forget, {}, owner});
        ASSERT_TRUE(matchesModel(probes)) << "step " << step;
    }
    expectForgettingLeavesTheOthers(probes, "random");
}

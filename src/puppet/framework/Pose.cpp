/*
 * Cross-fades the alternative parts of each group and carries the result over to their linked
 * parts. Loading flattens the groups into one list of parts plus a list of group sizes, and both
 * initParam and updateParam find a group again by summing the sizes before it. Each frame first
 * resolves the parts if the model has changed, then works out the time step, fades every group,
 * and copies opacities last so that linked parts get this frame's values.
 */
#include "puppet/framework/Pose.h"

#include <algorithm>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/JsonDocument.h"
#include "puppet/framework/JsonLookup.h"

namespace puppet::framework {

namespace {

int sizeOf(Value& v) {
    return v.isArray() ? v.size() : 0;
}

// A part the model lacks has no opacity of its own; it reads as hidden.
float opacityOf(ModelContext& context, const PartsParam& part) {
    return part.partIndex >= 0 ? context.getPartsOpacity(part.partIndex) : 0.0f;
}

}  // namespace

Pose* Pose::load(const void* bytes, int size) {
    JsonDocument doc(bytes, size);
    if (!doc.ok()) return nullptr;
    auto* pose = new Pose();
    Value& groups = lookup(doc.root(), "parts_visible");
    for (int g = 0, n = sizeOf(groups); g < n; ++g) {
        Value& group = lookup(groups[g], "group");
        int count = sizeOf(group);
        for (int i = 0; i < count; ++i) {
            Value& entry = group[i];
            PartsParam part(textOf(lookup(entry, "id")));
            Value& link = lookup(entry, "link");
            if (!link.isNull()) {
                for (int k = 0, m = sizeOf(link); k < m; ++k) {
                    part.linkedParts.emplace_back(textOf(link[k]));
                }
            }
            pose->parts.push_back(std::move(part));
        }
        // Recorded even when it is 0, so that the sizes add up to the number of parts and later
        // groups start at the right entry.
        pose->groupSizes.push_back(count);
    }
    return pose;
}

void Pose::initParam(puppet::APuppetModel* model) {
    ModelContext& context = *model->getModelContext();
    size_t start = 0;
    for (int size : groupSizes) {
        for (int i = 0; i < size; ++i) {
            PartsParam& part = parts[start + size_t(i)];
            part.initIndex(model);
            // The linked parts can stay unresolved here, because copyOpacityOtherParts also passes
            // over a part with a negative index.
            if (part.partIndex < 0) continue;
            float v = i == 0 ? 1.0f : 0.0f;
            context.setPartsOpacity(part.partIndex, v);
            // Has to come after initIndex, which has just set this parameter to 1 for every part;
            // without it the whole group would count as visible.
            context.setParamFloat(unsigned(part.visibleParamIndex), v);
            for (PartsParam& linked : part.linkedParts) linked.initIndex(model);
        }
        start += size_t(size);
    }
}

void Pose::updateParam(puppet::APuppetModel* model) {
    updateParam(model, UtSystem::getTimeMSec());
}

void Pose::updateParam(puppet::APuppetModel* model, long long nowMSec) {
    // Only a different model pointer starts over; repeated calls with the same one keep the fades
    // in progress.
    if (model != lastModel) initParam(model);
    lastModel = model;

    // A last time of 0 stands for no earlier frame, so the first step has length 0 and no fade
    // jumps ahead.
    float dt = lastTimeMSec != 0 ? float(nowMSec - lastTimeMSec) / 1000.0f : 0.0f;
    lastTimeMSec = nowMSec;

    int start = 0;
    for (int size : groupSizes) {
        // A clock that runs backwards gives a step of 0, so the visible part never loses opacity
        // through a negative one.
        normalizePartsOpacityGroup(model, std::max(dt, 0.0f), start, size);
        start += size;
    }
    copyOpacityOtherParts(model);
}

void Pose::normalizePartsOpacityGroup(puppet::APuppetModel* model, float dt, int start, int count) {
    ModelContext& context = *model->getModelContext();
    int visibleIndex = -1;
    float visibleOpacity = 1.0f;
    for (int i = start; i < start + count; ++i) {
        const PartsParam& part = parts[size_t(i)];
        if (part.visibleParamIndex < 0) continue;  // not resolved for a model yet
        if (context.getParamFloat(unsigned(part.visibleParamIndex)) == 0) continue;
        // When several parts of a group are switched on, the first in list order wins and the
        // others fade out.
        if (visibleIndex >= 0) break;
        // An opacity of 0.3 with a step of 0.1 s becomes 0.5.
        visibleOpacity = std::min(1.0f, opacityOf(context, part) + 2 * dt);
        visibleIndex = i;
    }
    if (visibleIndex < 0) {
        // The first entry of the whole pose, not of this group: a later group with nothing
        // visible hides all its parts.
        visibleIndex = 0;
        visibleOpacity = 1.0f;
    }
    for (int j = start; j < start + count; ++j) {
        const PartsParam& part = parts[size_t(j)];
        if (j == visibleIndex) {
            context.setPartsOpacity(part.partIndex, visibleOpacity);
            continue;
        }
        float o = opacityOf(context, part);
        float ceiling = 1 - visibleOpacity;
        float back = (1 - ceiling) * (1 - visibleOpacity);
        // With both parts drawn, the background shows through by (1 - ceiling) * (1 -
        // visibleOpacity). At a visible opacity of 0.5 that is 0.25, so the ceiling rises from 0.5
        // to 1 - 0.15 / 0.5 = 0.7, which brings it back to 0.15. At 0.9 it is 0.09 and the ceiling
        // stays 0.1. The divisor cannot be 0 here, since a visible opacity of 1 makes back 0.
        if (back > 0.15f) ceiling = 1 - 0.15f / (1 - visibleOpacity);
        // The minimum only ever lowers an opacity, so a part that is already hidden does not
        // reappear.
        context.setPartsOpacity(part.partIndex, std::min(o, ceiling));
    }
}

void Pose::copyOpacityOtherParts(puppet::APuppetModel* model) {
    ModelContext& context = *model->getModelContext();
    for (const PartsParam& part : parts) {
        if (part.linkedParts.empty() || part.partIndex < 0) continue;
        float o = context.getPartsOpacity(part.partIndex);
        // Links are followed one level deep, and if two parts name the same linked part, the later
        // one in the list decides.
        for (const PartsParam& linked : part.linkedParts) {
            if (linked.partIndex >= 0) context.setPartsOpacity(linked.partIndex, o);
        }
    }
}

}  // namespace puppet::framework

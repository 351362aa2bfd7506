/*
 * Parses an expression file once into a list of ready-to-use parameter values, then applies that
 * list to the model on each update. loadJson does the arithmetic with the file's defaults, so
 * updateParamExe only walks the entries in file order and passes each value on with the current
 * fade weight.
 */
#include "puppet/framework/ExpressionMotion.h"

#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "puppet/framework/JsonDocument.h"
#include "puppet/framework/JsonLookup.h"

namespace puppet::framework {

ExpressionMotion* ExpressionMotion::loadJson(const void* bytes, int size) {
    JsonDocument doc(bytes, size);
    if (!doc.ok()) return nullptr;
    Value& root = doc.root();

    // The motion belongs to the caller. Its ids are copied into strings because the document dies
    // on return.
    auto* motion = new ExpressionMotion();
    motion->setFadeIn(lookup(root, "fade_in").toInt(1000));
    motion->setFadeOut(lookup(root, "fade_out").toInt(1000));

    Value& params = lookup(root, "params");
    // Missing or non-array params still give a motion, one that changes nothing.
    int count = params.isArray() ? params.size() : 0;
    motion->paramList.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Value& entry = params[i];
        ExpressionParam p;
        p.paramId = textOf(lookup(entry, "id"));
        float val = float(lookup(entry, "val").toDouble(0));
        Value& calc = lookup(entry, "calc");
        if (calc.equals("mult")) {
            float def = float(lookup(entry, "def").toDouble(1));
            // Keeps the division below defined; val 1.5 with def 2 stores the factor 0.75.
            if (def == 0) def = 1;
            p.calcType = TYPE_MULT;
            p.paramValue = val / def;
        } else if (calc.equals("set")) {
            p.calcType = TYPE_SET;
            p.paramValue = val;
        } else {  // absent, "add" or anything else
            float def = float(lookup(entry, "def").toDouble(0));
            p.calcType = TYPE_ADD;
            // With val 0.75 and def 0.25, the offset stored is 0.5.
            p.paramValue = val - def;
        }
        motion->paramList.push_back(std::move(p));
    }
    return motion;
}

void ExpressionMotion::updateParamExe(puppet::APuppetModel* model, long long, float fadeWeight,
                                      puppet::MotionQueueEnt*) {
    for (const ExpressionParam& p : paramList) {
        const char* id = p.paramId.c_str();
        switch (p.calcType) {
            case TYPE_ADD:
                model->addToParamFloat(id, p.paramValue, fadeWeight);
                break;
            case TYPE_MULT:
                model->multParamFloat(id, p.paramValue, fadeWeight);
                break;
            case TYPE_SET:
                model->setParamFloat(id, p.paramValue, fadeWeight);
                break;
        }
    }
}

}  // namespace puppet::framework

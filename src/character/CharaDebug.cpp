/*
 * Builds one JSON object from the live manager, its model and the runtime context behind it. Any
 * of these links may be absent, so the pointers are resolved one after the other, and a missing
 * link turns into null, 0 or an empty object while the top-level keys stay the same.
 */
#include "character/CharaDebug.h"

#include "base/json/JsonOut.h"
#include "character/CharaManager.h"
#include "character/CharaModel.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/model/PartsData.h"

std::string charaStateJson() {
    // Six significant digits, as the driver's other answers.
    kiraru::json::Writer j(kiraru::json::Writer::Options{{}, 6});
    const CharaManager* manager = CharaManager::peekInstance();
    const CharaModel* model = manager ? manager->getModel() : nullptr;
    j.beginObject().field("ok", true);
    j.key("model");
    if (model) {
        j.string(model->getSettingFile());
    } else {
        j.null();
    }
    j.key("motion");
    if (model && !model->getPlayingMotion().empty()) {
        j.string(model->getPlayingMotion());
    } else {
        j.null();
    }
    j.field("priority", model ? model->getPlayingPriority() : 0);
    puppet::APuppetModel* runtime = model ? model->getRuntimeModel() : nullptr;
    puppet::ModelContext* ctx = runtime ? runtime->getModelContext() : nullptr;
    // Opened even without a context, so a reader finds an empty object and not a missing key.
    j.beginObject("params");
    if (ctx) {
        // Six digits hide the noise of widening float to double: 0.1f prints as 0.1, not
        // 0.10000000149011612.
        for (int i = 0; i < ctx->getParamCount(); ++i)
            j.field(ctx->getParamID(i)->c_str(), double(ctx->getParamFloat(unsigned(i))));
    }
    j.endObject();
    j.beginObject("parts");
    if (ctx) {
        for (int i = 0; i < ctx->getPartCount(); ++i) {
            j.field(ctx->getPartsData(i)->getPartsDataID()->c_str(),
                    double(ctx->getPartsOpacity(i)));
        }
    }
    j.endObject();
    j.endObject();
    return j.str();
}

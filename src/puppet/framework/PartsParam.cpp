/*
 * Ties one pose part to a model by looking up a parameter index and a part index from its id, so
 * it has to run again for another model.
 */
#include "puppet/framework/PartsParam.h"

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"

namespace puppet::framework {

void PartsParam::initIndex(puppet::APuppetModel* model) {
    ModelContext& context = *model->getModelContext();
    std::string visible = "VISIBLE:" + partId;
    visibleParamIndex = context.getParamIndex(ParamID::getID(visible.c_str()));
    partIndex = context.getPartsDataIndex(PartsDataID::getID(partId.c_str()));
    // Linked parts keep this 1; for group members the model has, Pose::initParam overwrites it
    // afterwards.
    context.setParamFloat(unsigned(visibleParamIndex), 1.0f);
}

}  // namespace puppet::framework

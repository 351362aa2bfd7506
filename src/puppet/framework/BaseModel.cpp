/*
 * Holds what one character is made of, its runtime model, placement matrix, textures, motions,
 * expressions, physics and pose, and loads each from a file through the platform manager.
 * loadModelData comes first, since textures and hit tests need its result. Motions and expressions
 * are kept by name as raw pointers owned here, and two separate managers play them. Those managers
 * may point into the maps, so they are always destroyed before the stored objects. Load failures
 * are logged, and the object stays usable with whatever did load.
 */
#include "puppet/framework/BaseModel.h"

#include <cstdarg>
#include <cstdio>

#include "puppet/core/Puppet.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/ExpressionMotion.h"
#include "puppet/framework/EyeBlink.h"
#include "puppet/framework/Framework.h"
#include "puppet/framework/IPlatformManager.h"
#include "puppet/framework/ModelMatrix.h"
#include "puppet/framework/MotionManager.h"
#include "puppet/framework/Physics.h"
#include "puppet/framework/Pose.h"
#include "puppet/framework/TargetPoint.h"
#include "puppet/framework/TextureDesc.h"

namespace puppet::framework {

namespace {

// Declared separately because GCC does not accept the attribute on a function definition; it has
// the compiler check arguments against the format.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Through the platform manager when there is one, else the runtime's log.
void logLine(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut at 511 characters, and the runtime's log cuts it again at 254.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (IPlatformManager* pm = Framework::getPlatformManager()) {
        pm->log(text);
    } else {
        UtDebug::println("%s", text);
    }
}

// A whole file through the platform manager for the length of one load.
class FileBytes {
  public:
    // The manager is remembered so that the destructor returns the buffer to the one that supplied
    // it, even if the framework's manager changes meanwhile.
    FileBytes(const char* what, const char* path) : pm(Framework::getPlatformManager()) {
        if (!pm) {
            logLine("Cannot read %s file %s: no platform manager", what, path);
            return;
        }
        data = pm->loadBytes(path, &length);
        // Callers see the failure as a null bytes() and return without logging it again.
        if (!data) logLine("Cannot read %s file %s", what, path);
    }
    ~FileBytes() {
        if (data) pm->releaseBytes(data);
    }
    // A copy would hand the same buffer back twice.
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const unsigned char* bytes() const { return data; }
    int size() const { return int(length); }

  private:
    IPlatformManager* pm;
    unsigned char* data = nullptr;
    unsigned int length = 0;
};

}  // namespace

// Motions and expressions get a manager each, so starting one kind does not disturb the queue of
// the other.
BaseModel::BaseModel()
    : motionManager(new MotionManager()),
      expressionManager(new MotionManager()),
      startTimeMSec(UtSystem::getUserTimeMSec()) {
    eyeBlink.reset(new EyeBlink());
    dragTarget = std::make_unique<TargetPoint>();
}

// The order is spelled out instead of being left to member order: the runtime model goes before
// the textures it draws with, and the release methods take down each manager before its motions.
BaseModel::~BaseModel() {
    runtimeModel.reset();
    physics.reset();
    modelMatrix.reset();
    pose.reset();
    eyeBlink.reset();
    dragTarget.reset();
    releaseTextures();
    releaseMotions();
    releaseExpressions();
}

void BaseModel::setDrag(float x, float y) {
    // Only sets the goal; the position moves when the target's own update runs, as
    // PreviewModel::update does each frame.
    dragTarget->set(x, y);
}

void BaseModel::setAccel(float x, float y, float z) {
    accelX = x;
    accelY = y;
    accelZ = z;
}

void BaseModel::releaseTextures() {
    textures.clear();
}

void BaseModel::releaseMotions() {
    motionManager.reset();  // first: its entries may point at the stored motions
    for (auto& [name, motion] : motions) delete motion;
    motions.clear();
}

void BaseModel::releaseExpressions() {
    // Expressions follow the same order as motions. The manager is not created again, so nothing
    // can be played through it after this call.
    expressionManager.reset();
    for (auto& [name, motion] : expressions) delete motion;
    expressions.clear();
}

void BaseModel::loadModelData(const char* path) {
    IPlatformManager* pm = Framework::getPlatformManager();
    if (debugLog) logLine("Load model : %s", path);
    // The old model and matrix go before the new file is read, so a failed load leaves neither
    // instead of a stale pair.
    runtimeModel.reset();
    modelMatrix.reset();
    Puppet::getError();  // an error left over from an earlier load is not this one's
    puppet::APuppetModel* model = pm ? pm->loadPuppetModel(path) : nullptr;
    unsigned error = Puppet::getError();
    // An error code rejects the load even if a model came back, and that model is deleted. A null
    // model with no code is reported as ERROR_LOAD_FILE.
    if (!model || error != 0) {
        delete model;
        logLine("Error : Failed to loadModelData(). %s (error %u)", path,
                error ? error : Puppet::ERROR_LOAD_FILE);
        return;
    }
    runtimeModel.reset(model);
    // Gives loadParam a saved state to return to before any frame has run.
    runtimeModel->saveParam();
    modelMatrix = std::make_unique<ModelMatrix>(runtimeModel->getCanvasWidth(),
                                                runtimeModel->getCanvasHeight());
    // A width of 2 centred on 0 covers x from -1 to 1, the full width of GL clip space when no
    // projection is applied.
    modelMatrix->setWidth(2.0f);
    modelMatrix->setCenterPosition(0, 0);
}

void BaseModel::loadTexture(int no, const char* path) {
    IPlatformManager* pm = Framework::getPlatformManager();
    if (!runtimeModel || !pm) {
        logLine("Cannot load texture %s: no model", path);
        return;
    }
    if (TextureDesc* texture = pm->loadTexture(runtimeModel.get(), no, path)) {
        // A texture that failed adds no entry, so a position in this list need not equal the
        // texture number: if 0 fails, texture 1 is stored first.
        textures.emplace_back(texture);
    }
}

puppet::AMotion* BaseModel::loadMotion(const char* name, const char* path) {
    FileBytes file("motion", path);
    if (!file.bytes()) return nullptr;
    puppet::AMotion* motion = PuppetMotion::loadMotion(file.bytes(), file.size());
    // A motion loaded without a name is not stored, and the caller becomes responsible for
    // deleting it.
    if (name) {
        // try_emplace leaves an existing entry untouched, so a repeated name is handled by
        // deleting the old motion and putting the new one in its place.
        auto [it, added] = motions.try_emplace(name, motion);
        if (!added) {
            delete it->second;
            it->second = motion;
        }
    }
    return motion;
}

void BaseModel::loadExpression(const char* name, const char* path) {
    // The old expression is removed before the file is read, so a failed reload leaves the name
    // without one. loadMotion differs: an unreadable file keeps the earlier motion.
    if (auto it = expressions.find(name); it != expressions.end()) {
        delete it->second;
        expressions.erase(it);
    }
    FileBytes file("expression", path);
    if (!file.bytes()) return;
    ExpressionMotion* expression = ExpressionMotion::loadJson(file.bytes(), file.size());
    if (!expression) {
        logLine("Cannot use expression file %s: not a JSON document", path);
        return;
    }
    expressions[name] = expression;
}

void BaseModel::loadPose(const char* path) {
    FileBytes file("pose", path);
    if (!file.bytes()) return;
    // An unreadable file returned above and kept the earlier pose; one that was read but not
    // understood replaces it with null.
    pose.reset(Pose::load(file.bytes(), file.size()));
    if (!pose) logLine("Cannot use pose file %s: not a JSON document", path);
}

void BaseModel::loadPhysics(const char* path) {
    FileBytes file("physics", path);
    if (!file.bytes()) return;
    // As with the pose, the earlier physics survives an unreadable file but not an unusable one.
    physics.reset(Physics::load(file.bytes(), file.size()));
    if (!physics) logLine("Cannot use physics file %s: not a JSON document", path);
}

// Tests the point against the bounding box of the drawable's current points, not its outline, so a
// hit in an empty corner of the box counts.
bool BaseModel::hitTestSimple(const char* drawId, float x, float y) {
    if (!hasModel()) return false;
    int index = runtimeModel->getDrawDataIndex(drawId);
    if (index < 0) return false;
    int count = 0;
    const float* points = runtimeModel->getTransformedPoints(index, &count);
    if (!points) return false;

    // The box starts inverted at the canvas size and at 0, so a drawable lying entirely on
    // one side of the canvas origin still reaches 0 on that axis.
    float left = runtimeModel->getCanvasWidth();
    float right = 0;
    float top = runtimeModel->getCanvasHeight();
    float bottom = 0;
    for (int i = 0; i < count; ++i) {
        float px = points[2 * i];
        float py = points[2 * i + 1];
        if (px < left) left = px;
        if (px > right) right = px;
        if (py < top) top = py;
        if (py > bottom) bottom = py;
    }
    // Moves the single test point back into canvas coordinates, where the box was measured,
    // instead of transforming every vertex.
    float tx = modelMatrix->invertTransformX(x);
    float ty = modelMatrix->invertTransformY(y);
    // Edges count as hits: a box from 100 to 300 by 200 to 400 contains (300, 400). With no points
    // the box stays inverted on a canvas of positive size and nothing hits.
    return left <= tx && tx <= right && top <= ty && ty <= bottom;
}

// The map still owns the result, so callers must not delete it, and it is valid only until that
// name is loaded again or the motions are released.
puppet::AMotion* BaseModel::getMotion(const std::string& name) const {
    auto it = motions.find(name);
    return it == motions.end() ? nullptr : it->second;
}

puppet::AMotion* BaseModel::getExpression(const std::string& name) const {
    auto it = expressions.find(name);
    return it == expressions.end() ? nullptr : it->second;
}

}  // namespace puppet::framework

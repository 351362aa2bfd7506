#pragma once

#include "puppet/framework/Matrix44.h"

namespace puppet::framework {

// The view's matrix. Nothing moves or zooms the view, so it stays the identity and serves to
// bring screen points into view points (invertTransformX/Y).
class ViewMatrix : public Matrix44 {};

}  // namespace puppet::framework

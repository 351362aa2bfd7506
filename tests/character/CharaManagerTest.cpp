#include "CharaFixture.h"

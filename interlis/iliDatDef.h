// The INTERLIS 1 data-definition model: core classes, attribute types,
// attribute typing and views, transfer format, and the creation factory.
#pragma once

#include "interlis/iliNum.h"
#include "interlis/iliCore.h"
#include "interlis/iliTypes.h"
#include "interlis/iliAttrTypes.h"
#include "interlis/iliFormat.h"
#include "interlis/iliFactory.h"

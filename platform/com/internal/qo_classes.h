// The classes that the stand-in's CoCreateInstance can create. Each factory
// creates one object and answers the interface asked for.
#pragma once

#include <unknwn.h>

namespace qo {

HRESULT CreateDomDocument60(REFIID riid, void** object);

}  // namespace qo

// The string table of the resource module.
#include <winuser.h>

#include <QoPTPCParserRes.h>

#include "resource_version.h"

QO_STRING_TABLE = {
    {IDS_QOPTPC_PRODUCT_NAME, QOPTPC_RESOURCE_NAME},
    {IDS_QOPTPC_VERSION, QOPTPC_RESOURCE_VERSION},
    {IDS_QOPTPC_DESCRIPTION, QOPTPC_RESOURCE_DESCRIPTION},
    {0, nullptr},
};

#include "TablinxObjectTable.h"

#include "BrowserHelperObject.h"

#include "comlib/CachedClassFactory.h"
#include "comlib/CreateComObject.h"

namespace {

ComLib::ObjectTableEntry s_objectTable[] = {
    {&CLSID_BrowserHelperObject, &BrowserHelperObject::UpdateRegistry, &ComLib::CachedClassFactory::Create,
     &ComLib::CreateComObject<BrowserHelperObject>, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

ComLib::ObjectTableEntry* GetTablinxObjectTable()
{
    return s_objectTable;
}

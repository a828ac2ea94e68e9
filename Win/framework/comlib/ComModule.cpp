#include "ComModule.h"

namespace ComLib {

ComModule& GetModule()
{
    static ComModule module;
    return module;
}

}  // namespace ComLib

// Gives back the C++ runtime's emergency exception pool when the module goes.
//
// libstdc++ sets aside about 73 KB at start-up for exceptions thrown while memory is
// short, in every module it is linked into, and frees it only when asked to
// (__gnu_cxx::__freeres, which leak checkers call at exit). A DLL that a browser loads and
// frees for every frame would leave the pool behind each time. This frees it once all
// the module's other static objects are gone: it is made before them (priority 101), so
// it is destroyed after them. The runtime then takes memory for exceptions from the heap
// alone, which is all that an exception thrown later, while the module unloads, needs.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

struct ExceptionPoolRelease {
    ~ExceptionPoolRelease() { __gnu_cxx::__freeres(); }
};

}  // namespace

// Not static, and with a plain name: the framework's link options require it, which pulls
// this file into every module that links the framework, though no code refers to it.
extern "C" {
__attribute__((init_priority(101))) ExceptionPoolRelease vt_exception_pool_release;
}

// placeholder
#include <cstdio>
#include <cstdlib>
#include "toolkit/Impl.h"
namespace vcl_detail {
Backend& RealBackend() { std::fprintf(stderr, "real back end missing\n"); std::abort(); }
}

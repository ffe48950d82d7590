#include "ui/Platform.h"

namespace lumora {

X11Arguments::X11Arguments(int argc, char** argv) {
    const QByteArray program = (argc > 0 && argv && argv[0]) ? QByteArray(argv[0]) : "lumora";
    storage_ = {program, "-platform", kWindowPlatform};
    for (QByteArray& argument : storage_)
        pointers_.push_back(argument.data());
    argc_ = static_cast<int>(pointers_.size());
    pointers_.push_back(nullptr);
}

}  // namespace lumora

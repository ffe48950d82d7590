#pragma once
// A temporary directory that the test process cannot create, replace or remove files in while the
// object lives: its mode is read-only and, when the tests run as root, the process gives up its
// power to override file permissions (CAP_DAC_OVERRIDE) until the object goes. Files can be put in
// it before MakeReadOnly(). Linux only.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

namespace lumora::test {

class ReadOnlyDirectory {
public:
    ReadOnlyDirectory() = default;
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;
    ~ReadOnlyDirectory() {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Takes away write access; false when it could not be taken (the test should then skip).
    bool MakeReadOnly() {
        if (!QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::ExeGroup |
                                                    QFile::ReadOther | QFile::ExeOther))
            return false;
        if (geteuid() == 0) {
            if (syscall(SYS_capget, &header_, saved_) != 0) return false;
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            if (syscall(SYS_capset, &header_, lowered) != 0) return false;
            dropped_ = true;
        }
        // Proof rather than trust: a file must now fail to appear.
        QFile probe(dir_.filePath(QStringLiteral(".probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

}  // namespace lumora::test
